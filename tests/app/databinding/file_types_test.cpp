#include "app/databinding/FileTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace db = Quarn::Brushwerk::DataBinding;

namespace {
constexpr uint32_t T(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}
}  // namespace

TEST(FileTypes, NamesGiveTheTypeOfTheFirstMatchingRow) {
  struct Case {
    const char* name;
    uint32_t type;
  } cases[] = {
      {"x.jpeg", T("JPEG")},          {"x.JPG", T("JPEG")},          {"a.tif", T("TIFF")},
      {"a.TIFF", T("TIFF")},          {"photo.KRZIMAGE", T("KRZ ")}, {"Fine.papers", T("QZPP")},
      {"mine.selections", T("QZPF")}, {"Study.rif", T("RIFF")},      {"dir.v2/pic.Png", T("PNGf")},
      {"a.b.c.htm", T("HTML")},       {"x.AI", T("ART5")},           {"pad.sketchpad", T("SKTP")},
  };
  for (const Case& c : cases) {
    uint32_t type = 0;
    EXPECT_TRUE(db::file_type_from_extension(c.name, &type)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
}

TEST(FileTypes, KnownTypesAndNamesWithoutAnExtensionAreLeftAlone) {
  struct Case {
    const char* name;
    uint32_t type;
  } cases[] = {
      {"x.jpg", T("PNGf")},  // a file already typed keeps its type
      {"notes.png", T("TEXT")}, {"ab", 0},  {"noext", 0}, {".hidden", 0}, {"name.", 0},
      {"x.unknown", T("????")}, {"a.J", 0},
  };
  for (const Case& c : cases) {
    uint32_t type = c.type;
    EXPECT_FALSE(db::file_type_from_extension(c.name, &type)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
  // An unknown type is replaced by the one the name gives.
  uint32_t type = T("????");
  EXPECT_TRUE(db::file_type_from_extension("x.gif", &type));
  EXPECT_EQ(T("GIFf"), type);
}

TEST(FileTypes, ExtensionsAndKeysOfTypes) {
  EXPECT_EQ("PNG", db::extension_for_type(T("PNGf"), false));
  EXPECT_EQ("", db::extension_for_type(T("PNGf"), true));
  EXPECT_EQ("JPEG", db::extension_for_type(T("JPEG"), true));
  EXPECT_EQ("", db::extension_for_type(T("XYZ "), false));
  EXPECT_STREQ("???", db::file_type_key(T("XYZ ")));
  EXPECT_STREQ("ft_Movies", db::file_type_key(T("AVI ")));
  EXPECT_STREQ("ft_PhotoShop", db::file_type_key(T("8BPS")));

  // Every row's own extensions lead back to it unless an earlier row
  // claims them; every type occurs once.
  std::set<uint32_t> seen;
  ASSERT_EQ(55, db::file_type_row_count());
  EXPECT_EQ(0u, db::file_type_rows()[55].type);
  for (int32_t i = 0; i < db::file_type_row_count(); ++i) {
    const db::FileTypeRow& row = db::file_type_rows()[i];
    EXPECT_TRUE(seen.insert(row.type).second);
    uint32_t type = 0;
    ASSERT_TRUE(db::file_type_from_extension(std::string("f.") + row.short_extension, &type));
    EXPECT_EQ(row.type, type) << row.short_extension;
  }
}
