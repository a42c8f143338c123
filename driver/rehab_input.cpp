/*
 * Reads the rehabilitation companion file and fills RehabilitationFields. The file holds an age
 * per input layer, then one record for each layer from the first with a positive age; the tokens
 * of each record depend on the layer type and its subtype, and give measured moduli, damage,
 * cracking, depth offsets and per-layer plastic strains from rut depths. ReadRehabRecords reads
 * against the already-read PavementStructure and records in RehabReadStatus where the ages and
 * records stood. When the first existing layer carries a given damage, it replaces the per-layer
 * strains by spreading the last rut depth read over the layers by fixed shares. Bounds are checked
 * on each value as it is read, and ReadRehabInfo is a standalone entry that builds its own reader
 * and status and returns the fields by value.
 */
#include "driver/rehab_input.h"

#include "driver/validation.h"
#include "platform/paths.h"

namespace velmo {

namespace {

// Thickness a bottom subgrade's rut is spread over when it is the last layer
// (its own thickness is not a finite layer then).
constexpr double kBottomSubgradeSpreadDepth = 20.0;

// Shares of one measured rut depth per layer kind.
constexpr double kAsphaltRutShare = 0.5;
constexpr double kAsphaltRutDepth = 4.0;   // asphalt share lies in the top 4 in
constexpr double kGranularRutShare = 0.15;
constexpr double kSubgradeRutShare = 0.175;
// Share of the first bottom subgrade. In the StandaloneCopy form it drops to kSubgradeRutShare
// when a subgrade layer stands above it.
constexpr double kBottomRutShare = 0.35;

// Shared bound check for one measured modulus, labelled with the layer and the 1-based measurement
// number.
void CheckMeasuredModulus(const platform::TextReader& reader, int layer, int t, double modulus) {
  CheckBound(Bound::Modulus, modulus, reader,
             "layer " + std::to_string(layer) + " measured modulus " + std::to_string(t + 1));
}

// Stores the count only when the token was read. It returns 0 whenever the reader is in a failed
// state, so the callers' loops read no measurements after an earlier failure.
int ReadMeasurementCount(platform::TextReader& reader, int layer, RehabilitationFields& rehab) {
  int count = 0;
  if (reader.Read(count)) {
    rehab.measurementCount[layer] = count;
    CheckMeasurementCount(reader, layer, count);
  }
  return reader.failed() ? 0 : count;
}

// c pairs (modulus, adjustment factor); modulus entry 0 and the factor become
// the means.
void ReadModulusPairs(platform::TextReader& reader, int i, RehabilitationFields& rehab) {
  // Example: pairs (20000, 0.8) and (30000, 1.0) leave entry 0 at 25000 and the factor at 0.9, so
  // 22500 is bound-checked below.
  const int c = ReadMeasurementCount(reader, i, rehab);
  if (c <= 0) return;
  double moduli = 0.0;
  double factors = 0.0;
  for (int t = 0; t < c; ++t) {
    double factor = 0.0;
    reader.Read(rehab.measuredModulus[i][t]);
    CheckMeasuredModulus(reader, i, t, rehab.measuredModulus[i][t]);
    reader.Read(factor);
    CheckBound(Bound::ModulusFactor, factor, reader,
               "layer " + std::to_string(i) + " adjustment factor " + std::to_string(t + 1));
    moduli += rehab.measuredModulus[i][t];
    factors += factor;
  }
  // Only entry 0 is overwritten; entries 1..c-1 keep the individual readings.
  rehab.measuredModulus[i][0] = moduli / c;
  rehab.modulusFactor[i] = factors / c;
  // An existing unbound layer takes the mean modulus times the mean factor.
  CheckBound(Bound::Modulus, rehab.measuredModulus[i][0] * rehab.modulusFactor[i], reader,
             "layer " + std::to_string(i) + " mean measured modulus times mean adjustment factor");
}

// c moduli; with `averaged` entry 0 becomes their mean.
void ReadModuli(platform::TextReader& reader, int i, RehabilitationFields& rehab, bool averaged) {
  const int c = ReadMeasurementCount(reader, i, rehab);
  if (c <= 0) return;
  double sum = 0.0;
  for (int t = 0; t < c; ++t) {
    reader.Read(rehab.measuredModulus[i][t]);
    CheckMeasuredModulus(reader, i, t, rehab.measuredModulus[i][t]);
    sum += rehab.measuredModulus[i][t];
  }
  if (averaged) rehab.measuredModulus[i][0] = sum / c;
}

// Stores the damage even if the read fails; the failure surfaces at the next ThrowIfFailed in
// ReadRehabRecords.
void ReadGivenDamage(platform::TextReader& reader, int i, RehabilitationFields& rehab) {
  reader.Read(rehab.existingDamage[i]);
  CheckBound(Bound::Damage, rehab.existingDamage[i], reader,
             "layer " + std::to_string(i) + " given damage");
}

// Returns 0 on a failed reader, so no subtype branch in the caller matches.
int ReadSubtype(platform::TextReader& reader, int i, RehabilitationFields& rehab) {
  int m = 0;
  if (reader.Read(m)) rehab.existingSubtype[i] = m;
  return reader.failed() ? 0 : m;
}

// One measured rut depth spread over layers first..N (only when the first
// existing layer has a given damage).
void SpreadMeasuredRut(const PavementStructure& structure, int first, int n, double v,
                       RehabilitationFields& rehab, RehabReaderForm form) {
  // t0, t3 and t5 are the total thicknesses of the asphalt, granular and subgrade layers from
  // `first` down. The granular and subgrade strains divide by these totals.
  double t0 = 0.0, t3 = 0.0, t5 = 0.0;
  int bottomCount = 0;
  bool hasAsphalt = false, hasGranular = false, bottomSeen = false, subgradeSeen = false;
  double share = 0.0;
  double bottomShare = kBottomRutShare;
  for (int i = first; i <= n; ++i) {
    const double h = structure.inputLayerThickness[i];
    switch (structure.layerType[i]) {
      case Asphalt:
        t0 += h;
        hasAsphalt = true;
        break;
      case GranularBase:
        t3 += h;
        hasGranular = true;
        break;
      case Subgrade:
        t5 += h;
        // Each subgrade layer above the first bottom subgrade adds its own share, so two such
        // layers add 0.35.
        if (!bottomSeen) share += kSubgradeRutShare;
        subgradeSeen = true;
        break;
      case SubgradeBottom:
        ++bottomCount;
        if (!bottomSeen) {
          // Only the first bottom subgrade adds to `share`. Example: subgrade above it in the
          // StandaloneCopy form gives 0.175, and otherwise 0.35 is added.
          bottomShare = (form == RehabReaderForm::StandaloneCopy && subgradeSeen) ? kSubgradeRutShare
                                                                                  : kBottomRutShare;
          share += bottomShare;
        }
        bottomSeen = true;
        break;
      default:
        break;
    }
  }
  if (hasAsphalt) share += kAsphaltRutShare;
  if (hasGranular) share += kGranularRutShare;

  // The asphalt half of the rut is confined to the top kAsphaltRutDepth measured from the depth
  // offset of the first existing layer, so t is the asphalt thickness plus that offset.
  const double d = rehab.layerDepthOffset[first];
  const double t = t0 + d;
  double e = 0.0;
  double remaining = 0.0;
  // Example: 3 in of asphalt, offset 0, v = 0.6 gives e = 0.5*0.6/3 = 0.1 over all 3 in. With 6 in
  // of asphalt, e = 0.075 and only 4 in receive it.
  if (t <= kAsphaltRutDepth) {
    // With no asphalt below there is nothing to spread e over (t may be 0).
    if (t > 0.0) e = kAsphaltRutShare * v / t;
    remaining = t0;
  } else {
    // Equal to half the rut over the 4-in band; `remaining` is the part of that band below the
    // offset.
    e = kAsphaltRutShare * v * 0.25;
    remaining = kAsphaltRutDepth - d;
  }
  if (remaining < 0.0) remaining = 0.0;

  // Asphalt layers are filled from the top: full strain e while `remaining` covers the layer, a
  // thickness-weighted part for the layer it ends in, then 0. Example: remaining 4 over a 6-in
  // layer gives 4*e/6.
  for (int i = first; i <= n; ++i) {
    const double h = structure.inputLayerThickness[i];
    double& strain = rehab.existingPlasticStrain[i];
    switch (structure.layerType[i]) {
      case Asphalt:
        if (remaining >= h) {
          strain = e;
          remaining -= h;
        } else if (remaining > 0.0) {
          strain = remaining * e / h;
          remaining = 0.0;
        } else {
          strain = 0.0;
        }
        break;
      case GranularBase:
        // Example: shares 0.5 + 0.15 + 0.35 = 1.0, 6 in of granular base and v = 0.6 give
        // 0.15*0.6/6 = 0.015.
        strain = kGranularRutShare * v / (t3 * share);
        break;
      case Subgrade:
        strain = kSubgradeRutShare * v / (t5 * share);
        break;
      case SubgradeBottom:
        if (form == RehabReaderForm::StandaloneCopy) {
          strain = bottomShare * v / (kBottomSubgradeSpreadDepth * share);
        } else if (i == n) {
          strain = kBottomRutShare * v / (kBottomSubgradeSpreadDepth * share * bottomCount);
        } else {
          strain = kBottomRutShare * v / (h * share * bottomCount);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Reads the age table, then the records of layers first..n, and throws on a failed read after the
// table and after each record. An unopened reader leaves only the status set. Only the
// ProjectInput form writes existingLayerFlag.
void ReadRehabRecords(platform::TextReader& reader, const PavementStructure& structure,
                      RehabilitationFields& rehab, ExistingPavementBlock& existingBlock,
                      RehabReadStatus& status, RehabReaderForm form) {
  status.path = reader.name();
  status.fileRead = reader.isOpen();
  if (!reader.isOpen()) return;
  // Caps n so that the 1-based layer indices stay inside arrays of kInputLayerSlots entries.
  const int n = structure.nInputLayers < kInputLayerSlots ? structure.nInputLayers
                                                          : kInputLayerSlots - 1;

  for (int i = 1; i <= n; ++i) {
    int layerNumber = 0;
    // The layer number token is read only to advance past it.
    reader.Read(layerNumber);
    status.ageLine[i] = reader.line();
    reader.Read(rehab.existingAge[i]);
    CheckBound(Bound::ExistingAge, rehab.existingAge[i], reader,
               "layer " + std::to_string(i) + " age");
    if (form == RehabReaderForm::ProjectInput) {
      existingBlock.existingLayerFlag[i] = rehab.existingAge[i] > 0.0 ? 1 : 0;
    }
    // Strains and damage are zeroed for every layer, so layers above `first` and types that never
    // set them end as 0.
    rehab.existingPlasticStrain[i] = 0.0;
    rehab.existingDamage[i] = 0.0;
  }
  reader.ThrowIfFailed();

  int first = 0;
  for (int i = 1; i <= n && first == 0; ++i) {
    if (rehab.existingAge[i] > 0.0) first = i;
  }
  status.firstExistingLayer = first;
  // No layer with a positive age means there are no records to read.
  if (first == 0) return;

  bool concreteSeen = false;
  double lastRut = 0.0;
  // The rut depth of a layer, as a strain over `depth`; zero under a concrete slab.
  auto readRut = [&](int i, double depth) {
    double r = 0.0;
    if (!reader.Read(r)) return;
    // lastRut keeps the most recent rut depth read, which the spread after the loop uses.
    lastRut = r;
    CheckBound(Bound::RutDepth, r, reader, "layer " + std::to_string(i) + " rut depth");
    rehab.existingPlasticStrain[i] = concreteSeen ? 0.0 : r / depth;
  };

  for (int i = first; i <= n; ++i) {
    // The age table or the previous record ends partway through a line, so two skips are needed to
    // reach the tokens.
    reader.SkipLine();  // rest of the previous line
    reader.SkipLine();  // heading of the record
    status.recordLine[i] = reader.line();
    const double thickness = structure.inputLayerThickness[i];
    switch (structure.layerType[i]) {
      case Asphalt: {
        const int m = ReadSubtype(reader, i, rehab);
        if (m == 1) {
          const int c = ReadMeasurementCount(reader, i, rehab);
          for (int t = 0; t < c; ++t) {
            reader.Read(rehab.measuredModulus[i][t]);
            CheckMeasuredModulus(reader, i, t, rehab.measuredModulus[i][t]);
            reader.Read(rehab.measuredTemperature[i][t]);
            CheckBound(Bound::Temperature, rehab.measuredTemperature[i][t], reader,
                       "layer " + std::to_string(i) + " measurement temperature " +
                           std::to_string(t + 1));
            reader.Read(rehab.measuredFrequency[i][t]);
            CheckBound(Bound::LoadingFrequency, rehab.measuredFrequency[i][t], reader,
                       "layer " + std::to_string(i) + " measurement frequency " +
                           std::to_string(t + 1));
          }
        } else if (m == 2) {
          double cracking = 0.0;
          if (reader.Read(cracking)) {
            CheckBound(Bound::CrackedArea, cracking, reader,
                       "layer " + std::to_string(i) + " fatigue cracking");
            // A reading of 0 is stored as 1.0, so a successfully read cracking value is never 0.
            rehab.measuredCracking = cracking * 60.0;
            if (rehab.measuredCracking == 0.0) rehab.measuredCracking = 1.0;
          }
        } else if (m == 3) {
          ReadGivenDamage(reader, i, rehab);
        }
        readRut(i, thickness);
        reader.Read(rehab.layerDepthOffset[i]);
        CheckBound(Bound::DepthOffset, rehab.layerDepthOffset[i], reader,
                   "layer " + std::to_string(i) + " depth offset");
        reader.Read(rehab.overlayAllowanceFlag[i]);
        break;
      }
      case Bedrock:
        if (ReadSubtype(reader, i, rehab) == 1) ReadModulusPairs(reader, i, rehab);
        rehab.existingPlasticStrain[i] = 0.0;
        break;
      case StabilizedBase: {
        const int m = ReadSubtype(reader, i, rehab);
        if (m == 1) {
          ReadModuli(reader, i, rehab, false);
        } else if (m == 3) {
          ReadGivenDamage(reader, i, rehab);
        }
        reader.Read(rehab.overlayAllowanceFlag[i]);
        rehab.existingPlasticStrain[i] = 0.0;
        break;
      }
      case GranularBase:
      case Subgrade:
        if (ReadSubtype(reader, i, rehab) == 1) ReadModulusPairs(reader, i, rehab);
        readRut(i, thickness);
        break;
      case ConcreteSlab: {
        if (reader.Read(rehab.pccType[i])) {
          reader.Read(rehab.pccFirstValue[i]);
          // The second value is present only for pccType below 3.
          if (rehab.pccType[i] < 3) reader.Read(rehab.pccSecondValue[i]);
        }
        if (ReadSubtype(reader, i, rehab) == 1) ReadModuli(reader, i, rehab, true);
        rehab.layerDepthOffset[i] = 0.0;
        reader.Read(rehab.overlayAllowanceFlag[i]);
        rehab.existingPlasticStrain[i] = 0.0;
        // From here on, readRut stores 0 strain for every deeper layer.
        concreteSeen = true;
        break;
      }
      case SubgradeBottom:
        if (ReadSubtype(reader, i, rehab) == 1) ReadModulusPairs(reader, i, rehab);
        readRut(i, kBottomSubgradeSpreadDepth);
        break;
      case OtherBound: {
        const int m = ReadSubtype(reader, i, rehab);
        // Two lines stand between the subtype and the values of this record.
        reader.SkipLine();
        reader.SkipLine();
        if (m == 1) {
          ReadModuli(reader, i, rehab, true);
        } else if (m == 2 || m == 3) {
          double dropped = 0.0;
          // For subtypes 2 and 3 one value is read only to advance past it.
          reader.Read(dropped);
        }
        rehab.existingPlasticStrain[i] = 0.0;
        break;
      }
      default:
        break;
    }
    reader.ThrowIfFailed();
  }

  // Given damage on the first existing layer replaces the per-layer rut strains of the asphalt,
  // granular and subgrade layers with a spread of the last rut read.
  if (rehab.existingSubtype[first] == 3) {
    SpreadMeasuredRut(structure, first, n, lastRut, rehab, form);
  }
}

// Zeroes the rehabilitation values of layers 1..nInputLayers, capped at the last slot. Measured
// moduli, offsets and subtypes are kept.
void ClearRehabilitationFields(RehabilitationFields& rehab, int nInputLayers) {
  for (int i = 1; i <= nInputLayers && i < kInputLayerSlots; ++i) {
    rehab.existingAge[i] = 0.0;
    rehab.existingDamage[i] = 0.0;
    rehab.existingPlasticStrain[i] = 0.0;
    rehab.pccFirstValue[i] = 0.0;
    rehab.pccSecondValue[i] = 0.0;
    rehab.pccType[i] = 0;
  }
}

std::string RehabInfoName(const std::string& base) { return base + "_Rehab_Info.dat"; }

// structure and existingBlock are taken by value, so the existingLayerFlag writes of the reader
// never reach the caller.
RehabilitationFields ReadRehabInfo(const std::string& path, PavementStructure structure,
                                   ExistingPavementBlock existingBlock, int designType) {
  RehabilitationFields rehab;
  // A new pavement needs no companion file; its layers get zero age, damage and strain.
  if (designType == NewPavement) {
    for (int i = 1; i <= structure.nInputLayers && i < kInputLayerSlots; ++i) {
      rehab.existingAge[i] = 0.0;
      rehab.existingDamage[i] = 0.0;
      rehab.existingPlasticStrain[i] = 0.0;
    }
    return rehab;
  }
  platform::TextReader reader;
  // An unopenable file returns default-constructed fields rather than refusing. The name is built
  // with DropLastFour instead of the first-".qrn" cut, and the status is discarded.
  if (!reader.Open(platform::DropLastFour(path) + "_Rehab_Info.dat")) return rehab;
  RehabReadStatus status;
  ReadRehabRecords(reader, structure, rehab, existingBlock, status, RehabReaderForm::StandaloneCopy);
  return rehab;
}

}  // namespace velmo
