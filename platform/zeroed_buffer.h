// An owned array of plain values that starts out all zero.
//
// The storage comes from calloc, so a large buffer (glibc maps one of 128 KB
// or more on its own) or one cut from fresh heap is not written at all: the
// kernel's zero pages stand in until a page is first written. A start-up
// that makes such buffers for later use then pays no page fault for them.
// A std::vector filled with zeros would write, and so fault in, every page.
//
// Only types whose all-zero bytes are a valid value fit (integers, floats,
// plain structs of them); the element count is fixed until the next assign.
// Not thread-safe: made and replaced by one thread, read by many after.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace bw::platform {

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
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ZeroedBuffer() { std::free(data_); }

  // Replaces the contents with `count` zero elements; false, and empty, when
  // memory is short. A count of 0 leaves the buffer empty.
  bool assign_zeroed(size_t count) {
    release();
    if (count == 0) return true;
    data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (data_ == nullptr) return false;
    size_ = count;
    return true;
  }

  void release() {
    std::free(data_);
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
