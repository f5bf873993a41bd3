// Look-ups of the string tables by position, and the display rectangles.
#include <gtest/gtest.h>

#include "app/framework/DisplayRects.h"
#include "app/framework/TableStrings.h"
#include "app/services/StringTables.h"
#include "platform/os/system.h"
#include "platform/toolbox/display.h"

namespace ut = Quarn::Brushwerk::Utility;

namespace {

StringTables dialogs_tables() {
  StringTables tables;
  EXPECT_TRUE(tables.ReadText(R"(<strings>
      <category key="Dialogs">
        <string key="OK" value="OK text"/>
        <string key="Cancel" value="Cancel text"/>
        <string key="Skipped" value="no" os="win"/>
        <string key="Cancel" value="Cancel again"/>
      </category>
    </strings>)",
                              false, false));
  return tables;
}

}  // namespace

TEST(TableStrings, LooksUpByIndexKeyAndSeparator) {
  const StringTables tables = dialogs_tables();
  EXPECT_EQ(ut::GetTableStringWide(tables, L"Dialogs|OK", L'|'), L"OK text");
  EXPECT_EQ(ut::GetTableStringByIndex(tables, L"Dialogs", 0), L"OK text");
  // A key defined twice keeps its second text and index; the counter moved
  // on twice, and a string left out by its "os" did not move it.
  EXPECT_EQ(ut::GetTableStringIndex(tables, L"Dialogs", L"Cancel"), 2);
  EXPECT_EQ(ut::GetTableStringByIndex(tables, L"Dialogs", 2), L"Cancel again");
  EXPECT_EQ(ut::GetTableKeyByIndex(tables, L"Dialogs", 2), L"Cancel");
  EXPECT_EQ(ut::GetTableStringByIndex(tables, L"Dialogs", 1), L"");
  EXPECT_EQ(ut::GetTableStringByIndex(tables, L"Missing", 0), L"");
  EXPECT_EQ(ut::GetTableKeyByIndex(tables, L"Dialogs", 9), L"");
  EXPECT_EQ(ut::GetTableStringIndex(tables, L"Dialogs", L"Nope"), 0);
  EXPECT_EQ(ut::GetTableStringIndex(tables, L"Missing", L"OK"), 0);
}

TEST(DisplayRects, MainDisplayNotTheUnionAndLegacyWindowsTakeFifteen) {
  bw::platform::DisplayInfo left;
  left.bounds = {-800, 0, 0, 600};
  bw::platform::DisplayInfo main;
  main.bounds = {0, 0, 1280, 1024};
  main.main = true;
  bw::platform::SetHeadlessDisplays({left, main});

  ut::Rect rect{1, 2, 3, 4};
  ut::GetMainDisplayRect(rect);
  const int32_t bar = bw::platform::MenuBarHeight();
  EXPECT_EQ(rect, (ut::Rect{0, bar, 1280, 1024 - bar}));

  ut::Rect usable;
  ut::GetUsableDisplayRect(usable);
  EXPECT_EQ(usable, rect);
  bw::platform::SetUserDefaultBool("LegacyDocumentWindow", true);
  ut::GetUsableDisplayRect(usable);
  EXPECT_EQ(usable, (ut::Rect{0, bar, 1280 - 15, 1024 - bar - 15}));
  bw::platform::SetUserDefaultBool("LegacyDocumentWindow", false);
  bw::platform::reset_displays_for_tests();
}

TEST(DisplayRects, RectToQDRect) {
  const QDRect r = ut::RectToQDRect(ut::Rect{10, 20, 30, 40});
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 60);
  EXPECT_EQ(r.right, 40);
}
