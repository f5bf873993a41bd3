// The start-up wiring root leaves no seam of a built owner unset.
#include "platform/seams.h"
#include "support/wired_process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Wiring, EveryTableOfAWiredOwnerIsInstalledCompletely) {
  bwtest::WireProcess();
  for (const auto& gap : bw::seams::seam_report()) {
    std::ostringstream members;
    for (const auto& m : gap.unset) members << ' ' << m;
    if (gap.owner_wired) {
      ADD_FAILURE() << gap.table << " (installed by " << gap.owner
                    << ") leaves unset:" << members.str();
    } else {
      // An owner not built yet: listed for the reader of the test log.
      std::printf("waiting for %s: %s:%s\n", gap.owner.c_str(), gap.table.c_str(),
                  members.str().c_str());
    }
  }
}

}  // namespace
