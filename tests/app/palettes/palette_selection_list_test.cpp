// The selections palette's list: rebuilt from the open selection library
// whenever the library changes, a click on a cell picks its entry, and
// friskets dragged over it find it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteMenus.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/ResourceFileHelpers.h"
#include "platform/os/endian.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace palette_selection_list_test {

class SelectionList : public ::testing::Test {
 protected:
  void SetUp() override {
    install_palettes_services();
    const std::filesystem::path dir = bwtest::FreshDir("palette_selection_list");
    path = (dir / "Shapes.selections").string();
    ASSERT_TRUE(
        create_resource_file(TVXStringUTF8(path.c_str()), bp::FourCC("QZPF"), bp::FourCC("QZPC")));
    window = bp::NewWindow({0, 0, 200, 100}, "palette", true, 0, true, false, 0);
    window->surface = &surface;
  }
  void TearDown() override {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    reset_selection_library_for_tests();
    reset_palette_menus_for_tests();
  }
  uint32_t At(int32_t x, int32_t y) const { return surface.pixel(x, y) & 0xFFFFFFu; }

  std::string path;
  bp::Surface surface{200, 100};
  bp::WindowRef window = nullptr;
};

TEST_F(SelectionList, TheListFollowsTheLibraryAndPicksTheRowClicked) {
  palette_rect_item item{nullptr, window, QDRect{10, 20, 74, 100}};
  std::unique_ptr<CPalettedBuddy> made = create_palette_buddy(&item, "Selection List");
  auto* list = dynamic_cast<CSelectionBuddy*>(made.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CSelectionBuddy::live(), list);
  EXPECT_TRUE(list->items().empty());

  ASSERT_TRUE(open_selection_library(path));
  std::string stored;
  ASSERT_TRUE(add_library_entry(false, path, "Box", seltest::square_block(0, 0, 8), &stored));
  ASSERT_TRUE(add_library_entry(false, path, "Tall", seltest::square_block(0, 0, 2), &stored));
  ASSERT_EQ(list->items().size(), 2u) << "adding an entry rebuilt the list";
  EXPECT_EQ(list->items()[0]->Name(), "Box");
  EXPECT_EQ(chosen_library_entry_name(), "Box") << "the first row is chosen";

  // Icon cells of 35 pixels sharing their borders: the second is at 34.
  EXPECT_EQ(list->Click(window, item.rect, LongPoint{20 + 40, 10 + 5}, 0, 0), 1);
  EXPECT_EQ(list->selected(), 2u);
  EXPECT_EQ(chosen_library_entry_name(), "Tall");
  EXPECT_EQ(list->Click(window, item.rect, LongPoint{20 + 5, 10 + 40}, 100, 0), 0)
      << "no entry in the second row";

  // Friskets dragged over the list: it covers its rectangle of the shown
  // window (global points) and frames it in exclusive-or.
  window->bounds = {300, 200, 500, 300};
  EXPECT_TRUE(live_selection_list_covers(LongPoint{300 + 25, 200 + 15}));
  EXPECT_FALSE(live_selection_list_covers(LongPoint{300 + 5, 200 + 15}));
  window->visible = false;
  EXPECT_FALSE(live_selection_list_covers(LongPoint{300 + 25, 200 + 15}));
  window->visible = true;
  const uint32_t before = At(20, 10);
  frame_live_selection_list(true);
  EXPECT_NE(At(20, 10), before);
  EXPECT_NE(At(21, 11), before);
  frame_live_selection_list(false);
  EXPECT_EQ(At(20, 10), before);

  made.reset();
  EXPECT_EQ(CSelectionBuddy::live(), nullptr);
  EXPECT_FALSE(live_selection_list_covers(LongPoint{300 + 25, 200 + 15}));
  refresh_selection_list();  // without a list nothing happens
}

TEST(MaskColourSwatch, AClickOpensThePickerOnTheMaskColour) {
  install_palettes_services();
  const auto click = Quarn::Brushwerk::Menus::rect_program_click_proc("Set Mask Color");
  ASSERT_NE(click, nullptr);
  bp::ScriptColorPickerAnswer(bp::RGBColor16{0, 0, 0xFFFF});
  EXPECT_TRUE(click(nullptr, bp::EventRecord{}));
  EXPECT_EQ(mask_colour(), 0x000000FFu);
  bp::reset_dialogs_for_tests();
}

}  // namespace palette_selection_list_test
