#include "app/services/StringTables.h"
#include "foundation/VXResourceFiles.h"
#include "resource_files.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace svctest;

namespace {

class ResourceStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bwtest::FreshDir("res-strings");
    setenv("BRUSHWERK_RESOURCES", dir_.c_str(), 1);
  }
  void Open(const std::string& name) {
    TVXStringUTF8 u;
    u.SetUTF8((dir_ / name).c_str());
    ASSERT_GT(OpenResFileAtPath(u, kResPermRead, true), 0);
  }
  fs::path dir_;
};

TEST_F(ResourceStrings, NumberedStringsFallBackOnStrResources) {
  bwtest::WriteFileBytes(
      dir_ / "StringData.xml",
      R"(<s><category key="Str#"><string key="7_1" value="table"/></category></s>)");
  MakeResourceFile((dir_ / "app.rsrc").string(),
                   {{"STR#", 7, str_list({"first", "second"})},
                    // A list that claims more strings than it holds.
                    {"STR#", 8, be16(5) + char(3) + "abc" + char(40) + "short"}});
  Open("app.rsrc");
  std::wstring out;
  EXPECT_TRUE(LookupIndexedString(out, 7, 1));
  EXPECT_EQ(out, L"table");  // the string tables come first
  EXPECT_TRUE(LookupIndexedString(out, 7, 2));
  EXPECT_EQ(out, L"second");
  EXPECT_FALSE(HasIndexedString(7, 2));  // only the tables are asked
  EXPECT_FALSE(LookupIndexedString(out, 7, 3));
  EXPECT_EQ(out, L"~7_3~");
  EXPECT_TRUE(LookupIndexedString(out, 8, 1));
  EXPECT_FALSE(LookupIndexedString(out, 8, 2));
}

TEST_F(ResourceStrings, SubstitutionFileResolvesReferences) {
  bwtest::WriteFileBytes(
      dir_ / "StringData.xml",
      R"(<s><category key="Str#"><string key="4000_3" value="Names.rsrc"/></category></s>)");
  MakeResourceFile((dir_ / "Names.rsrc").string(), {{"STR#", 400, str_list({"Oils", "Acrylics"})}});
  CStringSubstitution* s = GetStringSubstitution();
  ASSERT_TRUE(s->IsFileOpen());
  std::string out;
  EXPECT_TRUE(s->Resolve("<str t=00400 i=002>Default</str>", out));
  EXPECT_EQ(out, "Acrylics");
  // Numbered strings reach the substitution file last.
  std::wstring text;
  EXPECT_TRUE(LookupIndexedString(text, 400, 1));
  EXPECT_EQ(text, L"Oils");
  const unsigned char reference[] = "\x13<str t=00400 i=001>";
  unsigned char p[256];
  EXPECT_TRUE(s->GetIndexedPString(1, 1, reference, p));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "Oils");
  DeleteStringSubstitution();
  EXPECT_FALSE(LookupIndexedString(text, 400, 5));
}

TEST(StringReferences, MakeAndParseRoundTrip) {
  const struct {
    int16_t table, index;
    const char* text;
  } cases[] = {{7, 12, "<str t=00007 i=012>"},
               {400, 5, "<str t=00400 i=005>"},
               {-1, 3, "<str t=-0001 i=003>"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CStringSubstitution::MakeReference(c.table, c.index), c.text);
    int16_t table = 0, index = 0;
    ASSERT_TRUE(CStringSubstitution::ParseReference(c.text, &table, &index)) << c.text;
    EXPECT_EQ(table, c.table);
    EXPECT_EQ(index, c.index);
  }
  int16_t table = 0, index = 0;
  for (const char* text : {"Oil <str t=00007 i=012>", "<str t=", "<str t=00007 x=012>", ""})
    EXPECT_FALSE(CStringSubstitution::ParseReference(text, &table, &index)) << text;
}

TEST_F(ResourceStrings, ReferencesAreFoundByExactText) {
  bwtest::WriteFileBytes(
      dir_ / "StringData.xml",
      R"(<s><category key="Str#"><string key="4000_3" value="Names.rsrc"/></category></s>)");
  MakeResourceFile((dir_ / "Names.rsrc").string(),
                   {{"STR#", 7, str_list({"Oil", "Oil", "Water", "", "After"})}});
  ASSERT_TRUE(IsStringSubstitutionAvailable());
  CStringSubstitution& s = *GetStringSubstitution();
  std::string reference = "stale";
  EXPECT_TRUE(FindStringTableReference(s, "Oil", 7, &reference));
  EXPECT_EQ(reference, "<str t=00007 i=001>");
  EXPECT_TRUE(FindStringTableReference(s, "Water", 7, &reference));
  EXPECT_EQ(reference, "<str t=00007 i=003>");
  // Case matters, and the table ends at its first empty entry.
  for (const char* text : {"oil", "After", "Oil "}) {
    reference = "stale";
    EXPECT_FALSE(FindStringTableReference(s, text, 7, &reference)) << text;
    EXPECT_EQ(reference, "");
  }

  // The user's renames come first and go with the workspace.
  EXPECT_FALSE(s.HasSubstitution("<str t=00007 i=003>"));
  s.SetSubstitution("<str t=00007 i=003>", "Aquarelle");
  EXPECT_TRUE(s.HasSubstitution("<str t=00007 i=003>"));
  std::string out;
  EXPECT_TRUE(s.GetIndexedString(7, 3, "<str t=00007 i=003>", out));
  EXPECT_EQ(out, "Aquarelle");
  CReverseLookup lookup;
  std::wstring wide;
  EXPECT_TRUE(s.ResolveWide("<str t=00007 i=003>", wide, lookup));
  EXPECT_EQ(wide, L"Aquarelle");
  EXPECT_EQ(lookup.Lookup("Aquarelle"), "<str t=00007 i=003>");
  s.ClearCache();
  EXPECT_TRUE(s.GetIndexedString(7, 3, "<str t=00007 i=003>", out));
  EXPECT_EQ(out, "Water");
  unsigned char pascal[256];
  EXPECT_TRUE(s.ResolveCString("<str t=00007 i=001>", pascal));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "Oil");
  DeleteStringSubstitution();
}

}  // namespace
