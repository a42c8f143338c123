// Every refusal of a project's inputs, each with its message. All throw
// platform::RunError(InputRefused) naming the file and, where known, the
// line; the program then ends with exit code 2 before any result file exists.
//
// Three kinds:
// - Physical bounds (one table, in validation.cpp, each bound with its
//   reason) and the relations between values that physics imposes (tires of
//   neighbouring axles do not overlap, a load is its pressure over its
//   contact circle, sieve shares add up): numbers no real project comes
//   near, and values no pavement can have. Every value the layered elastic
//   solution or the models take is bounded, so that an accepted project
//   cannot stop the run for a reason that lies in its input. The readers
//   apply them where they read the value, so the message names the file and
//   line where it stands.
// - Guards that the readers call at the value itself, where reading on would
//   write past a record (layer numbers, counts) or misread every later value
//   (a traffic mode or record form that changes the layout). A guard first
//   refuses an earlier failed read of the same reader, so the message names
//   the first fault.
// - ValidateProject, after every input of the project reader is read: the
//   values that are well-formed but out of range, and what one file needs of
//   another (calibration models of the layers present, master curves of the
//   asphalt layers, the rehabilitation file of a rehabilitation project).
#pragma once

#include <string>

#include "platform/text_reader.h"

namespace velmo {

class loadinput;
class ICM_Input;
struct PavementStructure;

// ---- Physical bounds.

enum class Bound {
  LayerThickness,        // in
  BottomLayerThickness,  // in, of the last input layer
  SurfaceLayerThickness,  // in, of the first input layer over others
  Modulus,         // psi
  LogModulus,      // log10 of a modulus in psi: the ends of an asphalt master curve
  ModulusRise,     // log10 psi, from the lowest to the highest modulus of a master curve
  PoissonRatio,
  InterfaceBond,   // share of full bond between two layers
  TirePressure,    // psi
  ContactRadius,   // in
  TireLoad,        // lbf
  WanderStdDev,    // in
  Temperature,     // deg F
  UnitWeight,      // pcf
  Spacing,         // in, between the tires of a dual set or the axles of a group
  ModulusFactor,   // a factor on a layer modulus
  VehicleSpeed,    // mph
  LoadingFrequency,  // Hz
  VolumePercent,   // percent of a mix's volume (air voids, effective binder)
  SievePercent,    // percent of an aggregate's weight on or through a sieve
  WaterContent,    // percent of the dry weight of a soil
  VolumetricMoisture,  // volume of water per volume of soil
  EarthPressureRatio,  // horizontal over vertical earth pressure at rest
  GroundWaterDepth,    // ft
  BinderViscosityIntercept,  // A of log log eta = A + VTS log T (eta cP, T deg R)
  BinderViscositySlope,      // VTS of the same line
  ModulusOfRupture,  // psi
  ExistingAge,     // months
  Damage,          // fatigue damage (1: the life is used up)
  CrackedArea,     // percent of the lane area
  RutDepth,        // in
  DepthOffset,     // in
};

// Refuses a value outside its bound (or not finite), at file:line, as
// "<what> is <value> <unit>; a <quantity> must be ...".
void CheckBound(Bound bound, double value, const std::string& file, int line,
                const std::string& what);
// The same at the reader's current line; refuses an earlier failed read of
// the reader first.
void CheckBound(Bound bound, double value, const platform::TextReader& reader,
                const std::string& what);

// Relations between values, each refused at file:line.
// An asphalt master curve log10 E = delta + alpha / (1 + exp(beta + gamma
// log tr)): its lowest modulus 10^delta and highest 10^(delta + alpha) are
// moduli within their bound, and it rises (alpha above 0). `what` names it.
void CheckMasterCurveEnds(const std::string& file, int deltaLine, int alphaLine,
                          const std::string& what, double delta, double alpha);
// Air voids and effective binder volume of an asphalt mix, percent.
void CheckMixVolumes(const platform::TextReader& reader, int layer, double airVoids,
                     double effectiveBinder);
// Cumulative percent retained on the 3/4 in, 3/8 in and No. 4 sieves and
// percent passing the No. 200 sieve.
void CheckGradation(const platform::TextReader& reader, int layer, double retained34,
                    double retained38, double retainedNo4, double passingNo200);
// Unit weight of an unbound or bedrock layer of LayerType `type`; a granular
// base or subgrade weighs less than its solid grains.
void CheckUnboundUnitWeight(const platform::TextReader& reader, int layer, int type,
                            double unitWeight);
// The smallest modulus of a stabilized layer is at most its modulus.
void CheckStabilizedModuli(const platform::TextReader& reader, int layer, double modulus,
                           double smallest);
// A tire's load is its pressure over its contact circle (to 1 percent).
void CheckTireContact(const std::string& file, int line, double tireLoad, double tirePressure,
                      double contactRadius);
// The distance between neighbouring axles exceeds the tire contact diameter.
void CheckAxleGap(const std::string& file, int line, const std::string& what, double gap,
                  double contactRadius);

// Every number a reader reads from then on must be at most the largest
// magnitude of a project input (integers excepted); call after Open.
void LimitMagnitudes(platform::TextReader& reader);
// A number parsed otherwise is tested with platform::IsPlausibleMagnitude.
// The reason given when a number is beyond it.
std::string MagnitudeLimitText();

// Guards of the project file.
void CheckTrafficMode(const platform::TextReader& reader, int trafficMode);
void CheckInputLayerCount(const platform::TextReader& reader, int nInputLayers);
// A layer number of the layer list or of the layer records: 1..N, each once.
// `seen` (kInputLayerSlots entries) is updated.
void CheckLayerNumber(const platform::TextReader& reader, const char* list, int number,
                      int nInputLayers, bool* seen);
// Record i of the layer list must carry the number i: the layer records
// and the reports address a layer by its number.
void CheckLayerListOrder(const platform::TextReader& reader, int position, int number);
// Codes without a data block (8, 9 and any code other than 0-7 and 10).
void CheckLayerCode(const platform::TextReader& reader, int layer, int code);
void CheckExtraListCount(const platform::TextReader& reader, int count);
void CheckPoissonSource(const platform::TextReader& reader, int layer, int source);
void CheckUnboundInputForm(const platform::TextReader& reader, int layer, int form);
void CheckDateLineLength(const platform::TextReader& reader, const std::string& text, int line);
// Month, day and year of a date line MM/DD/YYYY must be whole numbers (a
// field may go on after a blank, a time of day); `which` names the date.
void CheckDateFields(const std::string& file, int line, const std::string& text,
                     const std::string& which);
// The layer records end the project file: a number after the last one means
// a record above holds a value too many.
void CheckNothingAfterLayerRecords(platform::TextReader& reader);

// Guard of _Rehab_Info.dat: a measurement count outside 1..6.
void CheckMeasurementCount(const platform::TextReader& reader, int layer, int count);

// The checks after reading.
void ValidateProject(const loadinput& input);

// The climate modulus factors of _space.dat where the analysis uses them:
// every node of an unbound layer whose modulus is given as one value (input
// form 0), and the node under the last one that gives the reference modulus
// of the equivalent depths. Each factor must be positive and make a modulus
// within its bound. `s` is the analysis structure with its sublayers built.
void CheckClimateModulusFactors(const PavementStructure& s, const ICM_Input& icm);

}  // namespace velmo
