#include "app/brushes/BrushCategoryLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/services/StringTables.h"
#include "app/services/resource_files.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A brush folder with the substitution file whose table 1004 localises the
// category names.
class CategoryLookup : public ::testing::Test {
 protected:
  fs::path dir = bwtest::FreshDir("category-lookup");
  BrushCategoryLookup lookup;

  std::string saved_;
  bool had_ = false;

  void SetUp() override {
    if (const char* was = std::getenv("BRUSHWERK_RESOURCES")) {
      saved_ = was;
      had_ = true;
    }
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    bwtest::WriteFileBytes(
        dir / "StringData.xml",
        R"(<s><category key="Str#"><string key="4000_3" value="Names.rsrc"/></category></s>)");
    svctest::MakeResourceFile((dir / "Names.rsrc").string(),
                              {{"STR#", 1004, svctest::str_list({"Acrílicos", "Óleos", "Óleos"})}});
  }
  void TearDown() override {
    DeleteStringSubstitution();
    reset_string_tables_for_tests();
    if (had_)
      setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
  }

  std::string Library(const std::string& name, const std::string& text) {
    bwtest::WriteFileBytes(dir / (name + ".xml"), text);
    return (dir / name).string() + "/";
  }
  std::string Display(const std::string& key) {
    std::string out;
    lookup.GetDisplayName(key, &out);
    return out;
  }
};

TEST_F(CategoryLookup, LinesAreReadUntilTheFirstThatIsNoEntry) {
  lookup.Load(Library("Oils",
                      "<brush-category-lookup>\n"
                      "<category table=\"1004\" index=\"1\" key=\"Acrylics\"/>\n"
                      "\t<c a=\"1004\" b=\"2\" c=\"Oils\"/>\r\n"
                      "<category table=\"1004\" index=\"9\" key=\"Missing\"/>\n"
                      "<category table=\"0\" index=\"1\" key=\"Stops\"/>\n"
                      "<category table=\"1004\" index=\"3\" key=\"Never\"/>\n"
                      "</brush-category-lookup>\n"));
  EXPECT_EQ(Display("Acrylics"), "Acrílicos");
  EXPECT_EQ(Display("Oils"), "Óleos");
  EXPECT_EQ(Display("Missing"), "Missing");  // no entry: the key itself
  std::string out;
  EXPECT_FALSE(lookup.GetDisplayName("Stops", &out));
  EXPECT_EQ(out, "Stops");
  EXPECT_FALSE(lookup.GetDisplayName("Never", &out));

  // An empty value shifts the fields after it: the entry stops the list.
  lookup.Load(Library("Oils",
                      "<brush-category-lookup>\n"
                      "<category table=\"1004\" index=\"1\" key=\"Acrylics\"/>\n"
                      "<category table=\"\" index=\"1\" key=\"Late\"/>\n"
                      "<category table=\"1004\" index=\"2\" key=\"Oils\"/>\n"));
  EXPECT_EQ(Display("Acrylics"), "Acrílicos");
  EXPECT_EQ(Display("Oils"), "Oils");
}

TEST_F(CategoryLookup, TheTagMustBeOnTheFirstLine) {
  lookup.Load(Library("Oils",
                      "<?xml version=\"1.0\"?>\n<brush-category-lookup>\n"
                      "<category table=\"1004\" index=\"1\" key=\"Acrylics\"/>\n"));
  EXPECT_EQ(Display("Acrylics"), "Acrylics");
  // A line of more than 511 bytes ends the reading.
  lookup.Load(
      Library("Oils", "<brush-category-lookup>\n<category table=\"1004\" index=\"1\" key=\"" +
                          std::string(600, 'x') + "\"/>\n" +
                          "<category table=\"1004\" index=\"2\" key=\"Oils\"/>\n"));
  EXPECT_EQ(Display("Oils"), "Oils");
}

TEST_F(CategoryLookup, OverridesWinButAreNeverSearched) {
  lookup.Load(Library("Oils",
                      "<brush-category-lookup>\n"
                      "<x t=\"1004\" i=\"3\" k=\"Wet Oils\"/>\n"
                      "<x t=\"1004\" i=\"2\" k=\"Dry Oils\"/>\n"
                      "<x t=\"1004\" i=\"1\" k=\"Acrylics\"/>\n"));
  lookup.SetOverride("Acrylics", "Mine");
  EXPECT_TRUE(lookup.HasOverride("Acrylics"));
  EXPECT_EQ(Display("Acrylics"), "Mine");
  std::string key;
  EXPECT_FALSE(lookup.GetKeyForDisplayName("Mine", &key));
  EXPECT_EQ(key, "");
  EXPECT_TRUE(lookup.GetKeyForDisplayName("Acrílicos", &key));
  EXPECT_EQ(key, "Acrylics");
  // Two keys of one name: the one that sorts first.
  EXPECT_TRUE(lookup.GetKeyForDisplayName("Óleos", &key));
  EXPECT_EQ(key, "Dry Oils");
  lookup.ClearOverrides();
  EXPECT_EQ(Display("Acrylics"), "Acrílicos");

  // Another library forgets these names, even without a lookup file.
  lookup.SetOverride("Acrylics", "Mine");
  lookup.Load((dir / "Watercolours").string());
  EXPECT_FALSE(lookup.GetKeyForDisplayName("Acrílicos", &key));
  EXPECT_EQ(Display("Dry Oils"), "Dry Oils");
  EXPECT_EQ(Display("Acrylics"), "Mine");
}

}  // namespace
