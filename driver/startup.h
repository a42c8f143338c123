// Program start-up of the pavement analysis: the two forms of the project's
// base name, the version file and the probe that switches the
// strain-response files on.
//
// Every file of a project is its base name (the project path without
// ".qrn") followed directly by a fixed suffix, with no separator.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/result_file.h"

namespace velmo {

// Standard normal offsets of the lateral wheel wander: 0 followed by the
// pairs -z(i), +z(i), z(i) the quantile of 1 - (2i - 1)/42 (midpoints of 21
// slices of equal probability), stored to eight significant digits.
std::array<double, 21> WanderOffsets();

// The nine texts of the version file, in order.
const char* VersionFileText();

struct StartupState {
  std::string projectPath;
  std::string pathWithoutExtension;  // every ".qrn" removed
  std::string baseName;              // the path without its last four characters
  std::array<double, 21> wanderOffsets{};
  // C1..C4 of the local bottom-up cracking model (line 28 of
  // CalibrationFactor.dat), set from the calibration reader.
  std::array<double, 4> crackCoefficients{};
  bool tensileStrainOutput = true;
  bool verticalStrainOutput = true;
};

// Refuses (RunError InputRefused) a project path that does not end in
// ".qrn" or holds ".qrn" more than once: the base-name forms would then
// disagree and a run would read one project's files and write another's.
void CheckProjectPath(const std::string& projectPath);

// pathWithoutExtension + "VersionVelmo.txt".
std::string VersionFilePath(const std::string& pathWithoutExtension);

// The version file written whole under its temporary name (a folder that is
// missing or cannot be written shows in its failure at once); the run puts
// it in place with Commit once its inputs are accepted (none of them bears
// the version file's name), so that a refused project writes nothing.
std::unique_ptr<platform::ResultFile> PrepareVersionFile(const std::string& pathWithoutExtension);

// Start-up up to the reading of the project: the path forms and the
// strain-output probe.
StartupState Startup(const std::string& projectPath);

}  // namespace velmo
