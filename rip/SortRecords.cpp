#include "rip/SortRecords.h"

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kSmallPart = 10;
constexpr int32_t kInlineBuffer = 256;

class RecordSorter {
 public:
  RecordSorter(uint8_t* base, int32_t count, size_t size, RecordOrderFn after)
      : base_(base), count_(count), size_(size), after_(after) {
    if (size_ > size_t(kInlineBuffer)) heap_buffer_ = std::make_unique<uint8_t[]>(size_);
    buffer_ = heap_buffer_ ? heap_buffer_.get() : inline_buffer_;
  }

  void Run() {
    if (count_ > kSmallPart) Partition();
    InsertionPass();
  }

 private:
  uint8_t* At(int64_t index) const { return base_ + size_t(index) * size_; }
  bool After(int64_t a, int64_t b) const { return after_(At(a), At(b)); }

  void Swap(int64_t a, int64_t b) {
    if (a == b) return;
    std::memcpy(buffer_, At(a), size_);
    std::memcpy(At(a), At(b), size_);
    std::memcpy(At(b), buffer_, size_);
  }

  // Quicksort with an explicit stack, leaving parts of ten records or fewer
  // for the insertion pass. The larger part is pushed, so the stack stays
  // below log2(count / 10) entries.
  void Partition() {
    struct Part {
      int64_t lo, hi;
    };
    Part stack[64];
    int depth = 0;
    int64_t lo = 0, hi = count_ - 1;
    for (;;) {
      const int64_t mid = lo + (hi - lo) / 2;
      Swap(lo + 1, mid);
      // Order lo, lo + 1 and hi; the middle one becomes the pivot.
      if (After(lo, hi)) Swap(lo, hi);
      if (After(lo, lo + 1)) Swap(lo, lo + 1);
      if (After(lo + 1, hi)) Swap(lo + 1, hi);
      const int64_t pivot = lo + 1;
      int64_t i = pivot, j = hi;
      for (;;) {
        // The bounds only matter for an inconsistent ordering function; a
        // consistent one stops at the ordered ends.
        do ++i;
        while (i < hi && After(pivot, i));
        do --j;
        while (j > lo && After(j, pivot));
        if (i >= j) break;
        Swap(i, j);
      }
      Swap(pivot, j);
      const int64_t left_count = j - lo;       // [lo, j - 1]
      const int64_t right_count = hi - i + 1;  // [i, hi]
      const bool left_big = left_count > kSmallPart;
      const bool right_big = right_count > kSmallPart;
      if (left_big && right_big) {
        if (left_count > right_count) {
          stack[depth++] = {lo, j - 1};
          lo = i;
        } else {
          stack[depth++] = {i, hi};
          hi = j - 1;
        }
      } else if (left_big) {
        hi = j - 1;
      } else if (right_big) {
        lo = i;
      } else {
        if (depth == 0) return;
        --depth;
        lo = stack[depth].lo;
        hi = stack[depth].hi;
      }
    }
  }

  // From the second-to-last record down to the first: move each record past
  // the records after it that it must follow.
  void InsertionPass() {
    for (int64_t k = int64_t(count_) - 2; k >= 0; --k) {
      int64_t m = 0;
      while (k + 1 + m < count_ && after_(At(k), At(k + 1 + m))) ++m;
      if (m == 0) continue;
      std::memcpy(buffer_, At(k), size_);
      std::memmove(At(k), At(k + 1), size_t(m) * size_);
      std::memcpy(At(k + m), buffer_, size_);
    }
  }

  uint8_t* base_;
  int64_t count_;
  size_t size_;
  RecordOrderFn after_;
  uint8_t inline_buffer_[kInlineBuffer];
  std::unique_ptr<uint8_t[]> heap_buffer_;
  uint8_t* buffer_;
};

}  // namespace

void sort_records(void* base, int32_t count, int32_t size, RecordOrderFn after) {
  if (count < 2 || size <= 0) return;
  RecordSorter(static_cast<uint8_t*>(base), count, size_t(size), after).Run();
}
