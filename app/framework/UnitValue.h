// Lengths of the user interface: a value part and an optional minimum part,
// each owned by the length. A length resolves to the larger of its parts, an
// absent part counting as the unset value (below every real length).
//
// Only fixed parts exist so far; the parts that follow the main display and
// the parsing of length texts come with the layout reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "app/databinding/TypedDataSource.h"

namespace Quarn::Brushwerk::Utility {

// The value of a length (or bound) that was not given.
inline constexpr int32_t kUnsetLength = std::numeric_limits<int32_t>::min();

// A fixed part of a length: a number of pixels.
template <typename T>
class UnitValueData {
 public:
  explicit UnitValueData(T value = T{}) : value_(value) {}
  virtual ~UnitValueData() = default;
  virtual T Get() const { return value_; }
  virtual void Set(T value) { value_ = value; }
  virtual void Add(T amount) { value_ = static_cast<T>(value_ + amount); }
  virtual std::unique_ptr<UnitValueData> Clone() const {
    return std::make_unique<UnitValueData>(value_);
  }

 private:
  T value_;
};

template <typename T>
class UnitValue {
 public:
  UnitValue() = default;
  explicit UnitValue(T value) : value_(std::make_unique<UnitValueData<T>>(value)) {}
  UnitValue(const UnitValue& other) { *this = other; }
  virtual ~UnitValue() = default;

  // Replaces both parts with copies of the other length's parts.
  UnitValue& operator=(const UnitValue& other) {
    if (this == &other) return *this;
    minimum_ = other.minimum_ ? other.minimum_->Clone() : nullptr;
    value_ = other.value_ ? other.value_->Clone() : nullptr;
    return *this;
  }

  // Sets the value part (made when missing); the minimum is untouched.
  void Set(T value) {
    if (value_)
      value_->Set(value);
    else
      value_ = std::make_unique<UnitValueData<T>>(value);
  }
  void SetMinimum(T value) {
    if (minimum_)
      minimum_->Set(value);
    else
      minimum_ = std::make_unique<UnitValueData<T>>(value);
  }

  // The length in pixels: the larger of the two parts.
  T Resolve() const {
    const T unset = static_cast<T>(kUnsetLength);
    const T v = value_ ? value_->Get() : unset;
    const T m = minimum_ ? minimum_->Get() : unset;
    return std::max(v, m);
  }
  T GetMinimum() const { return minimum_ ? minimum_->Get() : static_cast<T>(kUnsetLength); }

 private:
  std::unique_ptr<UnitValueData<T>> value_;
  std::unique_ptr<UnitValueData<T>> minimum_;
};

}  // namespace Quarn::Brushwerk::Utility

// A source of lengths sees two lengths as equal when they resolve alike.
namespace Quarn::Brushwerk::DataBinding {
template <typename T>
struct DataSourceValueTraits<Utility::UnitValue<T>> {
  static bool Equal(const Utility::UnitValue<T>& a, const Utility::UnitValue<T>& b) {
    return a.Resolve() == b.Resolve();
  }
};
}  // namespace Quarn::Brushwerk::DataBinding
