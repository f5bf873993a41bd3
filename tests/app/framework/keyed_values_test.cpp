#include "app/framework/KeyedValues.h"

#include <gtest/gtest.h>

namespace fw = Quarn::Brushwerk::Framework;

namespace {

TEST(KeyedValues, FindsTrimmedValues) {
  struct {
    const wchar_t* text;
    bool found;
    const wchar_t* value;
  } cases[] = {
      {L"data-source:  current-brush ;", true, L"current-brush"},
      {L"data-source: no-end", false, L"old"},
      {L"data-source:;", false, L"old"},
      {L"data-source: a; data-source: b;", true, L"a"},
      {L"data-source:\tx\t;", true, L"\tx\t"},
      {L"nothing here;", false, L"old"},
      {L"minimum: 200 ;value:50%aw;", true, L"200"},
  };
  for (const auto& c : cases) {
    std::wstring out = L"old";
    const std::wstring key =
        std::wstring(c.text).rfind(L"minimum", 0) == 0 ? L"minimum:" : L"data-source:";
    EXPECT_EQ(fw::GetKeyedValueWide(c.text, key, L';', out), c.found) << c.text;
    EXPECT_EQ(out, c.value);
  }
}

TEST(KeyedValues, TrimAndReferences) {
  std::wstring t = L"  \ta \t ";
  fw::TrimSpaces(t);
  EXPECT_EQ(t, L"\ta \t");
  t = L"   ";
  fw::TrimSpaces(t);
  EXPECT_EQ(t, L"");
  EXPECT_TRUE(fw::IsDataSourceReference("xdata-source:y"));
  EXPECT_FALSE(fw::IsDataSourceReference("data-source"));
  EXPECT_TRUE(fw::IsProxyDispatcherReference("a proxy-dispatcher:b"));
}

TEST(KeyedValues, ReadNumberTakesTheLeadingNumberOrLeavesTheValue) {
  struct {
    const char* text;
    int32_t integer;
    float real;
  } cases[] = {
      {" 12px", 12, 12.0f}, {"2.5 x", 2, 2.5f}, {"-3", -3, -3.0f}, {"abc", 7, 7.0f}, {"", 7, 7.0f},
  };
  for (const auto& c : cases) {
    int32_t integer = 7;
    float real = 7.0f;
    fw::ReadNumber(c.text, integer);
    fw::ReadNumber(c.text, real);
    EXPECT_EQ(integer, c.integer) << c.text;
    EXPECT_FLOAT_EQ(real, c.real) << c.text;
  }
}

}  // namespace
