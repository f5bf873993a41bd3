#include "app/document/model/RowBuffers.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <new>

#include "platform/os/threads.h"

namespace {

struct RowBlock {
  uint32_t* block = nullptr;
  int32_t capacity = 0;
};

using RowTable = std::array<RowBlock, bw::platform::kMaxTeamThreads>;

RowTable& row_table() {
  static RowTable table;
  return table;
}

RowBlock* own_block() {
  const int slot = bw::platform::team_slot();
  return slot >= 0 ? &row_table()[size_t(slot)] : nullptr;
}

uint32_t* buffer(int k) {
  RowBlock* b = own_block();
  if (b == nullptr || b->block == nullptr) return nullptr;
  return b->block + static_cast<size_t>(k) * static_cast<size_t>(b->capacity);
}

void release(RowBlock& b) {
  delete[] b.block;
  b.block = nullptr;
  b.capacity = 0;
}

// Replaces the block by one of 4 x n pixels (at least one); on failure the
// old block stays.
bool reallocate(RowBlock& b, int32_t n) {
  const int32_t capacity = std::max(n, 1);
  auto* block = new (std::nothrow) uint32_t[static_cast<size_t>(capacity) * 4];
  if (block == nullptr) return false;
  delete[] b.block;
  b.block = block;
  b.capacity = capacity;
  return true;
}

}  // namespace

bool ensure_row_buffers(int32_t n) {
  if (omp_in_parallel()) return false;
  const int team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  RowTable& t = row_table();
  for (size_t i = 0; i < t.size(); ++i) {
    RowBlock& b = t[i];
    const bool wanted = b.block != nullptr || i < size_t(team);
    release(b);
    if (wanted && !reallocate(b, n)) return false;
  }
  return true;
}

uint32_t* row_buffer_a() {
  return buffer(0);
}
uint32_t* row_buffer_b() {
  return buffer(1);
}
uint32_t* row_buffer_c() {
  return buffer(2);
}
uint32_t* row_buffer_d() {
  return buffer(3);
}

int32_t row_buffer_capacity() {
  RowBlock* b = own_block();
  return b != nullptr && b->block != nullptr ? b->capacity : 0;
}

void free_row_buffers() {
  for (RowBlock& b : row_table()) release(b);
}

bool ensure_own_row_buffers(int32_t n) {
  RowBlock* b = own_block();
  if (b == nullptr) return false;
  if (b->block != nullptr && b->capacity >= n) return true;
  return reallocate(*b, n);
}
