// What is left of one step's damage once its responses are read: chains
// that each advance accumulator entries of their own through a fixed order
// of load bins, run on the solver's workers, then a finish on the calling
// thread. Which thread advances a chain changes no value.
#pragma once

#include <initializer_list>

#include "response/solver_session.h"

namespace velmo {

// The damage of one step and axle type that is left once the responses are
// read: independent chains (each of its own accumulator entries, each in its
// fixed order of load bins), then what is summed from them afterwards.
class DamageChains {
 public:
  virtual ~DamageChains() = default;
  virtual int Count() const = 0;
  virtual void Advance(int chain) = 0;  // on any thread; never throws
  virtual void Finish() {}              // on the calling thread, after every chain
};

// The chains of every set in one call of the solver's workers (which thread
// advances a chain changes no value), then each set's Finish in turn.
void RunDamageChains(SolverSession& solver, std::initializer_list<DamageChains*> sets);

}  // namespace velmo
