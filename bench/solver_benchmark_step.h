// The benchmark structure of the layered elastic solvers: one analysis step
// of a sample flexible pavement as the solver sees it (8 merged sublayers,
// 30 depths, 70 evaluation points, a dual-tire load).
#pragma once

#include <cmath>
#include <vector>

namespace {

struct BenchmarkStep {
  // Three asphalt, two base, three subgrade sublayers, the lowest semi-infinite.
  std::vector<double> thickness{1.5, 2.0, 2.0, 4.0, 4.0, 6.0, 12.0, 0.0};
  std::vector<double> poisson{0.35, 0.35, 0.35, 0.35, 0.35, 0.4, 0.4, 0.4};
  std::vector<double> modulus{650000, 480000, 380000, 26000, 25000, 11000, 11600, 12000};
  std::vector<double> bond{1, 1, 1, 1, 1, 1, 1};
  // Surface, bottoms of the asphalt sublayers, mid-depths, and a spread below.
  std::vector<double> depths{0.0,  0.1,  0.999999, 2.499999, 4.499999, 7.499999, 0.5,  1.75,
                             3.5,  6.0,  11.5,     21.5,     37.5,     50.0,     60.0, 70.0,
                             80.0, 0.75, 1.25,     2.0,      2.75,     3.0,      4.0,  5.0,
                             9.0,  14.0, 18.0,     25.0,     30.0,     45.0};
  std::vector<double> pointX, pointY;
  double pressure = 120.0;
  double load = 4500.0;
  double area = 4500.0 / 120.0;
  double radius = std::sqrt(4500.0 / 120.0 / 3.14159265359);
  std::vector<double> wheelX{0.0, 12.0}, wheelY{0.0, 0.0};

  BenchmarkStep() {
    const double offsets[10] = {0, 1.2725, 2.5451, 6, 9.4549, 13.4549, 17.4549, 25.4549,
                                33.4549, 41.4549};
    const double rows[7] = {0, 51.6, 25.8, 49.2, 24.6, 73.8, 98.4};
    for (double y : rows)
      for (double x : offsets) {
        pointX.push_back(x);
        pointY.push_back(y);
      }
  }
};

}  // namespace
