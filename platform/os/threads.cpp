#include "platform/os/threads.h"

#include <omp.h>

namespace bw::platform {

int team_slot() {
  // Nesting is off, so regions inside a region run with one thread and
  // report thread number 0: the slot is the thread's place in the one team
  // of more than one thread around it.
  const int level = omp_get_level();
  if (level <= 1) {  // the common case, read per value by the random rounding
    const int t = omp_get_thread_num();
    return t < kMaxTeamThreads ? t : -1;
  }
  if (omp_get_active_level() > 1) return -1;
  int t = 0;
  for (int l = 1; l <= level; ++l)
    if (omp_get_team_size(l) > 1) t = omp_get_ancestor_thread_num(l);
  return t < kMaxTeamThreads ? t : -1;
}

void bound_team_size() {
  if (omp_get_max_threads() > kMaxTeamThreads) omp_set_num_threads(kMaxTeamThreads);
}

}  // namespace bw::platform
