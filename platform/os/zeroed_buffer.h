// An owned array of plain values that starts out all zero.
//
// A buffer of kZeroedMapBytes or more is mapped on its own (anonymous
// pages): the kernel's zero page stands in for every page until it is first
// written, so a start-up that makes such buffers for later use pays no page
// fault for them. calloc does not give that: a block of the heap is cleared
// with memset, which writes (and faults in) every page of it, unless it comes
// from memory the heap has just grown by, and glibc maps a block on its own
// only from a threshold that rises as large blocks are freed. A smaller
// buffer comes from calloc. The sanitizer builds take every buffer from
// calloc, so that their checks of heap reads and writes cover it.
//
// Only types whose all-zero bytes are a valid value fit (integers, floats,
// plain structs of them); the element count is fixed until the next assign.
// A mapped buffer costs a system call to make and one to free: the type is
// meant for buffers made once and kept, not for ones made per stroke.
// Not thread-safe: made and replaced by one thread, read by many after.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace bw::platform {

// Buffers from this many bytes up are mapped pages.
inline constexpr size_t kZeroedMapBytes = size_t{16} * 1024;

// `bytes` zero bytes (null when memory is short or bytes is 0), aligned for
// any standard type; freed only by free_zeroed_bytes with the same size.
void* allocate_zeroed_bytes(size_t bytes);
void free_zeroed_bytes(void* data, size_t bytes);

template <class T>
class ZeroedBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "a zeroed buffer holds plain values");
  static_assert(alignof(T) <= alignof(std::max_align_t), "calloc aligns for no more");

 public:
  ZeroedBuffer() = default;
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
  ZeroedBuffer(ZeroedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ZeroedBuffer() { release(); }

  // Replaces the contents with `count` zero elements; false, and empty, when
  // memory is short. A count of 0 leaves the buffer empty.
  bool assign_zeroed(size_t count) {
    release();
    if (count == 0) return true;
    if (count > size_t(-1) / sizeof(T)) return false;
    data_ = static_cast<T*>(allocate_zeroed_bytes(count * sizeof(T)));
    if (data_ == nullptr) return false;
    size_ = count;
    return true;
  }

  void release() {
    free_zeroed_bytes(data_, size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace bw::platform
