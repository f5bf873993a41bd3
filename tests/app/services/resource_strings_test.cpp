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

}  // namespace
