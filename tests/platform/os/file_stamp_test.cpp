#include "platform/os/file_stamp.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>

namespace bp = bw::platform;

namespace {

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Whole seconds at least `ago_ns` before now.
int64_t WholeSecondsAgo(int64_t ago_ns) {
  const int64_t t = NowNs() - ago_ns;
  return t - t % 1'000'000'000;
}

}  // namespace

// Times with a fraction of a second come from a file system whose times move
// with the kernel's tick: they settle in a quarter second. Whole seconds in
// either time may be all the file system keeps, and wait the full bound.
TEST(FileStamp, FractionsOfASecondSettleSoonerThanWholeSeconds) {
  constexpr int64_t kMs = 1'000'000;
  const struct {
    const char* what;
    int64_t modified_ago, changed_ago;  // ns before now; negative: whole seconds that long ago
    int64_t settle_ns;
    bool settled;
  } cases[] = {
      {"fractions, half a second ago", 500 * kMs + 7, 500 * kMs + 7, bp::kStampSettleNs, true},
      {"fractions, a tenth of a second ago", 100 * kMs + 7, 100 * kMs + 7, bp::kStampSettleNs,
       false},
      {"fractions, a change a tenth of a second ago", 900 * kMs + 7, 100 * kMs + 7,
       bp::kStampSettleNs, false},
      {"whole-second modification, half a second ago", -500 * kMs, 500 * kMs + 7,
       bp::kStampSettleNs, false},
      {"whole seconds, a second ago", -1000 * kMs, -1000 * kMs, bp::kStampSettleNs, false},
      {"whole seconds, three seconds ago", -3000 * kMs, -3000 * kMs, bp::kStampSettleNs, true},
      {"fractions, a shorter bound asked", 100 * kMs + 7, 100 * kMs + 7, 50 * kMs, true},
      {"whole seconds, a shorter bound asked", -1000 * kMs, -1000 * kMs, 50 * kMs, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto at = [](int64_t ago) { return ago < 0 ? WholeSecondsAgo(-ago) : NowNs() - ago; };
    bp::FileStamp stamp;
    stamp.modified_ns = at(c.modified_ago);
    stamp.changed_ns = at(c.changed_ago);
    ASSERT_EQ(stamp.modified_ns % 1'000'000'000 != 0, c.modified_ago >= 0);
    EXPECT_EQ(bp::StampSettled(stamp, c.settle_ns), c.settled);
  }
}
