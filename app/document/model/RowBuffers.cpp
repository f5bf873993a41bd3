#include "app/document/model/RowBuffers.h"

#include <omp.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

struct RowBlock {
  uint32_t* block = nullptr;
  int32_t capacity = 0;
};

std::vector<RowBlock>& row_table() {
  static std::vector<RowBlock> table;
  return table;
}

RowBlock* own_block() {
  std::vector<RowBlock>& t = row_table();
  size_t i = static_cast<size_t>(omp_get_thread_num());
  return i < t.size() ? &t[i] : nullptr;
}

uint32_t* buffer(int k) {
  RowBlock* b = own_block();
  if (b == nullptr || b->block == nullptr) return nullptr;
  return b->block + static_cast<size_t>(k) * static_cast<size_t>(b->capacity);
}

}  // namespace

void init_row_buffer_table() {
  std::vector<RowBlock>& t = row_table();
  if (t.empty()) t.resize(static_cast<size_t>(std::max(omp_get_max_threads(), 1)));
}

bool ensure_row_buffers(int32_t n) {
  if (omp_in_parallel()) return false;
  init_row_buffer_table();
  std::vector<RowBlock>& t = row_table();
  for (RowBlock& b : t) {
    delete[] b.block;
    b.block = nullptr;
    b.capacity = 0;
  }
  const size_t words = static_cast<size_t>(std::max(n, 1)) * 4;
  for (RowBlock& b : t) {
    b.block = new (std::nothrow) uint32_t[words];
    if (b.block == nullptr) return false;
    b.capacity = std::max(n, 1);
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
  std::vector<RowBlock>& t = row_table();
  for (RowBlock& b : t) delete[] b.block;
  t.clear();
  t.shrink_to_fit();
}

bool ensure_own_row_buffers(int32_t n) {
  if (row_table().empty() && !omp_in_parallel()) init_row_buffer_table();
  RowBlock* b = own_block();
  if (b == nullptr) return false;
  if (b->block != nullptr && b->capacity >= n) return true;
  auto* block = new (std::nothrow) uint32_t[static_cast<size_t>(std::max(n, 1)) * 4];
  if (block == nullptr) return false;
  delete[] b->block;
  b->block = block;
  b->capacity = std::max(n, 1);
  return true;
}
