#include "foundation/TVXArray.h"

#include "foundation/VXMemMgr.h"

#include <algorithm>

namespace {

constexpr uint32_t kElementBytes = sizeof(TVXArray::Element);
// Storage is 8-byte aligned (NewAlignedPtr with k = 2): pool blocks alone are
// only 4-byte aligned.
constexpr uint32_t kAlignmentShift = 2;
constexpr uint32_t kMaxElements = (UINT32_MAX - 64) / kElementBytes;

}  // namespace

TVXArray::TVXArray() {
  Init(0, 0, 1, true);
  SetProportionalGrowth();
}

TVXArray::~TVXArray() {
  Clear();
  flags_ &= ~kValidBit;
}

bool TVXArray::Init(uint32_t size, uint32_t capacity, uint32_t growth, bool zeroFill) {
  // Storage a valid array still holds is given back before starting over.
  if (data_ != nullptr) VXMemMgr::DisposeAlignedPtr(data_);
  size_ = 0;
  capacity_ = 0;
  flags_ = 0;
  data_ = nullptr;
  if (size > capacity) return false;
  flags_ = kValidBit | (growth & kGrowthMask) | (zeroFill ? kZeroFillBit : 0u);
  if (!SetCapacity(capacity)) return false;
  if (!SetSize(size)) {
    flags_ &= ~kValidBit;
    return false;
  }
  return true;
}

void TVXArray::SetProportionalGrowth() {
  flags_ = (flags_ & ~kGrowthMask) | kProportionalBit | kProportionalGrowthCap;
}

bool TVXArray::SetCapacity(uint32_t n) {
  if (n == capacity_) return true;
  if (IsFixed()) return false;
  Element* block = nullptr;
  if (n > 0) {
    if (n > kMaxElements) return false;
    block = static_cast<Element*>(VXMemMgr::NewAlignedPtr(n * kElementBytes, kAlignmentShift));
    if (block == nullptr) return false;
    uint32_t kept = std::min(capacity_, n);
    if (kept != 0) CopyBytes(block, data_, kept * kElementBytes);
    if (IsZeroFill() && n > capacity_) {
      FillBytes(0, block + capacity_, (n - capacity_) * kElementBytes);
    }
  }
  if (n < size_) size_ = n;
  if (data_ != nullptr) VXMemMgr::DisposeAlignedPtr(data_);
  data_ = block;
  capacity_ = n;
  return true;
}

bool TVXArray::SetSize(uint32_t n) {
  if (n > capacity_ && !SetCapacity(n)) return false;
  size_ = n;
  return true;
}

void TVXArray::SetAt(uint32_t index, Element value) {
  data_[index] = value;
}

bool TVXArray::Append(Element value) {
  if (size_ == capacity_ && !SetCapacity(capacity_ + GrowthAmount())) return false;
  if (!SetSize(size_ + 1)) return false;
  SetAt(size_ - 1, value);
  return true;
}

uint32_t TVXArray::GrowthAmount() const {
  uint32_t growth = flags_ & kGrowthMask;
  if (!IsGrowthProportional()) return growth;
  return std::min(growth, size_ / 5 + 1);  // a fifth of the size, rounded down, plus one
}

void TVXArray::Clear() {
  if (!IsValid()) return;
  if (IsFixed()) {
    size_ = 0;
  } else {
    SetCapacity(0);
  }
}

TVXArray::Element TVXArrayIterator::First() {
  index_ = 0;
  current_ = array_.Data();
  return current_ != nullptr ? *current_ : 0;
}

TVXArray::Element TVXArrayIterator::Next() {
  ++index_;
  if (index_ < array_.Size()) {
    current_ = array_.Data() + index_;
    return *current_;
  }
  return 0;
}
