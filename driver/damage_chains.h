// What is left of one step's damage once its responses are read: chains
// that each advance accumulator entries of their own through a fixed order
// of load bins, run on the solver's workers, then a finish on the calling
// thread. Which thread advances a chain changes no value.
#pragma once

#include <vector>

#include "reports/strain_tables.h"
#include "response/solver_session.h"

namespace velmo {

// The damage of one step and axle type that is left once the responses are
// read: independent chains (each of its own accumulator entries, each in its
// fixed order of load bins), then what is summed from them afterwards.
// Accumulator names a chain's entries: a chain of another set (another axle
// type) with the same name advances the same entries after it; chains with
// different names touch nothing in common.
class DamageChains {
 public:
  virtual ~DamageChains() = default;
  virtual int Count() const = 0;
  virtual long long Accumulator(int chain) const = 0;
  virtual void Advance(int chain) = 0;  // on any thread; never throws
  virtual void Finish() {}              // on the calling thread, after every chain
};

// Accumulator names of the two models' chains.
inline long long RutAccumulator(int sublayer) { return sublayer; }
inline long long FatigueAccumulator(int depth, int location) {
  return (1LL << 32) + static_cast<long long>(depth) * kStrainLocations + location;
}

// The chains of every set in one call of the solver's workers: the chains
// of one accumulator in set order as one job (which thread runs a job
// changes no value), then each set's Finish in turn.
void RunDamageChains(SolverSession& solver, const std::vector<DamageChains*>& sets);

}  // namespace velmo
