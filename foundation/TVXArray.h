// The foundation's growable array of machine-word elements (numbers or
// pointers), with explicit size and capacity, a growth policy, optional
// zero-filling of new elements and a small forward iterator.
//
// Storage comes from VXMemMgr, 8-byte aligned. The array does not own what its
// elements point to.
#pragma once

#include <cstdint>

class TVXArray {
 public:
  using Element = uintptr_t;

  static constexpr uint32_t kGrowthMask = 0x07FFFFFF;  // bits 0-26
  static constexpr uint32_t kFixedBit = 1u << 27;
  static constexpr uint32_t kZeroFillBit = 1u << 28;
  static constexpr uint32_t kValidBit = 1u << 29;
  static constexpr uint32_t kProportionalBit = 1u << 31;
  // The most one proportional growth step adds: 128 KB of 32-bit elements.
  static constexpr uint32_t kProportionalGrowthCap = 131072 / 4;

  // Empty, growth 1, zero-fill on, then proportional growth.
  TVXArray();
  TVXArray(const TVXArray&) = delete;
  TVXArray& operator=(const TVXArray&) = delete;
  ~TVXArray();

  bool Init(uint32_t size, uint32_t capacity, uint32_t growth, bool zeroFill);
  void SetProportionalGrowth();

  uint32_t Size() const { return size_; }
  uint32_t Capacity() const { return capacity_; }
  Element* Data() { return data_; }
  const Element* Data() const { return data_; }
  bool IsFixed() const { return (flags_ & kFixedBit) != 0; }
  bool IsZeroFill() const { return (flags_ & kZeroFillBit) != 0; }
  bool IsValid() const { return (flags_ & kValidBit) != 0; }
  bool IsGrowthProportional() const { return (flags_ & kProportionalBit) != 0; }

  bool SetCapacity(uint32_t n);
  bool SetSize(uint32_t n);
  // No bounds check: index < Size() is the caller's duty.
  void SetAt(uint32_t index, Element value);
  bool Append(Element value);
  uint32_t GrowthAmount() const;
  void Clear();

 private:
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint32_t flags_ = 0;
  Element* data_ = nullptr;
};

class TVXArrayIterator {
 public:
  explicit TVXArrayIterator(const TVXArray& array) : array_(array) {}

  TVXArray::Element First();
  TVXArray::Element Next();
  bool HasMore() const { return index_ < array_.Size(); }
  uint32_t Index() const { return index_; }

 private:
  const TVXArray& array_;
  const TVXArray::Element* current_ = nullptr;
  uint32_t index_ = 0;
};
