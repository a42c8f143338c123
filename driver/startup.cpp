/*
 * Builds the start-up state of a run from the project path. CheckProjectPath refuses a malformed
 * path. Startup derives the two base-name forms, fills the lateral wander offsets and probes for a
 * Response.txt file that keeps the strain-response outputs on. PrepareVersionFile writes the
 * version text at once under the base name, and the caller commits it later.
 */
#include "driver/startup.h"

#include <fstream>

#include "platform/paths.h"
#include "platform/run_error.h"

namespace velmo {

// Slot 0 is the wheel path centre, and pair i fills slots 2i+1 and 2i+2 with -z[i] and +z[i]. For
// example, i = 0 fills slots 1 and 2 with the largest pair (±1.98…), and i = 9 fills slots 19 and
// 20 with the smallest pair (±0.12…).
std::array<double, 21> WanderOffsets() {
  static constexpr double z[10] = {1.9807521,  1.4652323,  1.1797601,  0.96742042, 0.79163783,
                                   0.63748416, 0.49720029, 0.36610572, 0.24104111, 0.11964858};
  std::array<double, 21> offsets{};
  offsets[0] = 0.0;
  for (int i = 0; i < 10; ++i) {
    offsets[1 + 2 * i] = -z[i];
    offsets[2 + 2 * i] = z[i];
  }
  return offsets;
}

const char* VersionFileText() {
  return "VERSION=16 DATE=06/18/2014 AUTHOR=ZEMKAR\n"
         "16-Fixed reflection cracking from ATB in AC over JPCP analysis.\n"
         "15-Edited notes in the Structural response\n"
         "14-Fixed error in Special Traffic frequency definition in the case of Sandwich layers\n"
         "13-Added multilayer rutting calibration factors.\n"
         " Fixed error in reflective cracking (AC over JPCP set CTB cracking to zero.\n"
         "12-Fixed Percent of reflective cracks calculation in the case of local coefficients c and d.\n"
         "12-Fixed Existing damage calculation in the case of local cracking coefficients.\n"
         "12-Fixed AC damaged modulus calculation in the case of local cracking coefficients.\n"
         "12-Fixed alligator cracking calculation in existing AC layers.\n";
}

void CheckProjectPath(const std::string& projectPath) {
  // The length must be strictly greater than the suffix, so a path that is only ".qrn" is refused:
  // it would leave an empty base name.
  const std::string suffix = ".qrn";
  const bool endsInQrn = projectPath.size() > suffix.size() &&
                         projectPath.compare(projectPath.size() - suffix.size(), suffix.size(),
                                             suffix) == 0;
  if (!endsInQrn) {
    platform::RefuseInput(projectPath, 0, "the project file name must end in \".qrn\"");
  }
  // A path such as "a.qrn.qrn" passes the suffix test but holds the suffix twice, so this count
  // catches it.
  if (platform::CountQrn(projectPath) != 1) {
    platform::RefuseInput(projectPath, 0,
                          "the project path must hold \".qrn\" only once, at its end");
  }
  // A folder named like a project file ends correctly and holds the suffix once, so it needs its
  // own refusal.
  if (platform::IsDirectory(projectPath)) {
    platform::RefuseInput(projectPath, 0, "is a folder, not a project file");
  }
}

std::string VersionFilePath(const std::string& pathWithoutExtension) {
  return pathWithoutExtension + "VersionVelmo.txt";
}

std::unique_ptr<platform::ResultFile> PrepareVersionFile(const std::string& pathWithoutExtension) {
  auto file = std::make_unique<platform::ResultFile>(VersionFilePath(pathWithoutExtension));
  *file << VersionFileText();
  file->flush();
  return file;
}

StartupState Startup(const std::string& projectPath) {
  StartupState state;
  state.projectPath = projectPath;
  state.wanderOffsets = WanderOffsets();
  // With exactly one ".qrn" at the end, this form and baseName agree; for example, "road.qrn"
  // gives "road" both ways.
  state.pathWithoutExtension = platform::RemoveEveryQrn(projectPath);

  // Only the presence of the probe file matters; its content is never read.
  std::ifstream probe(platform::NativePath(state.pathWithoutExtension + "Response.txt"));
  // If either the open or the regular-file test fails, both strain outputs are switched off.
  // Otherwise they keep their default of true.
  if (!probe || !platform::IsRegularFile(state.pathWithoutExtension + "Response.txt")) {
    state.tensileStrainOutput = false;
    state.verticalStrainOutput = false;
  }
  state.baseName = platform::DropLastFour(projectPath);
  return state;
}

}  // namespace velmo
