#include "app/databinding/SharedNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace db = Quarn::Brushwerk::DataBinding;

TEST(SharedNames, CountsSpellingsAndConstants) {
  EXPECT_EQ(16u, db::kEventResponderPrefix.size());
  std::string ref = db::kEventResponderPrefix + db::kResponderCurrentColorClick;
  EXPECT_EQ("current-color-click", ref.substr(db::kEventResponderPrefix.size()));
  EXPECT_EQ(17u, std::size(db::kAllResponderNames));
  EXPECT_EQ(14u, std::size(db::kAllEventNames));
  EXPECT_EQ(71u, std::size(db::kAllDataSourceNames));
  std::set<std::string> all;
  for (auto* n : db::kAllResponderNames) all.insert(*n);
  for (auto* n : db::kAllEventNames) all.insert(*n);
  for (auto* n : db::kAllDataSourceNames) all.insert(*n);
  EXPECT_EQ(17u + 14u + 71u, all.size());
  EXPECT_EQ("JPEG-file-type-selected", db::kSourceJPEGFileTypeSelected);
  EXPECT_EQ("onSelectLayer", db::kResponderOnSelectLayer);
  EXPECT_EQ("palette-visibility-change", db::kEventPaletteVisibilityChange);
  EXPECT_EQ("show-hide-panels-tooltip", *db::kAllDataSourceNames[70]);
  EXPECT_EQ("Default Preset Formatter Source", db::kDefaultPresetFormatterSource);

  EXPECT_EQ(INT32_MIN, db::kUnsetValue);
  EXPECT_EQ(uint32_t(0x80000000), uint32_t(db::kUnsetValue));
  struct C {
    db::Color3f c;
    float r, g, b;
  } colours[] = {{db::ColorWhite, 1, 1, 1},         {db::ColorBlack, 0, 0, 0},
                 {db::ColorGrey, 0.5f, 0.5f, 0.5f}, {db::ColorRed, 1, 0, 0},
                 {db::ColorGreen, 0, 1, 0},         {db::ColorBlue, 0, 0, 1}};
  for (const C& c : colours) {
    EXPECT_EQ(c.r, c.c.red);
    EXPECT_EQ(c.g, c.c.green);
    EXPECT_EQ(c.b, c.c.blue);
  }
}
