// The Sketch Pad's records: what each hands the book's owner, the shift-only
// flag of New Page, the Remove enabler and the image browser that has no
// bundle on this platform.
#include "app/menus/SketchPadCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menu_command_fixture.h"
#include "app/menus/menus_wiring.h"
#include "platform/toolbox/menus.h"

namespace sketch_pad_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class SketchPadCommandsTest : public menu_command_fixture::MenuCommandFixture {
 protected:
  static void Run(const char* key, int16_t modifiers = 0) {
    CommandCall call;
    call.value = modifiers;
    RunRecord(key, call);
  }
};

TEST(SketchPadModifiers, ShiftOnlyMeansShiftAloneOfTheFourKeys) {
  struct Case {
    int16_t modifiers;
    bool shift_only;
  };
  const Case cases[] = {{0x0200, true},  {0x0A00, false}, {0x0300, false}, {0x1200, false},
                        {0x0000, false}, {0x0201, true},  {0x0800, false}};
  for (const Case& c : cases) EXPECT_EQ(shift_only(c.modifiers), c.shift_only) << c.modifiers;
}

TEST_F(SketchPadCommandsTest, TheRecordsHandTheBookTheirArguments) {
  std::vector<std::vector<int32_t>> pages;
  register_named_entry_point("run_new_page_dialog", [&pages](const EntryArguments& a) {
    pages.push_back(a.numbers);
    return 0;
  });
  Run("MenuPage|New_Page", 0x0A00);  // shift and option
  Run("MenuPage|New_Page", 0x0200);  // shift alone
  EXPECT_EQ(pages, (std::vector<std::vector<int32_t>>{{1, 0}, {1, 1}}));

  std::vector<int32_t> brushes;
  register_named_entry_point("set_current_sketch_pad_brush", [&brushes](const EntryArguments& a) {
    brushes.push_back(a.number(0));
    return 0;
  });
  Run("Brushes|Marker");
  EXPECT_EQ(brushes, std::vector<int32_t>{7});
  for (const SketchPadBrush& b : sketch_pad_brushes())
    EXPECT_EQ(find_command_record(b.key)->enabler_class, 1) << b.key;  // document open

  std::vector<int32_t> steps;
  register_named_entry_point("go_to_adjacent_page", [&steps](const EntryArguments& a) {
    steps.push_back(a.number(0));
    return 0;
  });
  Run("MenuWindow|Next_Canvas");
  Run("MenuWindow|Previous_Canvas");
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 0}));
}

TEST_F(SketchPadCommandsTest, RemoveNeedsSeveralPages) {
  EXPECT_FALSE(EnabledAfter("MenuPage|Remove"));  // no book
  int32_t several = 0;
  register_named_entry_point("book_has_several_pages",
                             [&several](const EntryArguments&) { return several; });
  EXPECT_FALSE(EnabledAfter("MenuPage|Remove"));  // a book of one page
  several = 1;
  EXPECT_TRUE(EnabledAfter("MenuPage|Remove"));
}

TEST_F(SketchPadCommandsTest, TheImageBrowserWithoutABundleDoesNothing) {
  int saves = 0;
  register_named_entry_point("SaveCurrentSketchPage", [&saves](const EntryArguments&) {
    ++saves;
    return 0;
  });
  EXPECT_FALSE(EnabledAfter("MenuWindow|ImageBrowser"));
  Run("MenuWindow|ImageBrowser");
  EXPECT_EQ(saves, 0);  // not even the page is saved

  std::vector<int32_t> shown;
  register_named_entry_point("image_browser", [&shown](const EntryArguments& a) {
    shown.push_back(a.number(0));
    return 0;
  });
  EXPECT_TRUE(EnabledAfter("MenuWindow|ImageBrowser"));
  EXPECT_FALSE(show_image_browser());  // a book of no pages
  EXPECT_EQ(saves, 1);
  register_named_entry_point("sketchbook_page_count", [](const EntryArguments&) { return 3; });
  EXPECT_TRUE(show_image_browser());
  EXPECT_EQ(shown, std::vector<int32_t>{3});
}

}  // namespace sketch_pad_commands_test
