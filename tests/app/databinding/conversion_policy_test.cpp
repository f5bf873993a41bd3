#include "app/databinding/ConversionPolicy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <string>

using namespace QrnPref::Detail;

namespace {

TEST(ConversionPolicy, NumberAndFloatTextRecognition) {
  struct Case {
    const wchar_t* text;
    bool number;
    bool floating;
  } cases[] = {
      {L"7", true, true},     {L"+7", true, true},   {L"-7", true, true},    {L"007", true, true},
      {L"", false, false},    {L"+", false, true},   {L"7-", false, true},   {L"+-7", false, true},
      {L"1 2", false, false}, {L"7.0", false, true}, {L"12a", false, false}, {L"1e3", false, true},
      {L"1,5", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumberText(c.text), c.number) << std::string(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(IsFloatText(c.text), c.floating) << std::string(c.text, c.text + wcslen(c.text));
  }
}

TEST(ConversionPolicy, BoolReadsExactWordsOnly) {
  EXPECT_TRUE(ConvertFromText<bool>(L"1"));
  EXPECT_TRUE(ConvertFromText<bool>(L"true"));
  EXPECT_FALSE(ConvertFromText<bool>(L"0"));
  EXPECT_FALSE(ConvertFromText<bool>(L"false"));
  for (const wchar_t* bad : {L"", L"TRUE", L"True", L"yes", L" 1"})
    EXPECT_THROW(ConvertFromText<bool>(bad), BadConversion);
  EXPECT_EQ(ConvertToText(true), L"1");
  EXPECT_EQ(ConvertToText(false), L"0");
}

template <typename T>
void ExpectReads(const wchar_t* text, T expected) {
  EXPECT_EQ(ConvertFromText<T>(text), expected) << std::string(text, text + wcslen(text));
}
template <typename T>
void ExpectFails(const wchar_t* text) {
  EXPECT_THROW(ConvertFromText<T>(text), BadConversion) << std::string(text, text + wcslen(text));
}

TEST(ConversionPolicy, ShortBounds) {
  ExpectReads<int16_t>(L"32767", 32767);
  ExpectReads<int16_t>(L"-32768", -32768);
  ExpectReads<int16_t>(L"+12", 12);
  for (const wchar_t* bad : {L"32768", L"-32769", L"1 2", L"12a", L"--1", L""})
    ExpectFails<int16_t>(bad);
  EXPECT_EQ(ConvertToText<int16_t>(300), L"300");
  EXPECT_EQ(ConvertToText<int16_t>(-5), L"-5");
}

TEST(ConversionPolicy, LongIsThirtyTwoBits) {
  ExpectReads<int32_t>(L"2147483647", INT32_MAX);
  ExpectReads<int32_t>(L"-2147483648", INT32_MIN);
  ExpectReads<int32_t>(L"-0", 0);
  ExpectFails<int32_t>(L"2147483648");
  ExpectFails<int32_t>(L"99999999999999999999999");
}

TEST(ConversionPolicy, UnsignedWrapsThroughPercentD) {
  ExpectReads<uint32_t>(L"4294967295", 4294967295u);
  ExpectReads<uint32_t>(L"-1", 4294967295u);
  ExpectFails<uint32_t>(L"4294967296");
  ExpectFails<uint32_t>(L"-4294967296");
  EXPECT_EQ(ConvertToText<uint32_t>(4294967295u), L"-1");
  EXPECT_EQ(ConvertToText<uint32_t>(2147483648u), L"-2147483648");
  for (uint32_t v : {0u, 1u, 2147483647u, 2147483648u, 4000000000u, 4294967295u})
    EXPECT_EQ(ConvertFromText<uint32_t>(ConvertToText(v)), v);
}

TEST(ConversionPolicy, FloatingTextIsLocaleIndependent) {
  EXPECT_EQ(ConvertToText(0.5f), L"0.5");
  EXPECT_EQ(ConvertToText(1234567.0f), L"1.23457e+06");
  EXPECT_EQ(ConvertToText(-0.25), L"-0.25");
  ExpectReads<float>(L"1e3", 1000.0f);
  ExpectReads<float>(L".", 0.0f);
  ExpectReads<float>(L"e", 0.0f);
  ExpectReads<double>(L"1.5.3", 1.5);
  ExpectReads<double>(L"-2.25", -2.25);
  ExpectFails<float>(L"1,5");
  ExpectFails<double>(L"");
  ExpectFails<double>(L"nan");
}

TEST(ConversionPolicy, WideTextAndTypesWithoutTextForm) {
  EXPECT_EQ(ConvertFromText<std::wstring>(L""), L"");
  EXPECT_EQ(ConvertToText<std::wstring>(L"a b"), L"a b");

  using Pic = Quarn::Brushwerk::Utility::NativePicture*;
  Pic p = reinterpret_cast<Pic>(uintptr_t{0x1000});
  EXPECT_EQ(ConvertToText(p), L"");
  EXPECT_EQ(ConvertFromText<Pic>(L"anything"), nullptr);
  EXPECT_EQ(ConversionPolicy<Pic>().Clone(), nullptr);
  EXPECT_NE(ConversionPolicy<int16_t>().Clone(), nullptr);
}

struct Counted {
  static int alive;
  static int copies;
  Counted() { ++alive; }
  Counted(const Counted&) {
    ++alive;
    ++copies;
  }
  ~Counted() { --alive; }
};
int Counted::alive = 0;
int Counted::copies = 0;

TEST(TypedValueHolder, ConstructsCopiesAndDestroysInPlace) {
  {
    Counted original;
    TypedValueHolder h(original);
    EXPECT_EQ(Counted::alive, 2);
    TypedValueHolder copy(h);
    EXPECT_EQ(Counted::alive, 3);
    TypedValueHolder moved(std::move(copy));
    EXPECT_EQ(Counted::alive, 3);
    moved = h;
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_TRUE(h.Type()->IsType(typeid(Counted)));
    EXPECT_EQ(h.Type()->Size(), sizeof(Counted));
  }
  EXPECT_EQ(Counted::alive, 0);

  TypedValueHolder s(std::wstring(100, L'x'));
  TypedValueHolder s2 = s;
  EXPECT_EQ(s2.Get<std::wstring>(), std::wstring(100, L'x'));
  EXPECT_THROW(s2.Get<int32_t>(), BadConversion);
}

// A global locale with "," as decimal point and digit grouping must not
// reach the text forms.
struct CommaPunctuation : std::numpunct<wchar_t> {
  wchar_t do_decimal_point() const override { return L','; }
  wchar_t do_thousands_sep() const override { return L'.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(ConversionPolicy, GlobalLocaleDoesNotChangeNumberText) {
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
  const std::wstring half = ConvertToText(0.5);
  const std::wstring big = ConvertToText(123456.0);
  const double read = ConvertFromText<double>(L"1234.5");
  std::locale::global(saved);
  EXPECT_EQ(half, L"0.5");
  EXPECT_EQ(big, L"123456");
  EXPECT_EQ(read, 1234.5);
}

}  // namespace

namespace {

TEST(ConversionPolicy, StringClasses) {
  // Narrow and byte strings are in the system encoding (Mac Roman here).
  EXPECT_EQ(ConvertToText(std::string("caf\x8E")), L"caf\u00e9");
  EXPECT_EQ(ConvertFromText<std::string>(L"caf\u00e9"), "caf\x8E");
  EXPECT_EQ(ConvertFromText<std::string>(L"\u4e2d"), "") << "not representable: empty";

  const TVXStringUTF8 u(std::wstring(L"\u4e2d\u00e9"));
  EXPECT_EQ(ConvertToText(u), L"\u4e2d\u00e9");
  EXPECT_TRUE(ConvertFromText<TVXStringUTF8>(L"\u4e2d\u00e9") == u);

  TVXDynamicString d("caf\x8E");
  EXPECT_EQ(ConvertToText(d), L"caf\u00e9");
  const TVXDynamicString back = ConvertFromText<TVXDynamicString>(L"caf\u00e9");
  EXPECT_EQ(ConvertToText(back), L"caf\u00e9");
  EXPECT_NE(ConversionPolicy<TVXStringUTF8>().Clone(), nullptr);
}

}  // namespace
