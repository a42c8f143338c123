// Speed of the thermal cracking model stage: the relaxation-modulus
// conversion, and one year of hourly thermal stresses with the crack walk
// over the sample temperature file.
#include <benchmark/benchmark.h>

#include <string>

#include "master/relaxation.h"
#include "master/thermal_cracking.h"

namespace {

// These twelve values are passed to DTOEX unchanged on every conversion.
const std::array<float, 12> kBlock = {1.5f, 3.0f, 2.0e-7f, 1.0e-7f, 1.2f, 4.0e-7f,
                                      2.4f, 1.5e-6f, 3.6f,  5.0e-6f, 4.8f, 13.0f};

// Each call builds a new error-log record, so no log entries pile up across benchmark iterations.
master::RelaxationModulus Relaxation() {
  master::ErrorLogRecords log;
  return master::DTOEX(6, 0.45f, {-20.0f, -10.0f, 0.0f}, kBlock, log);
}

// This times the relaxation-modulus conversion on its own, with no file input.
void RelaxationConversion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Relaxation());
}
BENCHMARK(RelaxationConversion);

// The temperature file is read once, outside the timed loop. Only the stress pass and the crack
// walk are timed.
void YearOfThermalStressAndCrackGrowth(benchmark::State& state) {
  const master::HourlyTemperatures file =
      master::ReadHourlyTemperatures(std::string(SOURCE_ROOT) + "/examples/master/HOURTEMP.DAT");
  master::RelaxationModulus hours = Relaxation();
  // Each of the first termCount relaxation times is divided by 3600, the number of seconds in an
  // hour.
  for (int i = 0; i < hours.termCount; ++i) hours.relaxationTime[static_cast<std::size_t>(i)] /= 3600.0f;
  const master::CrackLaw law = master::MakeCrackLaw(6.0f, 450.0f, 1.0f, 0.45f, 365);
  for (auto _ : state) {
    master::ThermalStressState stress;
    // The table has file.hours() plus kNightWindowOverrun rows and nodeCount minus 1 columns. It
    // is rebuilt every iteration, so no stresses are left over from the previous year.
    master::StressTable table(file.hours() + master::kNightWindowOverrun, file.nodeCount - 1);
    std::string strain;
    std::string crack;
    master::CrackState crackState;
    master::TSTRESS(file, file.hours(), hours, 2.25e-5f, stress, table, strain);
    // AdvanceCrack reads the table that TSTRESS has just filled, so the two calls must stay in
    // this order. It walks file.hours()/24 days.
    master::AdvanceCrack(table, file.hours() / 24, law, crackState, crack);
    benchmark::DoNotOptimize(crackState.depth);
  }
  // Throughput is counted in simulated hours: each iteration adds file.hours() items.
  state.SetItemsProcessed(state.iterations() * file.hours());
}
BENCHMARK(YearOfThermalStressAndCrackGrowth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
