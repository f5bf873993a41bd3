// Per-thread random data: small random rounding terms for parallel painting.
//
// The span renderers blend with channel + ((value + (target - channel) x weight) >> 15),
// using a value from here as the rounding term so that blends dither instead
// of always rounding down. One table of 191 values in 5461 .. 27306 (a sixth to
// five sixths of a unit in 15-bit fixed point) is shared by all threads; each
// OpenMP thread reads it through its own cursor, so no lock is taken.
//
// The table and the cursors are built outside parallel regions (at start-up
// and by Reseed), with a cursor for every thread a team can have
// (platform/os/threads.h), so a team larger than at that time still gives each
// thread its own cursor. A thread without a slot (a team past the bound) is
// not an error: it draws through a shared overflow cursor, so every value
// still comes from the table.
#pragma once

#include "rip/Random.h"

#include <atomic>
#include <cstdint>

struct RIPGlobals;

namespace RIP {

class IRandomData {
 public:
  virtual int32_t NextValue() = 0;
  virtual ~IRandomData() = default;
};

class RRandomData : public IRandomData, public IRandomInitializer {
 public:
  static constexpr int kTableSize = 191;
  static constexpr int32_t kMinValue = 5461;
  static constexpr int32_t kMaxValue = 27306;
  // The answer when the table could not be built: a plain half-unit rounding.
  static constexpr int32_t kFallbackValue = 16384;

  RRandomData();
  ~RRandomData() override;
  RRandomData(const RRandomData&) = delete;
  RRandomData& operator=(const RRandomData&) = delete;

  // The calling thread's next value, 5461 .. 27306.
  int32_t NextValue() override;

  // Places the calling thread's cursor at entry `index` (modulo the table
  // size), for draws whose values must not depend on which thread makes
  // them. A thread without a slot draws through the shared overflow cursor,
  // which is not placed.
  void SeekCursor(uint32_t index);

  // Sets generator A's state to seed and rebuilds the table from it, so the
  // table is a function of the seed alone. Not to be called while another
  // thread draws values.
  virtual void Reseed(int32_t seed);

  bool HasTable() const { return table_ != nullptr; }
  int32_t ThreadCount() const { return thread_count_; }
  // Entry index at which a thread's cursor stands (-1 for a thread without a
  // slot or without a table).
  int CursorIndex(int thread) const;
  int32_t TableValue(int i) const { return table_[i]; }
  // How many entries a run of the table gives from any start.
  static constexpr int kRunLength = 512;
  // The table from entry `i` (0 .. kTableSize - 1) on, going round it, for
  // kRunLength entries: a row's rounding terms, read where they are.
  const int32_t* TableRun(int i) const { return table_ + i; }

 private:
  struct alignas(64) Cursor {
    std::atomic<uint32_t> index{0};
  };

  void FillRandomTable();
  void ReleaseTable();

  int32_t* table_ = nullptr;  // kTableSize entries, then kRunLength more going round
  Cursor* cursors_ = nullptr;
  int32_t thread_count_ = 0;
  std::atomic<uint32_t> overflow_cursor_{0};
};

}  // namespace RIP

// The singleton, created on first use. The second form is the entry the raster
// library and the brush engine call with the globals record; it ignores it.
RIP::RRandomData* GetRandomData();
RIP::RRandomData* GetRandomData(RIPGlobals* globals);

// Deletes the singleton; the next GetRandomData builds a new one.
void ReleaseRandomData();
