// The brush parameters the randomizer and the transposer change without
// knowing what each one is: 59 numbered parameters of the brush-variant
// record, each with its value type, range, whether it is a choice rather
// than a quantity, and a rule saying whether it applies to the variant as
// it stands; and small boxed values to do the arithmetic on.
//
// Value arithmetic by type (the operand of Add, Subtract and IsLessThan is
// always a value of the same parameter, so of the same type):
//   float    single-precision sum, difference and product, ordered compare;
//   int32_t  wrapping sum and difference; Scale converts to single
//            precision, multiplies in single precision, widens, adds 0.5
//            and truncates toward zero (so -2.6 becomes -2, and values above
//            2^24 lose precision);
//   int16_t, uint8_t  as int32_t, the results kept in 16 or 8 bits;
//   bool     Add is or, Subtract is not-equal, Scale is 1 when
//            trunc(v x f + 0.5) is not 0, false < true.
// Interpolation is a + (b - a) x t in the type's arithmetic:
// d = b.Clone(); d.Subtract(a); d.Scale(t); d.Add(a).
//
// A VariantEnumerator is a temporary view of a record it does not own. The
// rules read the record at the moment of the query. An index outside 0 to
// 58 names no parameter: not applicable, no values. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "BrushEngine/host/BrushVariant.h"

namespace Quarn::Brushwerk::BrushCreator {

class EnumeratorValue {
 public:
  virtual ~EnumeratorValue() = default;
  virtual std::unique_ptr<EnumeratorValue> Clone() const = 0;
  virtual void Add(const EnumeratorValue& other) = 0;
  virtual void Subtract(const EnumeratorValue& other) = 0;
  virtual void Scale(float factor) = 0;
  virtual bool IsLessThan(const EnumeratorValue& other) const = 0;
};

// One value of T: float, int32_t (the record's 32-bit "long"), int16_t,
// uint8_t or bool.
template <class T>
class EnumeratorCValue final : public EnumeratorValue {
 public:
  explicit EnumeratorCValue(T value = T()) : value_(value) {}
  T Get() const { return value_; }
  void Set(T value) { value_ = value; }

  std::unique_ptr<EnumeratorValue> Clone() const override {
    return std::make_unique<EnumeratorCValue>(value_);
  }
  void Add(const EnumeratorValue& other) override;
  void Subtract(const EnumeratorValue& other) override;
  void Scale(float factor) override;
  bool IsLessThan(const EnumeratorValue& other) const override;

 private:
  T value_;
};

// Float and bool have arithmetic of their own; the integers share one.
template <>
void EnumeratorCValue<float>::Add(const EnumeratorValue& other);
template <>
void EnumeratorCValue<float>::Subtract(const EnumeratorValue& other);
template <>
void EnumeratorCValue<float>::Scale(float factor);
template <>
void EnumeratorCValue<bool>::Add(const EnumeratorValue& other);
template <>
void EnumeratorCValue<bool>::Subtract(const EnumeratorValue& other);
template <>
void EnumeratorCValue<bool>::Scale(float factor);

extern template class EnumeratorCValue<float>;
extern template class EnumeratorCValue<int32_t>;
extern template class EnumeratorCValue<int16_t>;
extern template class EnumeratorCValue<uint8_t>;
extern template class EnumeratorCValue<bool>;

// x differs from y: either is less than the other.
bool enumerator_values_differ(const EnumeratorValue& x, const EnumeratorValue& y);

class VariantEnumerator {
 public:
  static constexpr int32_t kCount = 59;

  explicit VariantEnumerator(brush_variant* variant) : variant_(variant) {}

  int32_t GetCount() const { return kCount; }
  bool IsApplicable(int32_t index) const;
  // 2, 14, 15, 28 and 52.
  bool IsDiscrete(int32_t index) const;
  // Two new values of the parameter's type; false (both left null) for an
  // index that names no parameter.
  bool GetRange(int32_t index, std::unique_ptr<EnumeratorValue>* minimum,
                std::unique_ptr<EnumeratorValue>* maximum) const;
  // The field's content (a flag parameter: 1 when its bit is set); null for
  // an index that names no parameter.
  std::unique_ptr<EnumeratorValue> GetValue(int32_t index) const;
  // Stores the value when its type is exactly the parameter's (a flag
  // parameter sets or clears only its bit); any other value, or none,
  // changes nothing.
  void SetValue(int32_t index, const EnumeratorValue* value);

  // The parameter's attribute in the variant file ("opacity"); null out of
  // range.
  static const char* AttributeOf(int32_t index);

 private:
  brush_variant* variant_;
};

}  // namespace Quarn::Brushwerk::BrushCreator
