#include "response/laguerre_tables.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// The published spot values of the tables are accurate to a few parts in 1e9.
constexpr double kSpotTolerance = 1e-8;
// The nodes left out of a table carry a weight below 3e-8 in all.
constexpr double kTruncatedWeight = 3e-8;

const QuadratureTable* const kTables[] = {&kLaguerre750, &kLaguerre500, &kLaguerre250,
                                          &kLaguerre1000};

TEST(LaguerreTables, SpotValuesOfThe500NodeTable) {
  struct Spot {
    int node;  // 1 = largest abscissa
    double x, w;
  };
  const Spot spots[] = {{1, 61.65195948443, 4.14325404763503e-28},
                        {2, 61.4053488826275, 5.29141111709425e-28},
                        {499, 0.00076174347587504, 0.000863005185409816},
                        {500, 0.000144572420532995, 0.000370965883243087}};
  for (const Spot& s : spots) {
    EXPECT_NEAR(kLaguerre500.abscissa[s.node - 1] / s.x, 1.0, kSpotTolerance) << s.node;
    EXPECT_NEAR(kLaguerre500.weight[s.node - 1] / s.w, 1.0, kSpotTolerance) << s.node;
  }
}

TEST(LaguerreTables, EndsOfEveryTable) {
  struct Ends {
    const QuadratureTable* table;
    int nNodes, order;
    double largest, smallest;  // < 0: not published
  };
  const Ends ends[] = {{&kLaguerre750, 750, 20000, 69.3677194714347, 7.2288017092841e-05},
                       {&kLaguerre500, 500, 10000, 61.65195948443, 0.000144572420532995},
                       {&kLaguerre250, 250, 2000, 77.181250369974, 0.000722717580235402},
                       {&kLaguerre1000, 500, 1000, 651.715882835, -1.0}};
  for (const Ends& e : ends) {
    ASSERT_EQ(e.table->nNodes, e.nNodes);
    EXPECT_EQ(e.table->ruleOrder, e.order);
    if (e.largest > 0) {
      EXPECT_NEAR(e.table->abscissa[0] / e.largest, 1.0, kSpotTolerance);
    }
    if (e.smallest > 0) {
      EXPECT_NEAR(e.table->abscissa[e.nNodes - 1] / e.smallest, 1.0, kSpotTolerance);
    }
  }
}

TEST(LaguerreTables, NodesDecreaseAndWeightsArePositive) {
  for (const QuadratureTable* t : kTables) {
    for (int j = 1; j < t->nNodes; ++j) ASSERT_LT(t->abscissa[j], t->abscissa[j - 1]);
    for (int j = 0; j < t->nNodes; ++j) ASSERT_GT(t->weight[j], 0.0);
  }
}

// The kept nodes integrate exp(-x) x^k exactly (k!) up to the tiny weight of
// the nodes left out, which lie beyond every kept one.
TEST(LaguerreTables, WeightSumsAndLowMoments) {
  for (const QuadratureTable* t : kTables) {
    double factorial = 1.0;
    for (int k = 0; k <= 4; ++k) {
      if (k > 0) factorial *= k;
      double moment = 0.0;
      for (int j = t->nNodes - 1; j >= 0; --j) moment += t->weight[j] * std::pow(t->abscissa[j], k);
      const double tail = kTruncatedWeight * std::pow(t->abscissa[0], k);
      constexpr double kSumOfWeights = 1e-12;  // a sum of up to 750 positive terms
      EXPECT_NEAR(moment, factorial, tail + kSumOfWeights * factorial)
          << "order " << t->ruleOrder << ", moment " << k;
    }
  }
}

TEST(LaguerreTables, CopiesOfTheOrder1000Table) {
  std::vector<double> x(500), w(500);
  TABLE1000X(x.data());
  TABLE1000W(w.data());
  for (int j = 0; j < 500; ++j) {
    ASSERT_EQ(x[j], kLaguerre1000.abscissa[j]);
    ASSERT_EQ(w[j], kLaguerre1000.weight[j]);
  }
}

}  // namespace
}  // namespace velmo
