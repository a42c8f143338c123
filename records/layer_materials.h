// What each layer material takes from the damage models, in one table: the
// fatigue model and the responses that drive it, the permanent-deformation
// model, their calibration slices, the analysis flags that switch them on,
// how the month's rut depth is formed, and which reflective cracking a
// damaged layer causes under an overlay. The depth rules, the set-up, the
// damage accumulation and the cracking reports read it; a new damage model
// is a new entry here, its formula in models/ and its case in the
// accumulation.
//
// Calibration slices are indices into the project's calibration factors: a
// model reads the coefficients after the slice start (fatigue.h). Codes
// outside the table (an unknown material) take no damage model at all.
#pragma once

#include "records/pavement_records.h"

namespace velmo {

// Slots of the per-sublayer analysis flags. The run reads the three damage
// gates (4, 5, 6); the others mark positions and materials and are kept for
// the record.
enum AnalysisFlag : int {
  kSurfaceSublayerFlag = 1,    // the top asphalt sublayer
  kAsphaltBottomFlag = 2,      // the bottom of an asphalt layer, not over a slab
  kSurfaceSublayerFlagB = 3,   // the top asphalt sublayer, again
  kAsphaltRuttingFlag = 4,     // asphalt permanent deformation
  kUnboundRuttingFlag = 5,     // granular base and subgrade permanent deformation
  kStabilizedFatigueFlag = 6,  // stabilized-base fatigue
  kStabilizedFlagB = 7,        // a stabilized layer not under a slab
  kConcreteSlabFlag = 8,       // a concrete slab
};
inline constexpr int kNoFlag = -1;

enum class FatigueModel {
  None,
  AsphaltStrain,     // the more tensile horizontal strain, by load bin; chains of their own
  StabilizedStress,  // the more tensile horizontal stress against the modulus of rupture;
                     // raises the run's largest stabilized damage, so in depth order
};

enum class RuttingModel {
  Cleared,       // no permanent deformation: the plastic strain is held at 0
  Asphalt,       // strain hardening of asphalt, a slice per asphalt layer
  GranularBase,  // the unbound model with the base's specific gravity
  Subgrade,      // the unbound model with the subgrade's specific gravity
};

// The month's rut depth of a sublayer from its plastic strain.
enum class RutDepthRule {
  None,           // 0.0
  PlasticStrain,  // (plastic strain - existing plastic strain) x thickness
  DecayWhenLast,  // a thick last sublayer: the exponentially decaying strain
                  // between its two points integrated over its thickness;
                  // otherwise as PlasticStrain
};

// Reflective cracking that the fatigue damage of a layer causes in an
// overlay above it.
enum class Reflection { None, AsphaltCracking, StabilizedCracking };

// How the flag set-up writes one flag of a sublayer of the material.
enum class FlagRule {
  On,                // 1
  OnUnlessSlabAbove, // 1, or 0 when a concrete slab lies at or above the sublayer
  Off,               // 0
};
struct FlagSetting {
  int flag = kNoFlag;
  FlagRule rule = FlagRule::On;
};

struct LayerMaterial {
  FatigueModel fatigue = FatigueModel::None;
  bool fatigueFromStresses = false;  // horizontal stresses drive it, else strains
  int fatigueCalibration = 0;        // slice start
  int fatigueFlag = kNoFlag;         // the gate; kNoFlag: always on

  RuttingModel rutting = RuttingModel::Cleared;
  int ruttingFlag = kNoFlag;
  int ruttingCalibration = 0;        // slice start (asphalt: of the first asphalt layer)
  bool twoPointsWhenLast = false;    // a thick last sublayer is evaluated at two points
  bool waterOfNodeBelow = false;     // climate water content of the node below (one point)
  RutDepthRule rutDepth = RutDepthRule::None;

  Reflection reflection = Reflection::None;

  FlagSetting flags[2] = {};  // set besides the asphalt position flags 1 to 3
};

// Asphalt rutting slices: the first asphalt layer's at 7, each further
// layer's 10 entries on; layers below the fourth have none.
inline constexpr int kAsphaltRuttingSliceStride = 10;
inline constexpr int kRuttedAsphaltLayers = 4;

inline constexpr LayerMaterial kAsphaltMaterial{
    FatigueModel::AsphaltStrain, false, 0, kNoFlag,
    RuttingModel::Asphalt, kAsphaltRuttingFlag, 7, false, false, RutDepthRule::PlasticStrain,
    Reflection::AsphaltCracking,
    {{kAsphaltRuttingFlag, FlagRule::OnUnlessSlabAbove}, {}}};
inline constexpr LayerMaterial kStabilizedMaterial{
    FatigueModel::StabilizedStress, true, 4, kStabilizedFatigueFlag,
    RuttingModel::Cleared, kNoFlag, 0, false, false, RutDepthRule::PlasticStrain,
    Reflection::StabilizedCracking,
    {{kStabilizedFatigueFlag, FlagRule::OnUnlessSlabAbove},
     {kStabilizedFlagB, FlagRule::OnUnlessSlabAbove}}};
inline constexpr LayerMaterial kGranularBaseMaterial{
    FatigueModel::None, false, 0, kNoFlag,
    RuttingModel::GranularBase, kUnboundRuttingFlag, 51, true, false, RutDepthRule::DecayWhenLast,
    Reflection::None,
    {{kUnboundRuttingFlag, FlagRule::OnUnlessSlabAbove}, {}}};
inline constexpr LayerMaterial kSubgradeMaterial{
    FatigueModel::None, false, 0, kNoFlag,
    RuttingModel::Subgrade, kUnboundRuttingFlag, 48, false, false, RutDepthRule::PlasticStrain,
    Reflection::None,
    {{kUnboundRuttingFlag, FlagRule::OnUnlessSlabAbove}, {}}};
// The lowest subgrade node: as the subgrade, but its climate water content is
// the node's below it, and a thick one is integrated between two points.
inline constexpr LayerMaterial kSubgradeBottomMaterial{
    FatigueModel::None, false, 0, kNoFlag,
    RuttingModel::Subgrade, kUnboundRuttingFlag, 48, true, true, RutDepthRule::DecayWhenLast,
    Reflection::None,
    {{kUnboundRuttingFlag, FlagRule::OnUnlessSlabAbove}, {}}};
inline constexpr LayerMaterial kBedrockMaterial{
    FatigueModel::None, false, 0, kNoFlag,
    RuttingModel::Cleared, kNoFlag, 0, false, false, RutDepthRule::None,
    Reflection::None,
    {{kUnboundRuttingFlag, FlagRule::Off}, {}}};
inline constexpr LayerMaterial kConcreteSlabMaterial{
    FatigueModel::None, false, 0, kNoFlag,
    RuttingModel::Cleared, kNoFlag, 0, false, false, RutDepthRule::None,
    Reflection::None,
    {{kConcreteSlabFlag, FlagRule::On}, {}}};
// Another bound layer, an asphalt read without analysis treatment, and any
// unknown code: no damage model.
inline constexpr LayerMaterial kInertMaterial{};

constexpr const LayerMaterial& MaterialOf(int layerType) {
  switch (layerType) {
    case Asphalt: return kAsphaltMaterial;
    case StabilizedBase: return kStabilizedMaterial;
    case GranularBase: return kGranularBaseMaterial;
    case Subgrade: return kSubgradeMaterial;
    case SubgradeBottom: return kSubgradeBottomMaterial;
    case Bedrock: return kBedrockMaterial;
    case ConcreteSlab: return kConcreteSlabMaterial;
    default: return kInertMaterial;
  }
}

// A material whose layers carry fatigue damage (and so damage depths).
constexpr bool TakesFatigue(int layerType) {
  return MaterialOf(layerType).fatigue != FatigueModel::None;
}

// A material whose layers carry permanent deformation: an existing one
// starts the run with its measured plastic strain.
constexpr bool TakesPermanentDeformation(int layerType) {
  return MaterialOf(layerType).rutting != RuttingModel::Cleared;
}

}  // namespace velmo
