#include "foundation/NumberText.h"
#include "foundation/TVXArray.h"
#include "foundation/TVXString.h"

#include "platform/os/locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const TVXString& s) {
  return std::string(s.Buffer(), s.ByteLength());
}

// Runs a test with the given user decimal point.
class DecimalPoint {
 public:
  explicit DecimalPoint(char c) {
    bw::platform::override_user_decimal_point_for_tests(c);
    reset_number_text_for_tests();
  }
  ~DecimalPoint() {
    bw::platform::override_user_decimal_point_for_tests(0);
    reset_number_text_for_tests();
  }
};

TEST(NumberText, IntegersAndCodes) {
  TVXString31 s;
  s.SetInteger(-2147483647 - 1);
  EXPECT_EQ(Str(s), "-2147483648");
  s.SetInteger(0);
  EXPECT_EQ(Str(s), "0");
  s.SetNumberOrCode(0x54455854, false);
  EXPECT_EQ(Str(s), "TEXT");
  s.SetNumberOrCode(1000, false);
  EXPECT_EQ(Str(s), "1000");
  s.SetNumberOrCode(1000, true);
  EXPECT_EQ(s.ByteLength(), 4u);
  EXPECT_EQ(std::string(s.Buffer(), 4), std::string("\0\0\x03\xE8", 4));
  s.SetNumberOrCode(0x41420000, false);  // bytes before the first 0
  EXPECT_EQ(Str(s), "AB");
  EXPECT_EQ(TVXString15("TEXT").ToFourCharCode(), 0x54455854u);
  EXPECT_EQ(TVXString15("ab").ToFourCharCode(), 0x61620000u);

  struct Case {
    const char* text;
    int32_t value;
  } longs[] = {{"1,234,567", 1234567},     {"  -42x", -42}, {"+7", 7}, {"abc", 0},
               {"99999999999", INT32_MAX}, {"007", 7}};
  for (const Case& c : longs) EXPECT_EQ(TVXString31(c.text).ToLong(), c.value) << c.text;
}

TEST(NumberText, SetFloatRoundsAndDropsTheSignOfZero) {
  DecimalPoint point('.');
  struct Case {
    float v;
    uint8_t digits;
    const char* text;
  } cases[] = {{1.29f, 2, "1.29"}, {-0.004f, 2, "0.00"},    {-2.5f, 0, "-3"},
               {-0.3f, 0, "0"},    {0.05f, 1, "0.1"},       {12.0f, 3, "12.000"},
               {-1.5f, 1, "-1.5"}, {3.14159f, 4, "3.1416"}, {0.001f, 2, "0.00"},
               {2.999f, 2, "3.00"}};
  for (const Case& c : cases) {
    TVXString31 s;
    s.SetFloat(c.v, c.digits);
    EXPECT_EQ(Str(s), c.text) << c.v << " / " << int(c.digits);
  }
}

TEST(NumberText, ReadingFloats) {
  DecimalPoint point('.');
  EXPECT_FLOAT_EQ(TVXString31("-12,345.678").ToFloat(), -12345.678f);
  EXPECT_FLOAT_EQ(TVXString31("+").ToFloat(), 0.0f);
  EXPECT_FLOAT_EQ(TVXString31("").ToFloat(), 0.0f);
  EXPECT_FLOAT_EQ(TVXString31("+2.5").ToFloat(), 2.5f);
  EXPECT_FLOAT_EQ(TVXString31("7.").ToFloat(), 7.0f);
  EXPECT_FLOAT_EQ(TVXString31("3x").ToFloat(), 3.0f);
  EXPECT_DOUBLE_EQ(TVXString31("2.75").ToDouble(), 2.75);
  EXPECT_DOUBLE_EQ(TVXString31("nothing").ToDouble(), 0.0);
}

TEST(NumberText, UserDecimalPointIsUsedOnBothSides) {
  DecimalPoint comma(',');
  TVXString31 s;
  s.SetDouble(3.14159);
  EXPECT_EQ(Str(s), "3,14");
  EXPECT_DOUBLE_EQ(s.ToDouble(), 3.14);
  s.SetFloat(-1.25f, 2);
  EXPECT_EQ(Str(s), "-1,25");
  EXPECT_FLOAT_EQ(TVXString31("12,5").ToFloat(), 12.5f);  // ',' is the point, not skipped
  EXPECT_TRUE(TVXString31("-1,5").IsNumeric());
  EXPECT_FALSE(TVXString31("1.5").IsNumeric());
}

TEST(NumberText, NumericIncrementAndTrim) {
  DecimalPoint point('.');
  EXPECT_TRUE(TVXString31("").IsNumeric());
  EXPECT_FALSE(TVXString31("12a").IsNumeric());
  EXPECT_TRUE(TVXString31("+1.5").IsNumeric());

  struct Case {
    const char* in;
    const char* out;
  } increments[] = {
      {"199", "200"}, {"999", "1000"}, {"a9", "1a0"}, {"doc 007", "doc 008"}, {"abc", "1abc"}};
  for (const Case& c : increments) {
    TVXString31 s(c.in);
    s.IncrementNumber();
    EXPECT_EQ(Str(s), c.out) << c.in;
  }
  TVXString15 full("999999999999999");
  full.IncrementNumber();
  EXPECT_EQ(Str(full), "100000000000000");  // cut at the capacity

  Case trims[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"},
                  {"3,10", "3,1"},  {"0.0", "0"},   {"1.05", "1.05"}};
  for (const Case& c : trims) {
    TVXString31 s(c.in);
    s.TrimTrailingZeros();
    EXPECT_EQ(Str(s), c.out) << c.in;
  }
}

TEST(NumberText, TemplateMarkers) {
  TVXString63 s("a^0b^0c");
  s.ReplaceParam(TVXString15("x^0y"), 0);
  EXPECT_EQ(Str(s), "ax^0ybx^0yc");

  // "^1" leaves "^10" alone, whatever the order of replacement.
  TVXString63 t("^1 and ^10 and ^1");
  t.ReplaceParam(TVXString15("one"), 1);
  EXPECT_EQ(Str(t), "one and ^10 and one");
  t.ReplaceParam(TVXString15("ten"), 10);
  EXPECT_EQ(Str(t), "one and ten and one");

  TVXString15 small("[^0]");
  small.ReplaceParam(TVXString31("a long replacement"), 0);
  EXPECT_EQ(Str(small), "[a long replace");  // cut at the capacity

  TVXString31 empty("x^0y");
  empty.ReplaceParam0(TVXString15(""));
  EXPECT_EQ(Str(empty), "xy");

  TVXString255 many;
  for (int i = 0; i <= 11; ++i) {
    TVXString15 n;
    n.SetInteger(i);
    many += TVXString15("^");
    many += n;
    many += ' ';
  }
  TVXArray texts;
  std::vector<TVXString15> values;
  values.reserve(12);
  for (int i = 0; i <= 11; ++i) {
    TVXString15 v("v");
    TVXString15 n;
    n.SetInteger(i);
    v += n;
    values.push_back(v);
  }
  for (int i = 0; i <= 11; ++i)
    ASSERT_TRUE(texts.Append(
        i == 5 ? 0 : reinterpret_cast<TVXArray::Element>(&values[static_cast<size_t>(i)])));
  many.ReplaceParams(texts);
  EXPECT_EQ(Str(many), "v0 v1 v2 v3 v4 ^5 v6 v7 v8 v9 v10 v11 ");
}

TEST(NumberText, SelectMacVariant) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"@Wone@Mtwo@Lthree", "two"},
               {"@Mtwo", "two"},
               {"@Wonly", ""},
               {"plain", "plain"},
               {"a@b", "a@b"},
               {"", ""},
               {"@M", ""}};
  for (const Case& c : cases) {
    TVXDynamicString s(c.in);
    s.SelectMacVariant();
    EXPECT_EQ(Str(s), c.out) << c.in;
  }
}

}  // namespace
