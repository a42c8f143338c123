#include "driver/damage_chains.h"

#include <unordered_map>
#include <vector>

#include "response/worker_pool.h"

namespace velmo {

void RunDamageChains(SolverSession& solver, const std::vector<DamageChains*>& sets) {
  // A job per accumulator, numbered as they first appear, and the chains of
  // each in set order, job by job.
  struct Link {
    DamageChains* set;
    int chain;
  };
  std::unordered_map<long long, int> jobOf;
  std::vector<int> jobOfLink;
  std::vector<Link> links;
  for (DamageChains* set : sets) {
    const int count = set->Count();
    for (int c = 0; c < count; ++c) {
      const int next = static_cast<int>(jobOf.size());
      jobOfLink.push_back(jobOf.try_emplace(set->Accumulator(c), next).first->second);
      links.push_back({set, c});
    }
  }
  const int jobs = static_cast<int>(jobOf.size());
  std::vector<int> first(jobs + 1, 0);  // job k's chains at byJob[first[k] .. first[k + 1] - 1]
  for (int job : jobOfLink) ++first[job + 1];
  for (int k = 0; k < jobs; ++k) first[k + 1] += first[k];
  std::vector<Link> byJob(links.size());
  std::vector<int> filled(first.begin(), first.end() - 1);
  for (std::size_t e = 0; e < links.size(); ++e) byJob[filled[jobOfLink[e]]++] = links[e];
  solver.workers.Run(jobs, solver.Threads(), [&](int job, int) {
    for (int e = first[job]; e < first[job + 1]; ++e) byJob[e].set->Advance(byJob[e].chain);
  });
  for (DamageChains* set : sets) set->Finish();
}

}  // namespace velmo
