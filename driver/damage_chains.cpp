#include "driver/damage_chains.h"

#include <utility>
#include <vector>

#include "response/worker_pool.h"

namespace velmo {

void RunDamageChains(SolverSession& solver, std::initializer_list<DamageChains*> sets) {
  std::vector<std::pair<DamageChains*, int>> chains;  // in call order: the set, the chain in it
  for (DamageChains* set : sets)
    for (int c = 0; c < set->Count(); ++c) chains.emplace_back(set, c);
  solver.workers.Run(static_cast<int>(chains.size()), solver.Threads(),
                     [&](int k, int) { chains[k].first->Advance(chains[k].second); });
  for (DamageChains* set : sets) set->Finish();
}

}  // namespace velmo
