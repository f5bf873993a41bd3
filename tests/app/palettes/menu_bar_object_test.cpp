// The palettes' menu strip: title places and their adjustment by the
// 'MENU' resource's name, the column a press opens, a damaged count, the
// record, and the strip drawn into the pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/palettes/MenuBarObject.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace menu_bar_object_test {

constexpr uint32_t kMenuType = 0x4D454E55;

class MenuBarObject : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = (bwtest::FreshDir("menu_strip") / "Menus").string();
    file = open_or_create_resource_file(TVXStringUTF8(path.c_str()), 0, 0, true);
    ASSERT_GT(file, 0);
    // Menus 301-303 have resources; 302's name moves its title 4 pixels
    // left. 304 is a menu without a resource.
    const uint8_t bytes[4] = {};
    for (const auto& [id, name] :
         std::vector<std::pair<int16_t, std::string>>{{301, "File"}, {302, "-4"}, {303, ""}}) {
      TVXString255 n;
      n = name;
      ASSERT_TRUE(put_resource_bytes(ResourceMapOf(file), kMenuType, id, n, bytes, 4));
    }
    for (int16_t id : {301, 302, 303, 304}) {
      menus.push_back(bp::NewMenu(id, id == 302 ? "A rather long title" : "Edit"));
      bp::InsertMenu(menus.back(), 0);
    }
    bar.bounds_ = bar.frame = {0, 0, 20, 200};
    bar.first_offset = 8;
    bar.title_spacing = 60;
    bar.menu_count = 3;
    bar.menu_ids[0] = 301;
    bar.menu_ids[1] = 302;
    bar.menu_ids[2] = 303;
  }
  void TearDown() override {
    for (bp::MenuRef m : menus) {
      bp::DeleteMenu(m->id);
      bp::DisposeMenu(m);
    }
    CloseResFile(file);
  }
  int16_t file = 0;
  std::vector<bp::MenuRef> menus;
  menu_bar_object bar;
};

TEST_F(MenuBarObject, TitlesStepBySpacingAndMoveByTheirResourceName) {
  EXPECT_EQ(bar.title_left(0), 8);
  EXPECT_EQ(bar.title_left(1), 68 - 4);
  EXPECT_EQ(bar.title_left(2), 128);
  EXPECT_EQ(menu_title_adjustment(301), 0);  // a name that is no number
  EXPECT_EQ(menu_title_adjustment(999), 0);  // no resource
}

TEST_F(MenuBarObject, APressOpensTheColumnUnderItOrTheNearestEnd) {
  EXPECT_EQ(bar.menu_at(-20), 0);  // left of the first column
  EXPECT_EQ(bar.menu_at(30), 0);
  EXPECT_EQ(bar.menu_at(70), 1);
  EXPECT_EQ(bar.menu_at(199), 2);
  // Beyond the last existing menu the last one opens; with none, nothing.
  bar.menu_ids[3] = 304;
  EXPECT_EQ(bar.menu_at(500), 3);
  menu_bar_object empty;
  empty.title_spacing = 60;
  EXPECT_EQ(empty.menu_at(10), -1);
}

TEST_F(MenuBarObject, ADamagedCountIsKeptWithinTheFiveMenus) {
  std::vector<uint8_t> record;
  bar.menu_count = 9;
  bar.write_record(record);
  ASSERT_EQ(record.size(), 28u);
  menu_bar_object read;
  read.read_record(record);
  EXPECT_EQ(read.menu_count, 9);
  EXPECT_EQ(read.shown_menus(), 5);
  read.menu_count = -2;
  EXPECT_EQ(read.shown_menus(), 0);
  std::vector<uint8_t> again;
  bar.write_record(again);
  EXPECT_EQ(again, record);
  EXPECT_EQ(bp::LoadBE16(record.data() + 8), 302);
  EXPECT_EQ(bp::LoadBE32(record.data() + 16), 0xFFFFFFu);
  // Drawing nine menus reads only the five ids (the sanitizers watch).
  bp::Surface pixels{200, 20};
  PaletteDrawTarget target{&pixels, 0, 0};
  EXPECT_TRUE(bar.draw(target, bar.frame, kPalettePixelPhase));
}

TEST_F(MenuBarObject, TheStripFillsItsBarAndDrawsItsBottomLine) {
  bar.bar_color = 0x336699;
  bar.text_color = 0x000000;
  bp::Surface pixels{200, 20};
  PaletteDrawTarget target{&pixels, 0, 0};
  EXPECT_FALSE(bar.draw(target, bar.frame, kPaletteDrawPhase));
  ASSERT_TRUE(bar.draw(target, bar.frame, kPalettePixelPhase));
  EXPECT_EQ(pixels.pixel(2, 2) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(pixels.pixel(100, 19) & 0xFFFFFF, 0x000000u);
  // Each title with a resource inks its column; 304 has none.
  bool inked = false;
  for (int32_t h = 8; h < 60; ++h)
    for (int32_t v = 2; v < 18; ++v) inked = inked || (pixels.pixel(h, v) & 0xFFFFFF) != 0x336699u;
  EXPECT_TRUE(inked);
}

TEST(MenuBarKind, PalettesReadIt) {
  install_palettes_services();
  auto made = new_palette_object_of_kind(kMenuBarKind, 0);
  EXPECT_NE(dynamic_cast<menu_bar_object*>(made.get()), nullptr);
}

}  // namespace menu_bar_object_test
