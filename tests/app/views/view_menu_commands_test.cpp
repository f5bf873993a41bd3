// The Window menu's view items: the zoom ladder's next step, the items
// without an edit area, the document items and the screen mode switch.
#include "app/views/ViewMenuCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/WindowMenu.h"
#include "app/menus/menus_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace bv = bw::views;
namespace menus = Quarn::Brushwerk::Menus;

namespace view_menu_commands_test {
namespace {

constexpr int32_t kOne = 0x10000;

class ViewMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_data_source_bridge_for_tests();
    bv::register_view_menu_commands();
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    set_current_picture(nullptr);
    menus::menu_dispatch_globals().open_edit_areas.clear();
    areas_.clear();
    for (canvas* c : pictures_) release_picture(c);
    pictures_.clear();
    bv::reset_view_zoom_for_tests();
    reset_views_for_tests();
    bp::reset_windows_for_tests();
    reset_menus_for_tests();
    bp::reset_menu_manager_for_tests();
    reset_data_source_bridge_for_tests();
  }
  BwrkEditArea& Area() {
    canvas* c = NewPicture(300, 400, nullptr, 0xFFFFFFFFu, false);
    EXPECT_NE(c, nullptr);
    pictures_.push_back(c);
    bp::WindowRef w = bp::NewWindow(bp::RegionRect{100, 50, 900, 650}, "", true, 0, true, true, 0);
    areas_.push_back(std::make_unique<BwrkEditArea>(LongRect{0, 0, 800, 600}, c, w, false));
    return *areas_.back();
  }
  static void run(const char* key, int32_t selection = 0) {
    const menus::CommandHandler* h = menus::get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(menus::CommandCall{key, -1, nullptr, selection, 0, 1});
  }
  std::vector<canvas*> pictures_;
  std::vector<std::unique_ptr<BwrkEditArea>> areas_;
};

TEST_F(ViewMenuCommandsTest, TheNextStepSkipsScalesWithinTheSlackAndStopsAtTheEnds) {
  BwrkEditArea& a = Area();
  const std::vector<int32_t>& ladder = zoom_ladder();
  const int32_t one = ladder[7];  // 100 %
  ASSERT_EQ(one, kOne);
  struct Case {
    int32_t scale;
    int32_t larger, smaller;
  };
  const Case cases[] = {
      {kOne, ladder[8], ladder[6]},
      {kOne + 8, ladder[8], ladder[6]},  // within the slack: still 100 %
      {kOne + 9, ladder[8], kOne},
      {ladder.back(), ladder.back(), ladder[ladder.size() - 2]},
      {ladder.front(), ladder[1], ladder.front()},
      {ladder.back() * 2, ladder.back(), ladder.back()},
  };
  for (const Case& c : cases) {
    a.document->view_scale = c.scale;
    EXPECT_EQ(bv::next_zoom_step(&a, true), c.larger) << c.scale;
    EXPECT_EQ(bv::next_zoom_step(&a, false), c.smaller) << c.scale;
  }
  EXPECT_EQ(bv::next_zoom_step(nullptr, true), 0);

  // Through the items, on the current area.
  set_current_edit_area(&a);
  a.document->view_scale = kOne;
  run("MenuWindow|Zoom_In");
  EXPECT_EQ(a.document->view_scale, ladder[8]);
  run("MenuWindow|Zoom_Out");
  run("MenuWindow|Zoom_Out");
  EXPECT_EQ(a.document->view_scale, ladder[6]);
}

TEST_F(ViewMenuCommandsTest, WithoutAnEditAreaTheZoomItemsDoNothing) {
  BwrkEditArea& a = Area();
  a.document->view_scale = kOne;
  set_current_edit_area(nullptr);
  for (const char* key : {"MenuWindow|Zoom_In", "MenuWindow|Zoom_Out", "MenuWindow|Zoom_To_Fit"}) {
    run(key);
    EXPECT_EQ(a.document->view_scale, kOne) << key;
  }
}

TEST_F(ViewMenuCommandsTest, ADocumentItemMakesOnlyAnotherDocumentCurrent) {
  BwrkEditArea& first = Area();
  BwrkEditArea& second = Area();
  menus::menu_dispatch_globals().open_edit_areas = {&first, &second};
  menus::window_menu_state().first_document_item = 5;
  set_current_edit_area(&first);
  set_current_picture(first.document);
  const int32_t menu = int32_t(30) << 16;
  struct Case {
    int32_t selection;
    canvas* current;
  };
  const Case cases[] = {
      {menu | 5, first.document},   // the current document's own item
      {menu | 7, first.document},   // past the list
      {menu | 4, first.document},   // before it
      {6, first.document},          // no menu
      {menu | 6, second.document},  // the second document
  };
  for (const Case& c : cases) {
    run(menus::kSetCurrentImageKey, c.selection);
    EXPECT_EQ(get_current_picture(), c.current) << std::hex << c.selection;
  }
}

TEST_F(ViewMenuCommandsTest, TheScreenModeSwitchSaysItIsNotAvailableUntilBound) {
  const uint32_t lines = alert_log_line_count();
  run("MenuWindow|Screen_Mode_Toggle");
  EXPECT_EQ(alert_log_line_count(), lines + 1);
  int toggles = 0;
  menus::register_named_entry_point("toggle_screen_mode",
                                    [&](const menus::EntryArguments&) { return ++toggles; });
  run("MenuWindow|Screen_Mode_Toggle");
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(alert_log_line_count(), lines + 1);
}

}  // namespace
}  // namespace view_menu_commands_test
