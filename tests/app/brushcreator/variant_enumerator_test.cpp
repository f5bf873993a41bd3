#include "app/brushcreator/VariantEnumerator.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string_view>

#include "app/brushes/VariantFields.h"

namespace variant_enumerator_test {
namespace {

using Quarn::Brushwerk::BrushCreator::enumerator_values_differ;
using Quarn::Brushwerk::BrushCreator::EnumeratorCValue;
using Quarn::Brushwerk::BrushCreator::EnumeratorValue;
using Quarn::Brushwerk::BrushCreator::VariantEnumerator;

template <class T>
T Scaled(T v, float f) {
  EnumeratorCValue<T> x(v);
  x.Scale(f);
  return x.Get();
}

TEST(EnumeratorCValueTest, ArithmeticOfEachType) {
  EXPECT_EQ(Scaled<int16_t>(7, 0.5f), 4);    // 3.5 + 0.5
  EXPECT_EQ(Scaled<int16_t>(-7, 0.5f), -3);  // toward zero
  EXPECT_EQ(Scaled<int32_t>(-26, 0.1f), -2);
  EXPECT_EQ(Scaled<int32_t>(16777217, 1.0f), 16777216);  // through single precision
  EXPECT_EQ(Scaled<uint8_t>(200, 2.0f), 144);            // kept in 8 bits
  EXPECT_FALSE(Scaled<bool>(true, 0.49f));
  EXPECT_TRUE(Scaled<bool>(true, 0.5f));
  EXPECT_EQ(Scaled<float>(3.0f, 0.5f), 1.5f);

  EnumeratorCValue<uint8_t> byte(0);
  byte.Subtract(EnumeratorCValue<uint8_t>(1));
  EXPECT_EQ(byte.Get(), 255);
  byte.Add(EnumeratorCValue<uint8_t>(1));
  EXPECT_EQ(byte.Get(), 0);
  EnumeratorCValue<int16_t> word(32767);
  word.Add(EnumeratorCValue<int16_t>(1));
  EXPECT_EQ(word.Get(), -32768);

  EnumeratorCValue<bool> flag(true);
  flag.Subtract(EnumeratorCValue<bool>(true));  // not-equal
  EXPECT_FALSE(flag.Get());
  flag.Add(EnumeratorCValue<bool>(true));  // or
  EXPECT_TRUE(flag.Get());
  EXPECT_TRUE(EnumeratorCValue<bool>(false).IsLessThan(EnumeratorCValue<bool>(true)));

  const EnumeratorCValue<float> nan(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(enumerator_values_differ(nan, EnumeratorCValue<float>(1.0f)));
  EXPECT_TRUE(enumerator_values_differ(EnumeratorCValue<int32_t>(1), EnumeratorCValue<int32_t>(2)));

  // The interpolation the transposer runs: a + (b - a) x t.
  EnumeratorCValue<int16_t> a(10), b(20);
  std::unique_ptr<EnumeratorValue> d = b.Clone();
  d->Subtract(a);
  d->Scale(0.25f);
  d->Add(a);
  EXPECT_EQ(static_cast<EnumeratorCValue<int16_t>&>(*d).Get(), 13);  // 12.5 half up
}

TEST(VariantEnumeratorTest, EveryParameterReachesItsField) {
  brush_variant v;
  VariantEnumerator e(&v);
  ASSERT_EQ(e.GetCount(), 59);
  for (int32_t i = 0; i < e.GetCount(); ++i) {
    std::unique_ptr<EnumeratorValue> lo, hi;
    ASSERT_TRUE(e.GetRange(i, &lo, &hi)) << VariantEnumerator::AttributeOf(i);
    ASSERT_NE(e.GetValue(i), nullptr) << VariantEnumerator::AttributeOf(i);
    EXPECT_TRUE(lo->IsLessThan(*hi)) << VariantEnumerator::AttributeOf(i);
    // Storing the maximum reads back as the maximum.
    e.SetValue(i, hi.get());
    EXPECT_FALSE(enumerator_values_differ(*e.GetValue(i), *hi))
        << VariantEnumerator::AttributeOf(i);
  }
  for (int32_t i : {2, 14, 15, 28, 52}) EXPECT_TRUE(e.IsDiscrete(i));
  EXPECT_FALSE(e.IsDiscrete(0));
  // Out of range: nothing.
  std::unique_ptr<EnumeratorValue> lo, hi;
  for (int32_t i : {-1, 59}) {
    EXPECT_FALSE(e.GetRange(i, &lo, &hi));
    EXPECT_EQ(e.GetValue(i), nullptr);
    EXPECT_FALSE(e.IsApplicable(i));
  }
  EXPECT_EQ(v.opacity, 1.0f);
  EXPECT_FLOAT_EQ(v.min_angle, 6.283f);
}

TEST(VariantEnumeratorTest, FlagsTouchOnlyTheirBitAndWrongTypesChangeNothing) {
  brush_variant v;
  v.z_drawing_mask = 2 | 8;  // DrawDepth | Subtract
  VariantEnumerator e(&v);
  const EnumeratorCValue<bool> off(false), on(true);
  e.SetValue(14, &off);
  EXPECT_EQ(v.z_drawing_mask, 2);
  e.SetValue(15, &on);
  EXPECT_EQ(v.z_drawing_mask, 2 | 4);
  v.behavior_flags = 0x400000;
  e.SetValue(28, &on);
  EXPECT_EQ(v.behavior_flags, 0x400000u | 32u);

  v.opacity = 0.5f;
  const EnumeratorCValue<int32_t> wrong(1);
  e.SetValue(0, &wrong);
  e.SetValue(0, nullptr);
  EXPECT_EQ(v.opacity, 0.5f);
}

TEST(VariantEnumeratorTest, ApplicabilityFollowsTheRecordAsItStands) {
  brush_variant v;
  VariantEnumerator e(&v);
  v.dab_type = 0;
  v.stroke_type = 3;
  for (int32_t i : {4, 19, 20, 49, 50, 51, 52}) EXPECT_FALSE(e.IsApplicable(i)) << i;
  v.stroke_type = 0;
  for (int32_t i : {4, 19, 20, 49, 50, 51, 52}) EXPECT_TRUE(e.IsApplicable(i)) << i;
  // Parameter 52 decides whether 49 to 51 apply.
  const EnumeratorCValue<int16_t> gradient(2);
  e.SetValue(52, &gradient);
  EXPECT_FALSE(e.IsApplicable(49));

  struct Case {
    int32_t dab;
    int16_t source, pen;
    bool grain;
  };
  const Case grain_cases[] = {
      {13, 5, 4, true},  {13, 5, 2, false}, {13, 0, 4, false}, {0, 0, 40, true},
      {4, 0, 36, false}, {24, 0, 4, false}, {26, 0, 2, true},  {5, 0, 4, false},
  };
  for (const Case& c : grain_cases) {
    v.dab_type = c.dab;
    v.brush_source = c.source;
    v.pen_type = c.pen;
    EXPECT_EQ(e.IsApplicable(1), c.grain) << c.dab << " " << c.pen;
  }
  v.z_drawing_mask = 0;
  EXPECT_FALSE(e.IsApplicable(16));
  v.z_drawing_mask = 2;
  EXPECT_TRUE(e.IsApplicable(16));
  v.dab_type = 20;
  EXPECT_TRUE(e.IsApplicable(40));  // water colour
  EXPECT_FALSE(e.IsApplicable(2));  // no profile
}

}  // namespace
}  // namespace variant_enumerator_test
