// The Scripts palette's list rectangle: rows drawn from the first row in
// view with their frames, highlight, disclosure and end line, and presses
// that select, extend, clear and expand through the marks in the script.
#include "app/palettes/ScriptListPanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptList.h"
#include "app/scripts/scripts_wiring.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace script_list_panel_test {
namespace {

namespace bp = bw::platform;
using namespace bw::scriptcore;

bool plain_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  return op < kScriptPrint || skip_record_payload(stream, *header);
}

// The list: four 20-pixel rows and the line under them, at (10, 10).
constexpr QDRect kList{10, 10, 10 + 4 * 20 + 1, 110};

std::vector<uint8_t> list_record() {
  std::vector<uint8_t> r(2, 0xFF);
  for (const char* text : {"", "Script List", "Script List", "Script List"}) {
    std::vector<uint8_t> f(64, 0);
    f[0] = uint8_t(std::strlen(text));
    std::memcpy(&f[1], text, f[0]);
    r.insert(r.end(), f.begin(), f.end());
  }
  return r;
}

class ScriptListPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_scripts_for_tests();
    palettes::reset_script_list_panel_for_tests();
    ASSERT_TRUE(init_empty_script_registry_for_tests());
    for (int16_t t = 7; t < kScriptRecordTypeCount && type_ < 0; ++t) {
      const RecordTypeEntry* e = record_type_entry(t);
      if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) type_ = t;
    }
    ASSERT_TRUE(register_session_record_type(type_, plain_handler, 0));
    const std::string path = (bwtest::FreshDir("script_list_panel") / "Sessions.dat").string();
    ASSERT_TRUE(create_session_data_file(path));
    file_ = open_session_data_file(path, SessionAccess::kReadWrite);
    ASSERT_NE(file_, nullptr);
    palettes::register_script_list_procedures();
    auto record = std::make_unique<legacy_palette>();
    record->id = 77;
    record->content = std::make_unique<compiled_palette>();
    record->window = bp::NewWindow({200, 300, 340, 420}, "Scripts", true, 0, true, false, 0);
    record->window->surface = &surface_;
    palette_ = add_legacy_palette(std::move(record));
    list_.bounds_ = list_.frame = kList;
    list_.read_record(list_record());
    list_.attach(palette_);
  }
  void TearDown() override {
    remove_legacy_palette(77);
    Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
    reset_scripts_for_tests();
  }
  // Shows a new script of records with these payload sizes.
  void Show(const std::vector<int>& payloads) {
    std::vector<uint8_t> bytes;
    for (int payload : payloads) {
      std::vector<uint8_t> r(size_t(8 + payload), 0);
      bp::StoreBE16(&r[0], uint16_t(type_));
      bp::StoreBE32(&r[4], uint32_t(r.size()));
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    SessionEntryStream w;
    ASSERT_TRUE(create_session_entry_stream(file_, &w));
    ASSERT_TRUE(session_write(&w, bytes.data(), int32_t(bytes.size())));
    close_session_entry_stream(&w);
    show_script_in_list(file_, w.entry);
  }
  // A press at a point of the window, as the palettes hand it over.
  bool Press(int32_t h, int32_t v, uint16_t modifiers = 0) {
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    press.h = int16_t(h);
    press.v = int16_t(v);
    press.modifiers = modifiers;
    // Far apart in time: never a double click.
    when_ += 1000;
    press.when = when_;
    return list_.click(press, h, v);
  }
  // "s" selected, "e" expanded, "-" neither, per row.
  std::string Marks() {
    std::vector<ScriptListRow> rows;
    script_list_rows(&rows);
    std::string marks;
    for (const ScriptListRow& r : rows)
      marks += (r.item.options & 1) != 0 ? 'e' : r.selected() ? 's' : '-';
    return marks;
  }
  uint32_t Pixel(int x, int y) { return surface_.pixel(x, y) & 0xFFFFFFu; }

  int16_t type_ = -1;
  uint32_t when_ = 0;
  SessionDataFile* file_ = nullptr;
  bp::Surface surface_{120, 140};
  legacy_palette* palette_ = nullptr;
  palettes::quickdraw_rect_object list_;
};

TEST_F(ScriptListPanel, RowsAreFramedHighlightedAndEndAtADarkerLine) {
  Show({0, 0, 4});
  ASSERT_TRUE(select_script_list_row(1, false));
  PaletteDrawTarget target;
  ASSERT_TRUE(list_.draw(target, QDRect{0, 0, 140, 120}, kPaletteDrawPhase));
  EXPECT_EQ(script_list_state().visible_rows, 4) << "(81 - 1) / 20 rows fit";
  EXPECT_EQ(Pixel(10, 10), palettes::kScriptListFrameGrey);
  EXPECT_EQ(Pixel(100, 20), 0xFFFFFFu) << "a row not selected is white";
  EXPECT_EQ(Pixel(100, 40), palettes::theme_highlight_color()) << "row 1 is selected";
  EXPECT_EQ(Pixel(100, 70), palettes::kScriptListEndGrey) << "the top of the first empty row";
  EXPECT_EQ(Pixel(100, 80), 0xFFFFFFu) << "an empty row";
  // Row 2's record has a field: its triangle points right from x 15.
  EXPECT_EQ(Pixel(15, 60), 0u);
  EXPECT_NE(Pixel(15, 20), 0u) << "a bare record has no triangle";

  script_list_state().top_row = 2;
  ASSERT_TRUE(list_.draw(target, QDRect{0, 0, 140, 120}, kPaletteDrawPhase));
  EXPECT_EQ(Pixel(15, 20), 0u) << "drawn from the first row in view";
  EXPECT_EQ(Pixel(100, 30), palettes::kScriptListEndGrey) << "under the one row left";
}

TEST_F(ScriptListPanel, PressesSelectExtendClearAndExpand) {
  EXPECT_FALSE(Press(50, 15)) << "no script shown";
  Show({0, 0, 4, 0});
  struct Case {
    int32_t h, v;
    uint16_t modifiers;
    const char* marks;
  } cases[] = {
      {50, 15, 0, "s---"},                   // a plain press selects its row
      {50, 55, bp::kModifierShift, "sss-"},  // Shift extends from the selected row
      {50, 35, 0, "-s--"},                   // a plain press selects its row alone
      {50, 35, 0, "-s--"},                   // the one row selected stays so
      {50, 90, 0, "----"},                   // below the rows: nothing selected
      {12, 55, 0, "--e-"},                   // the disclosure area expands
      {12, 55, 0, "----"},                   // and collapses again
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Press(c.h, c.v, c.modifiers));
    EXPECT_EQ(Marks(), c.marks) << "press at " << c.h << "," << c.v;
  }
  EXPECT_FALSE(Press(50, 120)) << "outside the list";
}

// A Control-press opens the list's menu, with a script shown or none.
TEST_F(ScriptListPanel, AControlPressOpensTheListsMenu) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  for (const bool shown : {false, true}) {
    if (shown) Show({0, 0});
    const size_t before = bp::popped_up_menus().size();
    EXPECT_TRUE(Press(50, 15, bp::kModifierControl)) << shown;
    ASSERT_EQ(bp::popped_up_menus().size(), before + 1) << shown;
    EXPECT_EQ(bp::popped_up_menus().back().menu_id, 1515) << shown;
    // It opens under the pointer, on the screen, not at the palette's own
    // coordinates.
    int32_t h = 50, v = 15;
    bp::LocalToGlobal(palette_->window, &h, &v);
    EXPECT_EQ(bp::popped_up_menus().back().left, h) << shown;
    EXPECT_EQ(bp::popped_up_menus().back().top, v) << shown;
    EXPECT_NE(h, 50);
  }
  EXPECT_EQ(Marks(), "--") << "the press selects nothing";
  CloseResFile(file);
}

}  // namespace
}  // namespace script_list_panel_test
