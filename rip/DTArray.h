// The growable array of the text geometry and the scan converter, and the
// allocation routine behind it.
//
// A DTArray holds trivially copyable elements and moves them byte for byte.
// Its flag word keeps the growth step (bits 0-26), fixed storage (bit 27: the
// block is the caller's and is never reallocated), zero-fill (bit 28: slots
// that come into existence are cleared), ownership (bit 29: destroy frees the
// block) and the automatic step (bit 31: the step is about a fifth of the
// count, never more than 128 KB of elements). Every operation that needs
// memory answers false when it cannot have it and leaves count, capacity and
// contents as they were. Element access does not check bounds.
//
// Memory comes from the foundation's allocator, which is main-thread only:
// no array may grow inside an OpenMP region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A block of `bytes` bytes aligned to 16, or null. When the allocator fails,
// spare memory is released (release_spare_memory) and, when that freed
// anything, the allocation is tried once more.
void* dt_alloc(size_t bytes);
// Releases a block of dt_alloc; null is ignored.
void dt_free(void* block);

inline constexpr uint32_t kDTArrayStepMask = 0x07FFFFFFu;
inline constexpr uint32_t kDTArrayFixed = 1u << 27;
inline constexpr uint32_t kDTArrayZeroFill = 1u << 28;
inline constexpr uint32_t kDTArrayOwns = 1u << 29;
inline constexpr uint32_t kDTArrayAutoStep = 1u << 31;
// The automatic step never grows an array by more than this many bytes.
inline constexpr uint32_t kDTArrayLargestStepBytes = 0x20000;

// sizeof(T) is the element's size, also when the elements are pointers (the
// children of an outline tree).
// NOLINTBEGIN(bugprone-sizeof-expression)
template <class T>
class DTArray {
  static_assert(std::is_trivially_copyable_v<T>, "DTArray moves elements byte for byte");

 public:
  DTArray() {
    init(0, 0, 1, true);
    set_automatic_step();
  }
  ~DTArray() { destroy(); }
  DTArray(const DTArray&) = delete;
  DTArray& operator=(const DTArray&) = delete;

  // Fails when count > capacity (the array then no longer owns storage).
  bool init(uint32_t count, uint32_t capacity, uint32_t step, bool zero_fill) {
    flags_ &= ~(kDTArrayFixed | kDTArrayAutoStep | kDTArrayStepMask | kDTArrayZeroFill);
    flags_ |= kDTArrayOwns | (step & kDTArrayStepMask) | (zero_fill ? kDTArrayZeroFill : 0u);
    if (count > capacity || !set_capacity(capacity) || !set_count(count)) {
      flags_ &= ~kDTArrayOwns;
      return false;
    }
    return true;
  }

  // Holds the elements in the caller's block of `capacity` elements, which
  // outlives the array; the capacity can then never change.
  void init_fixed(T* storage, uint32_t capacity, bool zero_fill) {
    destroy();
    data_ = storage;
    capacity_ = capacity;
    count_ = 0;
    flags_ = kDTArrayFixed | kDTArrayOwns | (zero_fill ? kDTArrayZeroFill : 0u);
  }

  void set_automatic_step() {
    flags_ = (flags_ & 0xF8000000u) | kDTArrayAutoStep |
             (kDTArrayLargestStepBytes / uint32_t(sizeof(T)));
  }

  // The elements the array grows by when it is full at its present count.
  uint32_t growth_step() const {
    const uint32_t step = flags_ & kDTArrayStepMask;
    if ((flags_ & kDTArrayAutoStep) == 0) return step;
    const uint32_t fifth = uint32_t(float(count_) * 0.2f) + 1;
    return fifth < step ? fifth : step;
  }

  bool set_capacity(uint32_t n) {
    if (n == capacity_) return true;
    if ((flags_ & kDTArrayFixed) != 0) return false;
    T* fresh = nullptr;
    if (n > 0) {
      if (size_t(n) > SIZE_MAX / sizeof(T)) return false;
      fresh = static_cast<T*>(dt_alloc(size_t(n) * sizeof(T)));
      if (fresh == nullptr) return false;
      const uint32_t keep = n < capacity_ ? n : capacity_;
      if (keep > 0) std::memcpy(static_cast<void*>(fresh), data_, size_t(keep) * sizeof(T));
      if ((flags_ & kDTArrayZeroFill) != 0 && n > capacity_)
        std::memset(static_cast<void*>(fresh + capacity_), 0, size_t(n - capacity_) * sizeof(T));
    }
    if (n < count_) count_ = n;
    dt_free(data_);
    data_ = fresh;
    capacity_ = n;
    return true;
  }

  bool set_count(uint32_t n) {
    if (n > capacity_ && !set_capacity(n)) return false;
    count_ = n;
    return true;
  }

  bool append(const T& element) {
    if (count_ == capacity_) {
      const uint32_t step = growth_step();
      if (step == 0 || capacity_ > UINT32_MAX - step || !set_capacity(capacity_ + step))
        return false;
    }
    std::memcpy(static_cast<void*>(data_ + count_), &element, sizeof(T));
    ++count_;
    return true;
  }

  bool insert(uint32_t index, const T& element) {
    if (index > count_) {
      if (index == UINT32_MAX || !set_count(index + 1)) return false;
    } else {
      const uint32_t old_count = count_;
      if (!reserve(1)) return false;
      std::memmove(static_cast<void*>(data_ + index + 1), data_ + index,
                   size_t(old_count - index) * sizeof(T));
      if ((flags_ & kDTArrayZeroFill) != 0)
        std::memset(static_cast<void*>(data_ + index), 0, sizeof(T));
    }
    std::memcpy(static_cast<void*>(data_ + index), &element, sizeof(T));
    return true;
  }

  void remove(uint32_t index, uint32_t n) {
    if (n == 0 || index >= count_) return;
    if (n > count_ - index) n = count_ - index;
    const uint32_t tail = count_ - index - n;
    std::memmove(static_cast<void*>(data_ + index), data_ + index + n, size_t(tail) * sizeof(T));
    if ((flags_ & kDTArrayZeroFill) != 0)
      std::memset(static_cast<void*>(data_ + count_ - n), 0, size_t(n) * sizeof(T));
    count_ -= n;
  }

  bool copy_from(const DTArray& source) {
    if (&source == this) return true;
    flags_ = (flags_ & ~kDTArrayAutoStep) | (source.flags_ & kDTArrayAutoStep);
    if (!set_count(source.count_)) return false;
    if (count_ > 0)
      std::memcpy(static_cast<void*>(data_), source.data_, size_t(count_) * sizeof(T));
    return true;
  }

  void destroy() {
    if ((flags_ & kDTArrayOwns) == 0) return;
    if ((flags_ & kDTArrayFixed) != 0) {
      count_ = 0;
    } else {
      set_capacity(0);
    }
    flags_ &= ~kDTArrayOwns;
  }

  T& operator[](uint32_t i) { return data_[i]; }
  const T& operator[](uint32_t i) const { return data_[i]; }
  T& last() { return data_[count_ - 1]; }
  const T& last() const { return data_[count_ - 1]; }
  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t flags() const { return flags_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

 private:
  // count += n, the capacity rounded up to a multiple of the growth step.
  bool reserve(uint32_t n) {
    if (n > UINT32_MAX - count_) return false;
    const uint32_t wanted = count_ + n;
    if (wanted > capacity_) {
      const uint32_t step = growth_step();
      if (step == 0) return false;
      const uint64_t rounded = (uint64_t(wanted) + step - 1) / step * step;
      if (rounded > UINT32_MAX || !set_capacity(uint32_t(rounded))) return false;
    }
    count_ = wanted;
    return true;
  }

  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t flags_ = 0;
  T* data_ = nullptr;
};
// NOLINTEND(bugprone-sizeof-expression)
