// Picture menus: a chosen item runs the object's command with the menu and
// item, a dismissed menu runs nothing, the value is the current item less
// one, and the record comes back byte for byte.
#include "app/palettes/PictureMenus.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"

namespace picture_menus_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using palettes::rect_picture_menu_object;

constexpr int16_t kMenuId = 3301;

class PictureMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    menus::reset_command_table_for_tests();
    // A legacy command of its own id: the choice runs it by name.
    for (int32_t id = menus::kHighestCommandId; id > 0 && legacy.empty(); --id)
      if (!menus::command_name_for_id(id).empty() &&
          menus::find_command_record_by_id(id) == nullptr)
        legacy = std::string(menus::command_name_for_id(id)), legacy_id = id;
    ASSERT_FALSE(legacy.empty());
    menus::register_command_record({"PictureMenuTest|Choose",
                                    legacy_id,
                                    [](const menus::CommandCall& call) {
                                      ++runs;
                                      last_selection = call.menu_selection;
                                    },
                                    {}});
    runs = 0;
    last_selection = 0;
  }
  void TearDown() override {
    menus::reset_command_table_for_tests();
    bp::reset_menu_manager_for_tests();
    bp::reset_events_for_tests();
  }
  // The record of a picture menu with no picture, menu `id` and `command`.
  static std::vector<uint8_t> record(int16_t id, const std::string& command) {
    std::vector<uint8_t> r(rect_picture_menu_object::kRecordSize, 0);
    r[0] = r[1] = 0xFF;
    r[2] = uint8_t(id >> 8);
    r[3] = uint8_t(id);
    r[4] = uint8_t(command.size());
    std::copy(command.begin(), command.end(), r.begin() + 5);
    return r;
  }
  static inline std::string legacy;
  static inline int32_t legacy_id = -1;
  static inline int runs = 0;
  static inline int32_t last_selection = 0;
};

TEST_F(PictureMenus, AChosenItemRunsTheCommandWithTheMenuAndItem) {
  bp::MenuRef menu = bp::NewMenu(kMenuId, "Looks");
  for (const char* item : {"Chalk", "Oil", "Ink"}) bp::AppendMenuItemText(menu, item);
  bp::InsertMenu(menu, -1);
  rect_picture_menu_object m;
  m.bounds_ = {0, 0, 20, 20};
  m.frame = m.bounds_;
  m.read_record(record(kMenuId, legacy));
  ASSERT_EQ(m.popup.menu, menu);
  bp::queue_menu_choice((int32_t(kMenuId) << 16) | 2);
  EXPECT_TRUE(m.click(bp::EventRecord{}, 5, 5));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(last_selection, (int32_t(kMenuId) << 16) | 2);
  EXPECT_EQ(m.GetShortValue(), 1);
  unsigned char text[256];
  m.GetStringValue(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Oil");
  EXPECT_EQ(m.flags() & kObjectPressed, 0u);
  m.SetShortValue(0, false);
  EXPECT_EQ(m.GetShortValue(), 0);

  bp::queue_menu_choice(0);
  EXPECT_TRUE(m.click(bp::EventRecord{}, 5, 5));
  EXPECT_EQ(runs, 1) << "dismissed: nothing runs";

  std::vector<uint8_t> out;
  m.write_record(out);
  EXPECT_EQ(out, record(kMenuId, legacy));
}

TEST_F(PictureMenus, ItDrawsItsBevelInTheLastPhaseOnly) {
  rect_picture_menu_object m;
  m.bounds_ = {0, 0, 10, 10};
  m.frame = m.bounds_;
  bp::Surface s(20, 20);
  PaletteDrawTarget t{&s, 0, 0};
  EXPECT_FALSE(m.draw(t, {0, 0, 20, 20}, kPalettePixelPhase));
  EXPECT_EQ(s.pixel(0, 0), 0xFFFFFFu);
  EXPECT_TRUE(m.draw(t, {0, 0, 20, 20}, kPaletteDrawPhase));
  EXPECT_NE(s.pixel(0, 0), 0xFFFFFFu);
  EXPECT_TRUE(m.click(bp::EventRecord{}, 5, 5)) << "no menu: nothing to pop up";
  EXPECT_EQ(m.GetShortValue(), -1);
}

}  // namespace
}  // namespace picture_menus_test
