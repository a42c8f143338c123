// The monthly loop on the short load-group sample: the layer modulus log and
// the progress report of a whole run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<double>> NumberRows(const fs::path& p, std::size_t skip) {
  std::ifstream in(p);
  std::vector<std::vector<double>> rows;
  std::string line;
  for (std::size_t i = 0; i < skip && std::getline(in, line); ++i) {
  }
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(MonthlyLoopRun, ModulusLogHasOneOrderedLinePerStepAndAsphaltSoftensWithTemperature) {
  const fs::path dir = fs::temp_directory_path() / ("velmo_loop_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(fs::path(SOURCE_ROOT) / "examples" / "flexible_mode1", dir, fs::copy_options::recursive);
  const std::string cmd = "cd '" + dir.string() + "' && timeout 300 " + VELMO_EXE +
                          " flexible_mode1.qrn </dev/null >console.txt 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  // Header: the sublayer count, then sublayer, input layer and type per line.
  std::ifstream log(dir / "flexible_mode1_modulus.tmp");
  int n = 0;
  log >> n;
  ASSERT_GT(n, 0);
  std::vector<int> type(n);
  for (int k = 0; k < n; ++k) {
    int number = 0, layer = 0;
    log >> number >> layer >> type[k];
    EXPECT_EQ(number, k + 1);
  }
  const auto steps = NumberRows(dir / "flexible_mode1_modulus.tmp", 1 + n);

  // One line per remaining-time line of the console (after the path).
  std::ifstream console(dir / "console.txt");
  std::string line;
  std::getline(console, line);
  std::size_t progressLines = 0;
  std::string last;
  while (std::getline(console, line)) {
    ++progressLines;
    last = line;
  }
  EXPECT_EQ(steps.size(), progressLines);
  EXPECT_EQ(last, "00h 00min 00sec");
  std::ifstream progress(dir / "flexible_mode1progress.tmp");
  std::string progressText((std::istreambuf_iterator<char>(progress)), std::istreambuf_iterator<char>());
  EXPECT_EQ(progressText, "00h 00min 00sec");

  // Steps in month, sub-period, quintile order; in a warm sub-period the top
  // (asphalt) sublayer gets softer from quintile to quintile as it warms.
  // (In cold quintiles the aged binder viscosity stands at its cap while the
  // unaged one does not, so the aging ratio falls below 1 there and the
  // modulus need not fall with temperature.)
  constexpr double kWarmSubPeriod = 55.0;  // deg F, coldest quintile
  ASSERT_EQ(type[0], 0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& row = steps[i];
    ASSERT_GE(row.size(), 7u);  // m, s, q, then E, nu, frequency, temperature of sublayer 1
    const int q = static_cast<int>(row[2]);
    EXPECT_EQ(q, static_cast<int>(i % 5) + 1);
    if (i > 0) {
      const auto& previous = steps[i - 1];
      const bool sameSubPeriod = row[0] == previous[0] && row[1] == previous[1];
      if (q > 1) {
        EXPECT_TRUE(sameSubPeriod);
        EXPECT_GT(row[6], previous[6]) << "temperature rises with the quintile";
        if (steps[i - q + 1][6] >= kWarmSubPeriod) {
          EXPECT_LT(row[3], previous[3]) << "asphalt modulus falls as it warms";
        }
      } else {
        EXPECT_TRUE(row[0] > previous[0] || (row[0] == previous[0] && row[1] == previous[1] + 1));
      }
    }
  }
  fs::remove_all(dir);
}
