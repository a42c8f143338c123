// The fast forms of the layered elastic solvers give the straightforward
// form's results to the last bit: the run caches (warm and cold), the
// band-only elimination, duplicate depths copied, and the depths of a call
// on several threads, each alone and all together. Failures too: the same
// message, the same console output and the same block elements written
// before the failing depth.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/run_error.h"
#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/solver_cache.h"
#include "response/worker_pool.h"
#include "solver_fixture.h"

namespace velmo {
namespace {

using testing_support::DualTires;
using testing_support::Points;
using testing_support::RunMulti;
using testing_support::RunPoint;
using testing_support::Structure;
using testing_support::Tires;

struct Case {
  std::string name;
  Structure structure;
  std::vector<double> depths;
  Points points;
  Tires tires;
};

// Evaluation points as the analysis places them: offsets across the lane in
// rows along it (some far from both wheels).
Points LanePoints() {
  Points p;
  const double offsets[10] = {0, 1.2725, 2.5451, 6, 9.4549, 13.4549, 17.4549, 25.4549, 33.4549,
                              141.4549};
  const double rows[7] = {0, 51.6, 25.8, 49.2, 24.6, 73.8, 98.4};
  for (double y : rows)
    for (double x : offsets) {
      p.x.push_back(x);
      p.y.push_back(y);
    }
  return p;
}

Structure Pavement(double asphaltModulus) {
  return Structure{{1.5, 2.0, 2.0, 4.0, 4.0, 6.0, 12.0, 0.0},
                   {0.35, 0.35, 0.35, 0.35, 0.35, 0.4, 0.4, 0.4},
                   {asphaltModulus, 0.75 * asphaltModulus, 0.6 * asphaltModulus, 26000, 25000,
                    11000, 11600, 12000},
                   {1, 1, 1, 1, 1, 1, 1}};
}

// Consecutive cases share depths, points and loads, as the steps of a run do,
// so the later ones meet caches that earlier ones filled.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::vector<double> analysisDepths = {
      0.0, 0.1,  0.999999, 2.499999, 4.499999, 7.499999, 0.5, 1.75, 3.5, 6.0,  11.5, 21.5, 37.5,
      0.5, 50.0, 0.0,      80.0,     0.75,     1.25,     2.0, 2.75, 9.0, 14.0, 25.0, 45.0, 0.1};
  cases.push_back({"pavement, cold step", Pavement(650000), analysisDepths, LanePoints(),
                   DualTires(0.0, 12.0)});
  cases.push_back({"pavement, warm step", Pavement(310000), analysisDepths, LanePoints(),
                   DualTires(0.0, 12.0)});
  Structure merged = Pavement(900000);  // two base layers merged: a new layer geometry
  merged.thickness = {1.5, 2.0, 2.0, 8.0, 6.0, 12.0, 0.0};
  merged.poisson = {0.35, 0.35, 0.35, 0.35, 0.4, 0.4, 0.4};
  merged.modulus = {900000, 675000, 540000, 26000, 11000, 11600, 12000};
  merged.bond = {1, 1, 1, 1, 1, 1};
  cases.push_back({"pavement, merged layers", merged, analysisDepths, LanePoints(), DualTires(0.0, 12.0)});

  Tires single;
  single.radius = 4.0;
  const double a = single.radius;
  cases.push_back({"half-space: axis, rim, rho 0.001, far, very deep",
                   Structure{{0.0}, {0.3}, {30000.0}, {}},
                   {0.0, 1.0, 4.0, 12.0, 4.0, 40.0, 220.0},
                   Points{{0.0, a, 0.001 * a, 0.0011 * a, 25.0 * a, 3.0}, {0, 0, 0, 0, 0, 2.0}},
                   single});
  cases.push_back({"thin top: interpolated shallow depths",
                   Structure{{0.5, 6.0, 0.0}, {0.35, 0.35, 0.45}, {500000, 40000, 9000}, {1, 1}},
                   {0.0, 0.005, 0.008, 0.5, 3.0, 0.005}, LanePoints(), DualTires(0.0, 12.0)});
  cases.push_back({"partial and frictionless interfaces",
                   Structure{{3.0, 5.0, 10.0, 0.0},
                             {0.35, 0.3, 0.4, 0.45},
                             {400000, 60000, 20000, 8000},
                             {1.0, 0.5, 0.0}},
                   {0.0, 2.999999, 3.0, 7.0, 8.0, 12.0, 30.0}, LanePoints(), DualTires(0.0, 12.0)});
  cases.push_back({"cement-treated base over a soft subgrade (growth-scaled system)",
                   Structure{{1.5, 2.5, 8.0, 18.0, 0.0},
                             {0.15, 0.35, 0.2, 0.4, 0.4},
                             {3652068.0, 3321820.0, 1474819.0, 8928.0, 11040.0},
                             {1.0, 1.0, 1.0, 1.0}},
                   {0.0, 0.5, 1.5, 4.0, 12.0, 30.0}, LanePoints(), DualTires(0.0, 12.0)});
  cases.push_back({"thin top: a shallow depth below it among deeper ones",
                   Structure{{0.2, 6.0, 0.0}, {0.35, 0.35, 0.45}, {500000, 40000, 9000}, {1, 1}},
                   {3.0, 0.0, 1.0, 0.3, 5.0}, LanePoints(), DualTires(0.0, 12.0)});
  cases.push_back({"too many sublayers for the near-surface levels",
                   Structure{{800.0, 0.0}, {0.35, 0.45}, {50000, 9000}, {1}},
                   {5.0, 8.0, 0.0, 9.0}, Points{{0.0, 6.0}, {0.0, 0.0}}, single});
  cases.push_back({"deep in a thick layer: normalised waves",
                   Structure{{2.0, 150.0, 0.0}, {0.35, 0.4, 0.15}, {2000000.0, 15000.0, 5000000.0},
                             {1.0, 1.0}},
                   {50.0, 1.0, 100.0, 120.0}, Points{{0.0, 6.0}, {0.0, 0.0}}, DualTires(0.0, 12.0)});
  cases.push_back({"thin top: depths inside it within 0.1 a of the surface",
                   Structure{{0.5, 3.5, 8.0, 0.0},
                             {0.35, 0.35, 0.35, 0.45},
                             {1500000, 300000, 30000, 12000},
                             {1, 1, 1}},
                   {0.0, 0.005, 0.02, 0.25, 0.3, 0.499999, 0.02, 3.0, 0.1}, LanePoints(),
                   DualTires(0.0, 12.0)});
  cases.push_back({"bottom layer under a deep column: normalised waves",
                   Structure{{8.0, 240.0, 0.0}, {0.35, 0.45, 0.45}, {400000.0, 8000.0, 15000.0},
                             {1.0, 1.0}},
                   {100.0, 248.0, 3.0, 250.0}, Points{{0.0, 6.0}, {0.0, 0.0}}, DualTires(0.0, 12.0)});
  cases.push_back({"below a thick layer: normalised waves",
                   Structure{{1.47098, 52.867, 184.212, 108.716, 10.353, 3.08864, 0.0},
                             {0.2158, 0.4214, 0.5, 0.1436, 0.5, 0.5, 0.3281},
                             {851608.0, 1.37226e7, 128586.0, 1.68385e6, 1.45966e6, 42227.0, 1281.56},
                             {1.0, 1.0, 1.0, 0.0, 0.0, 1.0}},
                   {238.54998, 20.0, 240.0}, LanePoints(), DualTires(0.0, 13.5)});
  return cases;
}

struct Outcome {
  std::vector<unsigned char> blocks;  // the raw bytes of all seven blocks
  std::string error;
  std::string printed;
};

Outcome RunMultiWith(SolverSession& session, const SolverOptions& options, const Case& c) {
  session.options = options;
  // A recognisable pattern in every element a call must not write.
  for (auto& block : session.REHABSTRX.block)
    for (int e = 0; e < kBlockPoints * kBlockDepths; ++e) block.value[e] = -1000.0 - e;
  Outcome outcome;
  testing::internal::CaptureStdout();
  try {
    RunMulti(session, c.structure, c.depths, c.points, c.tires);
  } catch (const platform::RunError& e) {
    outcome.error = e.what();
  }
  outcome.printed = testing::internal::GetCapturedStdout();
  const auto* bytes = reinterpret_cast<const unsigned char*>(session.REHABSTRX.block);
  outcome.blocks.assign(bytes, bytes + sizeof session.REHABSTRX.block);
  return outcome;
}

struct Variant {
  const char* name;
  SolverOptions options;
};

const Variant kFastVariants[] = {
    {"run caches", {true, false, false, false, 1}},
    {"band only", {false, true, false, false, 1}},
    {"duplicate depths copied", {false, false, true, false, 1}},
    {"equal distances walked once", {false, false, false, true, 1}},
    {"depths on every core", {false, false, false, false, 0}},
    {"all on one thread", {true, true, true, true, 1}},
    {"all on every core", {true, true, true, true, 0}},
    {"all on three threads", {true, true, true, true, 3}},
    {"all on one thread, 128-bit vectors", {true, true, true, true, 1, false}},
};

class SolverSpeed : public testing_support::SessionTest {};

TEST_F(SolverSpeed, EveryFastFormReproducesTheStraightforwardBlocksBitForBit) {
  const std::vector<Case> cases = Cases();
  std::vector<Outcome> reference;
  for (const Case& c : cases) reference.push_back(RunMultiWith(session, kStraightforwardSolver, c));
  // The table holds failures of each kind, so the comparison covers them,
  // and a case of each evaluation path.
  EXPECT_EQ(reference[6].error, "");
  EXPECT_EQ(reference[7].error, "") << "below a thin top: normalised waves at the depth";
  EXPECT_NE(reference[8].error.find("NUMBER OF LAYER IS INCREASED TO"), std::string::npos);
  EXPECT_EQ(reference[9].error, "") << "deep depths solved with the normalised waves";
  EXPECT_EQ(reference[10].error, "") << "thin top: half-space and remainder";
  EXPECT_EQ(reference[11].error, "") << "bottom layer: normalised waves";
  EXPECT_EQ(reference[12].error, "") << "below a thick layer: normalised waves";

  for (const Variant& v : kFastVariants) {
    session.caches.Clear();
    for (int pass = 0; pass < 2; ++pass) {  // cold caches, then warm ones
      for (std::size_t k = 0; k < cases.size(); ++k) {
        const Outcome fast = RunMultiWith(session, v.options, cases[k]);
        SCOPED_TRACE(std::string(v.name) + ", pass " + std::to_string(pass) + ": " + cases[k].name);
        EXPECT_EQ(fast.error, reference[k].error);
        EXPECT_EQ(fast.printed, reference[k].printed);
        EXPECT_TRUE(fast.blocks == reference[k].blocks) << "response blocks differ";
      }
    }
  }
}

TEST_F(SolverSpeed, CallsOnEveryCoreAfterTheWorkersSleptKeepTheirBits) {
  // The workers wait for the next call a short while, then sleep and are
  // woken ahead of it: calls in quick succession and after pauses give the
  // straightforward blocks alike.
  const std::vector<Case> cases = Cases();
  const std::size_t picked[] = {0, 1, 6, 9, 10};
  std::vector<Outcome> reference;
  for (std::size_t k : picked) reference.push_back(RunMultiWith(session, kStraightforwardSolver, cases[k]));
  for (int round = 0; round < 3; ++round)
    for (std::size_t e = 0; e < std::size(picked); ++e) {
      if ((round + e) % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      const Outcome fast = RunMultiWith(session, SolverOptions{}, cases[picked[e]]);
      SCOPED_TRACE("round " + std::to_string(round) + ": " + cases[picked[e]].name);
      EXPECT_EQ(fast.error, reference[e].error);
      EXPECT_TRUE(fast.blocks == reference[e].blocks) << "response blocks differ";
    }
}

TEST_F(SolverSpeed, SingleDepthSolverWithRunCachesAndBandReproducesItsStrains) {
  const std::vector<Case> cases = Cases();
  const std::vector<double> shallowAndOrdinary = {0.0, 0.005, 0.999999, 4.499999, 21.5};
  // Each case with depths of every path it takes: t < 0.199 and above, deep
  // in a thick layer the normalised waves, inside and below a thin top.
  const std::vector<std::pair<int, std::vector<double>>> runs = {
      {0, shallowAndOrdinary}, {1, shallowAndOrdinary}, {2, shallowAndOrdinary},
      {9, {50.0, 100.0, 120.0}}, {10, {0.02, 0.25, 0.3, 0.499999, 0.6}},
      {7, {0.1, 0.3, 0.5}}, {11, {248.0, 260.0}}};
  auto strains = [&](const SolverOptions& options, const Case& c, double z) {
    session.options = options;
    RunPoint(session, c.structure, z, c.points, c.tires);
    std::vector<double> out(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + kBlockPoints);
    out.insert(out.end(), session.REHABSTRY.pointStrainY, session.REHABSTRY.pointStrainY + kBlockPoints);
    return out;
  };
  session.caches.Clear();
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [k, depths] : runs)
      for (double z : depths) {
        SCOPED_TRACE(cases[k].name + " at " + std::to_string(z) + " in, pass " +
                     std::to_string(pass));
        const std::vector<double> reference = strains(kStraightforwardSolver, cases[k], z);
        const std::vector<double> fast = strains(SolverOptions{}, cases[k], z);
        EXPECT_EQ(std::memcmp(fast.data(), reference.data(), fast.size() * sizeof(double)), 0);
      }
}

TEST_F(SolverSpeed, NarrowVectorLanesGiveTheWideLanesAndStraightforwardBitsOnBothSolvers) {
  // The lanes of node walks and layer solves in two 128-bit vectors instead
  // of one 256-bit one: each lane still does one walk's operations in its
  // order, so every result keeps its bits, on one thread and on every core,
  // through the multi-depth call and the single-depth solver alike.
  const std::vector<Case> cases = Cases();
  const std::size_t picked[] = {0, 1, 4, 5, 6, 9, 10, 11, 12};
  SolverOptions wide;
  SolverOptions narrow;
  narrow.wideVectors = false;
  const std::pair<const char*, SolverOptions> forms[] = {
      {"256-bit, one thread", {true, true, true, true, 1, true}},
      {"128-bit, one thread", {true, true, true, true, 1, false}},
      {"256-bit, every core", wide},
      {"128-bit, every core", narrow}};
  auto pointStrains = [&](const SolverOptions& options, const Case& c, double z) {
    session.options = options;
    std::string error;
    try {
      RunPoint(session, c.structure, z, c.points, c.tires);
    } catch (const platform::RunError& e) {
      error = e.what();
    }
    std::vector<double> out(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + kBlockPoints);
    out.insert(out.end(), session.REHABSTRY.pointStrainY, session.REHABSTRY.pointStrainY + kBlockPoints);
    return std::make_pair(error, out);
  };
  for (std::size_t k : picked) {
    const Case& c = cases[k];
    const Outcome reference = RunMultiWith(session, kStraightforwardSolver, c);
    std::vector<std::pair<std::string, std::vector<double>>> referencePoints;
    for (double z : c.depths) referencePoints.push_back(pointStrains(kStraightforwardSolver, c, z));
    for (const auto& [name, options] : forms) {
      SCOPED_TRACE(std::string(name) + ": " + c.name);
      session.caches.Clear();
      session.singleDepth.reset();
      const Outcome multi = RunMultiWith(session, options, c);
      EXPECT_EQ(multi.error, reference.error);
      EXPECT_EQ(multi.printed, reference.printed);
      EXPECT_TRUE(multi.blocks == reference.blocks) << "multi-depth blocks differ";
      for (std::size_t d = 0; d < c.depths.size(); ++d) {
        const auto got = pointStrains(options, c, c.depths[d]);
        EXPECT_EQ(got.first, referencePoints[d].first) << "depth " << c.depths[d];
        EXPECT_EQ(std::memcmp(got.second.data(), referencePoints[d].second.data(),
                              got.second.size() * sizeof(double)),
                  0)
            << "single-depth strains differ at depth " << c.depths[d];
      }
    }
  }
}

TEST_F(SolverSpeed, RunCachesShareValuesBetweenTheTwoSolvers) {
  // The single-depth solver at a depth the multi-depth call already walked
  // with the same table meets filled caches and still gives its own bits.
  const Case c = Cases()[0];
  session.caches.Clear();
  session.options = SolverOptions{};
  RunMulti(session, c.structure, c.depths, c.points, c.tires);
  RunPoint(session, c.structure, 4.499999, c.points, c.tires);
  const std::vector<double> shared(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + kBlockPoints);
  session.options = kStraightforwardSolver;
  RunPoint(session, c.structure, 4.499999, c.points, c.tires);
  EXPECT_EQ(std::memcmp(shared.data(), session.REHABSTRX.pointStrainX, sizeof(double) * kBlockPoints), 0);
}

TEST_F(SolverSpeed, RepeatedSingleDepthCallRestoresItsOwnStrains) {
  // The fatigue evaluation asks for the same depth of a step once per axle
  // type, with other depths in between: each repeat must leave its own
  // strains at the heads of the result blocks.
  const Case c = Cases()[0];
  session.options = SolverOptions{};
  auto heads = [&] {
    std::vector<double> out(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + kBlockPoints);
    out.insert(out.end(), session.REHABSTRY.pointStrainY, session.REHABSTRY.pointStrainY + kBlockPoints);
    return out;
  };
  RunPoint(session, c.structure, 2.499999, c.points, c.tires);
  const std::vector<double> first = heads();
  RunPoint(session, c.structure, 4.499999, c.points, c.tires);
  const std::vector<double> other = heads();
  RunPoint(session, c.structure, 2.499999, c.points, c.tires);
  EXPECT_TRUE(heads() == first);
  RunPoint(session, c.structure, 4.499999, c.points, c.tires);
  EXPECT_TRUE(heads() == other);
  // A changed modulus is a new structure, not a repeat.
  Structure softer = c.structure;
  softer.modulus[0] *= 0.5;
  RunPoint(session, softer, 2.499999, c.points, c.tires);
  EXPECT_FALSE(heads() == first);
}

TEST_F(SolverSpeed, SingleDepthsSolvedAheadOnSeveralThreadsAreTheStrainsOfEachCall) {
  // The damage depths of a step solved ahead as one batch, then asked for
  // one by one: each call's strains (and failure, if any) as when it is
  // solved then.
  const std::vector<Case> cases = Cases();
  struct Ask {
    std::size_t caseIndex;
    double depth;
  };
  const std::vector<Ask> asks = {{0, 0.0},      {0, 0.005}, {0, 0.999999}, {0, 4.499999},
                                 {0, 21.5},     {1, 2.499999}, {4, 0.005}, {4, 3.0},
                                 {6, 1.5},      {7, 0.02},  {0, 4.499999}};
  auto strains = [&] {
    std::vector<double> out(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + kBlockPoints);
    out.insert(out.end(), session.REHABSTRY.pointStrainY, session.REHABSTRY.pointStrainY + kBlockPoints);
    return out;
  };
  auto ask = [&](const Ask& a, std::string& error) {
    const Case& c = cases[a.caseIndex];
    std::fill(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + kBlockPoints, -7.0);
    std::fill(session.REHABSTRY.pointStrainY, session.REHABSTRY.pointStrainY + kBlockPoints, -7.0);
    try {
      RunPoint(session, c.structure, a.depth, c.points, c.tires);
    } catch (const platform::RunError& e) {
      error = e.what();
    }
    return strains();
  };
  std::vector<std::vector<double>> reference;
  std::vector<std::string> referenceErrors(asks.size());
  session.options = kStraightforwardSolver;
  for (std::size_t k = 0; k < asks.size(); ++k) reference.push_back(ask(asks[k], referenceErrors[k]));

  for (int threads : {1, 3, 0}) {
    SCOPED_TRACE(std::to_string(threads) + " threads (0: every core)");
    session.caches.Clear();
    session.singleDepth.reset();  // no recent solution from the previous thread count
    session.options = SolverOptions{};
    session.options.threads = threads;
    std::vector<SingleDepthSolve> batch;
    for (const Ask& a : asks) {
      const Case& c = cases[a.caseIndex];
      SingleDepthSolve& solve = batch.emplace_back();
      solve.thickness = c.structure.thickness;
      solve.poisson = c.structure.poisson;
      solve.modulus = c.structure.modulus;
      solve.interfaceBond = c.structure.bond;
      solve.depth = a.depth;
      solve.nPoints = static_cast<int>(c.points.x.size());
      solve.pointX = c.points.x.data();
      solve.pointY = c.points.y.data();
      solve.nLoads = static_cast<int>(c.tires.x.size());
      solve.radius = c.tires.radius;
      solve.area = c.tires.Area();
      solve.pressure = c.tires.pressure;
      solve.load = c.tires.Load();
      solve.loadX = c.tires.x.data();
      solve.loadY = c.tires.y.data();
    }
    SolveSingleDepthsAhead(session, batch);
    for (std::size_t k = 0; k < asks.size(); ++k) {
      std::string error;
      const std::vector<double> got = ask(asks[k], error);
      EXPECT_EQ(error, referenceErrors[k]) << "ask " << k;
      EXPECT_EQ(std::memcmp(got.data(), reference[k].data(), got.size() * sizeof(double)), 0)
          << "ask " << k;
    }
  }
}

}  // namespace
}  // namespace velmo
