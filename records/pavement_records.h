// Plain records in which a project travels through the analysis: the layer
// structure, the asphalt mix and binder table, the small block of project
// options the response module needs, and the material and option codes.
//
// Units everywhere: inches, pounds, psi, pounds per cubic foot, deg F.
// Per-input-layer arrays are indexed by the layer number i = 1..N (slot 0
// unused); per-sublayer arrays by k = 0..n-1. The records are passed whole by
// value; a function that produces a structure returns a changed copy.
#pragma once

namespace velmo {

// Material code of an input layer and of a sublayer.
enum LayerType : int {
  Asphalt = 0,
  Bedrock = 1,          // also the stiff layer appended under a shallow structure
  StabilizedBase = 2,
  GranularBase = 3,
  ConcreteSlab = 4,
  Subgrade = 5,
  SubgradeBottom = 6,   // the lowest subgrade node
  OtherBound = 7,       // read like a stabilized layer, no damage model
  AsphaltAlt = 10,      // read like asphalt, no analysis treatment
};

// 1 prints inches and psi, 0 centimetres and MPa; computation is always in
// inches and psi.
enum UnitSystem : int { Metric = 0, Imperial = 1 };

enum DesignType : int { NewPavement = 0, Rehabilitation = 1 };

// 0: processed traffic (five csv files, 10 analysis locations);
// 1: one load group from a named traffic file (13 analysis locations).
enum TrafficMode : int { ProcessedTraffic = 0, LoadGroupTraffic = 1 };

inline constexpr int kMaxInputLayers = 10;
// One slot more than the layers a project may give, so that the stiff bottom
// layer appended under a 10-layer structure has room.
inline constexpr int kInputLayerSlots = 12;
inline constexpr int kMaxSublayers = 20;
inline constexpr int kMaxExtraListValues = 24;
inline constexpr int kUnitWeightSlots = 20;  // per input layer, as the file gives them

struct PavementStructure {
  int nInputLayers = 0;
  int asphaltModulusMode = 0;  // 1: csv master curve or binder equation; else the sigmoid
  int nSublayers = 0;
  int recordLayerNumber = 0;   // scratch of the project reader

  int layerType[kInputLayerSlots] = {};
  int layerListCode[kInputLayerSlots] = {};
  int unboundInputForm[kInputLayerSlots] = {};  // 0 one value x climate factor, 1 monthly, 2 constant
  double layerInterface[kInputLayerSlots] = {};
  int poissonSource[kInputLayerSlots] = {};     // 1: given ratio; 0: from the modulus
  double inputLayerPoisson[kInputLayerSlots] = {};
  float poissonCoefA[kInputLayerSlots] = {};
  float poissonCoefB[kInputLayerSlots] = {};
  double inputLayerModulus[kInputLayerSlots][12] = {};
  double inputLayerWaterContent[kInputLayerSlots][12] = {};
  double unitWeightRatio[kUnitWeightSlots] = {};
  double lateralPressureCoefficient[kUnitWeightSlots] = {};
  double stabilizedModulus[kInputLayerSlots] = {};
  double stabilizedMinModulus[kInputLayerSlots] = {};
  double modulusOfRupture[kInputLayerSlots] = {};
  int layerSublayerCount[kInputLayerSlots] = {};
  int sublayerLayer[kMaxSublayers] = {};
  double inputLayerThickness[kInputLayerSlots] = {};
  double layerListValue[kInputLayerSlots] = {};
  double sublayerThickness[kMaxSublayers] = {};
  double penetrationIndex[kMaxSublayers] = {};
  double sublayerPoisson[kMaxSublayers] = {};
  double sublayerModulus[kMaxSublayers] = {};
  double sublayerInterface[kMaxSublayers] = {};
  int sublayerType[kMaxSublayers] = {};  // LayerType of each sublayer
  int extraListTag = 0;
  int extraListCount = 0;
  double extraListValues[kMaxExtraListValues] = {};
};

struct AcMixTable {
  // log E = delta + alpha / (1 + exp(beta + gamma log tr))
  double sigmoidDelta[kInputLayerSlots] = {};
  double sigmoidAlpha[kInputLayerSlots] = {};
  double sigmoidBeta[kInputLayerSlots] = {};
  double sigmoidGamma[kInputLayerSlots] = {};
  double viscosityShiftC[kInputLayerSlots] = {};  // log tr = log t - c (log eta - log eta_ref)
  double mixValue5[kInputLayerSlots] = {};
  double mixValue6[kInputLayerSlots] = {};
  double binderA[kInputLayerSlots] = {};    // log log eta = A + VTS log(T + 459.7)
  double binderVts[kInputLayerSlots] = {};
  double mixValue9[kInputLayerSlots] = {};
  double referenceTemperature[kInputLayerSlots] = {};  // deg F
  double unitWeight[kUnitWeightSlots] = {};            // pcf
  double csvMasterCurve[7][kInputLayerSlots] = {};     // m0..m3 sigmoid, m4..m6 shift polynomial
  int masterCurveFromCsv[kInputLayerSlots] = {};
  double airVoids[kInputLayerSlots] = {};              // percent
  double effectiveBinderVolume[kInputLayerSlots] = {}; // percent
  double retained34[kInputLayerSlots] = {};
  double retained38[kInputLayerSlots] = {};
  double retainedNo4[kInputLayerSlots] = {};
  double passingNo200[kInputLayerSlots] = {};
  double groundWaterDepth = 0.0;
};

struct ExistingPavementBlock {
  int trafficMode = 0;
  double vehicleSpeed = 0.0;  // mph
  int tstFlag = 0;
  int existingLayerFlag[kInputLayerSlots] = {};
};

}  // namespace velmo
