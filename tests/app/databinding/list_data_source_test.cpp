#include "app/databinding/ListDataSource.h"

#include "app/databinding/DataSourceRegistry.h"
#include "foundation/TextEncoding.h"
#include "prefs_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;
using QrnPref::Detail::BadConversion;

namespace {

// An item without a text form, as picture promises are.
struct Opaque {
  int key = -1;
  bool operator==(const Opaque&) const = default;
};

}  // namespace

template <>
class QrnPref::Detail::ConversionPolicy<Opaque>
    : public QrnPref::Detail::UnsupportedTypePolicy<Opaque> {};

namespace {

class ListCounter : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++calls; }
  int calls = 0;
};

std::vector<std::wstring> W(std::initializer_list<const wchar_t*> items) {
  std::vector<std::wstring> v;
  for (const wchar_t* s : items) v.emplace_back(s);
  return v;
}

using ListTest = dbtest::PrefsStoreTest;
using dbtest::PrefsPath;

}  // namespace

TEST_F(ListTest, TextFormCountsWideCharactersAndSurvivesBrackets) {
  using QrnPref::Detail::ListFromText;
  using QrnPref::Detail::ListToText;
  EXPECT_EQ(ListToText(W({L"ab", L""})), L"<2>ab<0>");
  EXPECT_EQ(ListToText(std::vector<std::wstring>{}), L"");
  EXPECT_EQ(ListToText(W({L"\u00e9"})), L"<1>\u00e9");

  const auto tricky = W({L"<3>x", L">", L"<<", L"", L"a>b<c"});
  EXPECT_EQ(ListFromText<std::wstring>(ListToText(tricky)), tricky);

  // Byte strings: Mac Roman 0x8E is one accented letter.
  std::vector<TVXDynamicString> bytes{TVXDynamicString("\x8E"), TVXDynamicString("a<b")};
  EXPECT_EQ(ListToText(bytes), L"<1>\u00e9<3>a<b");
  EXPECT_EQ(ListFromText<TVXDynamicString>(ListToText(bytes)), bytes);
}

TEST_F(ListTest, FromTextAcceptsOnlyWellFormedText) {
  using QrnPref::Detail::ListFromText;
  EXPECT_TRUE(ListFromText<std::wstring>(L"").empty());
  EXPECT_EQ(ListFromText<std::wstring>(L"<0>"), W({L""}));
  EXPECT_EQ(ListFromText<std::wstring>(L"<+2>ab"), W({L"ab"}));
  for (const wchar_t* bad : {L"abc", L"<2>abc", L"<2", L"<x>ab", L"<>", L"<5>ab", L"<-1>a",
                             L"<4294967296>", L"<1>a b"}) {
    EXPECT_THROW(ListFromText<std::wstring>(bad), BadConversion) << WStringToUTF8(bad);
  }
  // An item the system encoding cannot hold is refused, not emptied.
  EXPECT_THROW(ListFromText<TVXDynamicString>(L"<1>\u4e2d"), BadConversion);
}

TEST_F(ListTest, ItemsWithoutTextFormKeepOnlyTheirNumber) {
  const std::vector<Opaque> three{{1}, {2}, {3}};
  EXPECT_EQ(QrnPref::Detail::ListToText(three), L"<0><0><0>");
  EXPECT_EQ(QrnPref::Detail::ListFromText<Opaque>(L"<0><0><0>"), std::vector<Opaque>(3));
}

TEST_F(ListTest, MapTextFormPairsItems) {
  using Map = std::map<std::wstring, std::wstring>;
  const Map m{{L"b", L"2"}, {L"a", L"<1>"}};
  const std::wstring text = QrnPref::Detail::ConvertToText(m);
  EXPECT_EQ(text, L"<1>a<3><1><1>b<1>2");
  EXPECT_EQ(QrnPref::Detail::ConvertFromText<Map>(text), m);
  EXPECT_EQ(QrnPref::Detail::ConvertFromText<Map>(L"<1>k<1>1<1>k<1>2"), (Map{{L"k", L"2"}}));
  EXPECT_THROW(QrnPref::Detail::ConvertFromText<Map>(L"<1>k<1>v<1>z"), BadConversion);

  using UnicodeMap = std::map<TVXStringUTF8, TVXStringUTF8>;
  const UnicodeMap u{{TVXStringUTF8(std::wstring(L"cl\u00e9")), TVXStringUTF8(std::wstring(L"v"))}};
  const std::wstring utext = QrnPref::Detail::ConvertToText(u);
  EXPECT_EQ(utext, L"<3>cl\u00e9<1>v");
  EXPECT_TRUE(QrnPref::Detail::ConvertFromText<UnicodeMap>(utext) == u);
}

TEST_F(ListTest, SourceNotifiesOnlyOnChangeAndRejectsBadTextWhole) {
  db::WideStringListDataSource source("list", W({L"a", L"b"}), false);
  ListCounter counter;
  source.AddListener(&counter, false);

  source.SetValue(W({L"a", L"b"}));
  EXPECT_EQ(counter.calls, 0);
  source.SetValue(W({L"b", L"a"}));
  EXPECT_EQ(counter.calls, 1);

  EXPECT_THROW(source.FromText(L"<2>abc"), BadConversion);
  EXPECT_EQ(source.GetValue(), W({L"b", L"a"}));
  EXPECT_EQ(counter.calls, 1);

  source.FromText(L"<2>ab<0>");
  EXPECT_EQ(source.GetValue(), W({L"ab", L""}));
  EXPECT_EQ(counter.calls, 2);
  std::wstring text;
  source.ToText(text);
  EXPECT_EQ(text, L"<2>ab<0>");
}

TEST_F(ListTest, PreferenceFormWritesOneListElementPerItem) {
  {
    db::StringListDataSource fonts("fonts", {}, true);
    fonts.SetValue(std::vector<TVXDynamicString>{TVXDynamicString("Times"), TVXDynamicString(""),
                                                 TVXDynamicString("a<b>")});
    db::DataSource<std::vector<std::wstring>> none("none", W({L"gone"}), true);
    none.SetValue(std::vector<std::wstring>{});
    db::DestroyDataSourceCollection(db::GetDataSourceCollection());
  }
  const std::string xml = bwtest::ReadFileBytes(PrefsPath());
  EXPECT_NE(xml.find("<listElement>Times</listElement>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<listElement>a&lt;b&gt;</listElement>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Times</datasource>"), std::string::npos) << xml;

  db::StringListDataSource fonts("fonts", {TVXDynamicString("x")}, true);
  db::DataSource<std::vector<std::wstring>> none("none", W({L"held"}), true);
  ListCounter counter;
  none.AddListener(&counter, false);
  db::LoadAllDataSources(db::GetDataSourceCollection());
  EXPECT_EQ(fonts.GetValue(),
            (std::vector<TVXDynamicString>{TVXDynamicString("Times"), TVXDynamicString(""),
                                           TVXDynamicString("a<b>")}));
  EXPECT_TRUE(none.GetValue().empty());
  EXPECT_EQ(counter.calls, 1);
}

TEST_F(ListTest, PreferenceReadTakesOnlyListElementsAndKeepsValueWhenMissing) {
  bwtest::WriteFileBytes(
      PrefsPath(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>"
      "<datasource name=\"mixed\"><listElement>one</listElement><other>x</other>"
      "<listElement/><listElement>three</listElement>stray text</datasource>"
      "<datasource name=\"bad\"><listElement>\xe4\xb8\xad</listElement></datasource>"
      "</preferences>");
  db::DataSource<std::vector<std::wstring>> mixed("mixed", {}, true);
  db::StringListDataSource bad("bad", {TVXDynamicString("kept")}, true);
  db::DataSource<std::vector<std::wstring>> missing("missing", W({L"kept"}), true);
  ListCounter counter;
  missing.AddListener(&counter, false);
  db::LoadAllDataSources(db::GetDataSourceCollection());
  EXPECT_EQ(mixed.GetValue(), W({L"one", L"", L"three"}));
  EXPECT_EQ(bad.GetValue(), std::vector<TVXDynamicString>{TVXDynamicString("kept")});
  EXPECT_EQ(missing.GetValue(), W({L"kept"}));
  EXPECT_EQ(counter.calls, 0);
}

TEST_F(ListTest, ItemPathsIndexTheElementOrTheStepBeforeAnAttribute) {
  EXPECT_EQ(Qrn::ListItemPath(L"/a/b", 2), L"/a/b[2]");
  EXPECT_EQ(Qrn::ListItemPath(L"/a/b/@c", 1), L"/a/b[1]/@c");
  EXPECT_EQ(Qrn::ListItemPath(L"/a/b[@c='x']", 3), L"/a/b[@c='x'][3]");
}
