// Cost of the distress report with reliability on a long rehabilitation run:
// 700 months, 10 damage depths at 13 locations, an overlay on existing
// asphalt and a stabilized base (both reflective, so every month sums over
// all earlier months), and the two rutting passes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "reports/reliability_report.h"

namespace {

namespace fs = std::filesystem;

// These three counts set the shape of both the generated .fat and .rut files. The report reads
// them back from those files.
constexpr int kMonths = 700;
constexpr int kLocations = 13;
constexpr int kDepths = 10;
// Layers: overlay, existing asphalt, stabilized base, granular base, subgrade.
constexpr int kCodes[5] = {0, 0, 2, 3, 5};
constexpr double kThickness[5] = {2.0, 6.0, 8.0, 8.0, 96.0};
// This maps each of the ten damage depths to a sublayer index, 0 to 4: three depths in the
// overlay, three in the existing asphalt, two in the stabilized base, one each below.
constexpr int kDepthSublayer[kDepths] = {0, 0, 0, 1, 1, 1, 2, 2, 3, 4};

struct Project {
  // The directory name includes the process id, so concurrent runs write to separate directories.
  fs::path dir = fs::temp_directory_path() / ("velmo_bench_reliability_" + std::to_string(getpid()));
  // This prefix is the base name of the project. Every generated file is this prefix plus a
  // suffix.
  std::string base = (dir / "p").string();

  Project() {
    fs::create_directories(dir);
    std::ofstream q(base + ".qrn");
    for (int line = 1; line <= 16; ++line) q << (line == 13 ? "1" : "text") << "\n";
    q << "1\n0\n05/01/1995\n06/15/2000\n07/01/2010\n58.0\n50.0\n1 172.0 0.90\n";
    for (const char* c : {"1 25.0 0.9", "1 2000.0 0.9", "0 1000.0 0.9", "1 0.25 0.9",
                          "1 0.75 0.9", "0 25.0 0.9"}) {
      q << c << "\n";
    }
    q << "text\ntext\ntext\n0\n60.0\ntext\ntext\ntext\ntext\n1 5\n";
    // Each layer gets one line: its 1-based index, its code from kCodes, "1 1.0", its thickness
    // and 0.
    for (int j = 0; j < 5; ++j) q << j + 1 << " " << kCodes[j] << " 1 1.0 " << kThickness[j] << " 0\n";
    std::ofstream c(base + "CalibrationFactor.dat");
    for (int line = 1; line <= 19; ++line) c << "text\n";
    c << "1 1.0 1.0\ntext\ntext\ntext\n";
    c << "7.0 a 3.5 b 0 c 1000.0 d\n1.0 a 1.0 b 0 c 6000.0 d\n5.0 a 1.0 b 0 c 100.0 d\n";
    // Layout of the .fat file: the depth count, then the depths 0, 2, …, 18; then the location
    // count and one line per location; then the month count and one row per month holding
    // kLocations times kDepths values.
    std::ofstream f(base + ".fat");
    f.setf(std::ios::scientific | std::ios::left);
    f.precision(3);
    f << kDepths << "\n";
    for (int d = 0; d < kDepths; ++d) f << d * 2.0 << "\t";
    f << "\n" << kLocations << "\n";
    for (int s = 0; s < kLocations; ++s) f << s * 3.0 << "\t0.0\n";
    f << kMonths << "\n";
    for (int m = 1; m <= kMonths; ++m) {
      for (int s = 0; s < kLocations; ++s) {
        // Damage grows linearly with the month, by 10% per depth index, and falls as 1/(1+s) with
        // location. For example, month 700, location 0, depth 9 gives 1e-4*700*1.9 = 0.133.
        for (int d = 0; d < kDepths; ++d) f << 1e-4 * m * (1.0 + 0.1 * d) / (1.0 + s) << "\t";
      }
      f << "\n";
    }
    std::ofstream r(base + ".rut");
    r.setf(std::ios::scientific | std::ios::left);
    r.precision(3);
    r << "5\t5\n";
    for (int j = 0; j < 5; ++j) r << j + 1 << "\t" << kCodes[j] << "\t1\n";
    r << kLocations << "\n";
    for (int s = 0; s < kLocations; ++s) r << s * 3.0 << "\t0.0\n";
    r << kMonths << "\n";
    // For each of the five layers there is a block of kMonths rows, one value per location.
    for (int j = 1; j <= 5; ++j) {
      r << j << "\n";
      for (int m = 1; m <= kMonths; ++m) {
        for (int s = 0; s < kLocations; ++s) r << 1e-4 * m / (1.0 + s) << "\t";
        r << "\n";
      }
    }
    // The total block is 5e-4*m/(1+s), five times each layer's value at the same month and
    // location.
    r << "Total Permanent Deformation\n";
    for (int m = 1; m <= kMonths; ++m) {
      for (int s = 0; s < kLocations; ++s) r << 5e-4 * m / (1.0 + s) << "\t";
      r << "\n";
    }
  }
  // The destructor deletes the directory and everything in it when the benchmark ends.
  ~Project() { fs::remove_all(dir); }
};

void BM_DistressReliabilityLongRehabilitation(benchmark::State& state) {
  // The files are written once, before the timed loop, so only PredictDistressReliability is
  // timed.
  Project project;
  velmo::DistressReliabilityInputs in;
  in.baseName = project.base;
  in.damageDepthSublayer.assign(kDepthSublayer, kDepthSublayer + kDepths);
  // All ten damage depths are given the same asphalt thickness of 8.0.
  in.depthAcThickness.assign(kDepths, 8.0);
  in.sublayerLayer = {1, 2, 3, 4, 5};
  // These per-layer vectors have six entries, one more than the five layers written to the files.
  in.overlayAllowanceFlag.assign(6, 0);
  in.existingAge = {0.0, 0.0, 15.0, 15.0, 15.0, 15.0};
  in.pccType.assign(6, 0);
  in.pccFirstValue.assign(6, 0.0);
  in.pccSecondValue.assign(6, 0.0);
  // The result of each call is thrown away.
  for (auto _ : state) velmo::PredictDistressReliability(in);
}
BENCHMARK(BM_DistressReliabilityLongRehabilitation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
