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

}  // namespace
