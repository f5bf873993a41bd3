#include "rip/RandomData.h"

#include <omp.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/os/threads.h"

namespace RIP {

namespace {
// Generator A maps state 0 to 2147483647, which then steps to itself: a draw
// loop that rejects large values would never end there.
constexpr int32_t kStuckState = 0x7FFFFFFF;
}  // namespace

RRandomData::RRandomData() {
  FillRandomTable();
}

RRandomData::~RRandomData() {
  ReleaseTable();
}

void RRandomData::ReleaseTable() {
  delete[] table_;
  delete[] cursors_;
  table_ = nullptr;
  cursors_ = nullptr;
  thread_count_ = 0;
}

void RRandomData::FillRandomTable() {
  // Cursors for every thread a team can have; the default team's threads
  // start spread over the table, the threads past it where the spread would
  // put them after wrapping.
  const int32_t threads = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  table_ = new (std::nothrow) int32_t[kTableSize + kRunLength];
  cursors_ = new (std::nothrow) Cursor[static_cast<size_t>(bw::platform::kMaxTeamThreads)];
  if (table_ == nullptr || cursors_ == nullptr) {
    ReleaseTable();
    return;
  }
  thread_count_ = threads;
  const int32_t step = kTableSize / threads;  // 0 with more threads than entries
  for (int32_t t = 0; t < bw::platform::kMaxTeamThreads; ++t)
    cursors_[t].index.store(static_cast<uint32_t>((t * step) % kTableSize),
                            std::memory_order_relaxed);
  overflow_cursor_.store(0, std::memory_order_relaxed);

  for (int i = 0; i < kTableSize; ++i) {
    int32_t r;
    do {
      r = random16() & 0x7FFF;
      if (random_state_a.state == kStuckState) random_state_a.state = kRandomFallbackSeed;
    } while (r > 21845);
    table_[i] = r + kMinValue;
  }
  for (int i = kTableSize; i < kTableSize + kRunLength; ++i) table_[i] = table_[i % kTableSize];
}

int32_t RRandomData::NextValue() {
  if (table_ == nullptr) return kFallbackValue;
  const int t = bw::platform::team_slot();
  if (t < 0) {
    const uint32_t i = overflow_cursor_.fetch_add(1, std::memory_order_relaxed);
    return table_[i % kTableSize];
  }
  std::atomic<uint32_t>& cursor = cursors_[t].index;
  // Only this thread moves its cursor: a relaxed load and store suffice, and
  // the index is kept below the table size whatever happens.
  const uint32_t i = cursor.load(std::memory_order_relaxed) % kTableSize;
  cursor.store(i + 1 == kTableSize ? 0 : i + 1, std::memory_order_relaxed);
  return table_[i];
}

void RRandomData::SeekCursor(uint32_t index) {
  const int t = bw::platform::team_slot();
  if (table_ != nullptr && t >= 0)
    cursors_[t].index.store(index % kTableSize, std::memory_order_relaxed);
}

void RRandomData::Reseed(int32_t seed) {
  random_state_a.state = seed;
  // Mark the generator seeded: otherwise its first draw would replace the
  // given seed by the tick count and the table would not follow the seed.
  random_state_a.seeded = 1;
  ReleaseTable();
  FillRandomTable();
}

int RRandomData::CursorIndex(int thread) const {
  if (table_ == nullptr || thread < 0 || thread >= bw::platform::kMaxTeamThreads) return -1;
  return static_cast<int>(cursors_[thread].index.load(std::memory_order_relaxed) % kTableSize);
}

}  // namespace RIP

namespace {
std::atomic<RIP::RRandomData*> g_random_data{nullptr};
std::mutex g_random_data_mutex;
}  // namespace

RIP::RRandomData* GetRandomData() {
  RIP::RRandomData* p = g_random_data.load(std::memory_order_acquire);
  if (p != nullptr) return p;
  std::lock_guard<std::mutex> lock(g_random_data_mutex);
  p = g_random_data.load(std::memory_order_relaxed);
  if (p == nullptr) {
    p = new RIP::RRandomData();
    g_random_data.store(p, std::memory_order_release);
  }
  return p;
}

RIP::RRandomData* GetRandomData(RIPGlobals* /*globals*/) {
  return GetRandomData();
}

void ReleaseRandomData() {
  std::lock_guard<std::mutex> lock(g_random_data_mutex);
  delete g_random_data.exchange(nullptr, std::memory_order_acq_rel);
}
