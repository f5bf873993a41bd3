// The script list's scroll bar: its range is the shown script's rows, an
// arrow moves the first row by one, a page area by the rows in view less
// one, and the first row stays within the bar's range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ListScrollBars.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptList.h"
#include "app/scripts/scripts_wiring.h"
#include "platform/os/endian.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace script_list_scroll_test {
namespace {

namespace bp = bw::platform;
using namespace bw::scriptcore;

bool plain_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  return op < kScriptPrint || skip_record_payload(stream, *header);
}

class ScriptListScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_scripts_for_tests();
    ASSERT_TRUE(init_empty_script_registry_for_tests());
    for (int16_t t = 7; t < kScriptRecordTypeCount && type_ < 0; ++t) {
      const RecordTypeEntry* e = record_type_entry(t);
      if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) type_ = t;
    }
    ASSERT_TRUE(register_session_record_type(type_, plain_handler, 0));
    const std::string path = (bwtest::FreshDir("script_list_scroll") / "Sessions.dat").string();
    ASSERT_TRUE(create_session_data_file(path));
    file_ = open_session_data_file(path, SessionAccess::kReadWrite);
    ASSERT_NE(file_, nullptr);
    register_list_scroll_procedures();
    auto record = std::make_unique<legacy_palette>();
    record->id = 76;
    record->content = std::make_unique<compiled_palette>();
    record->window = bp::NewWindow({0, 0, 115, 60}, "Script", true, 0, true, false, 0);
    palette_ = add_legacy_palette(std::move(record));
    // Arrows at v 0..15 and 45..60, the track between.
    bar_ = std::make_unique<scroll_bar_object>(QDRect{0, 100, 60, 115}, "Script List");
    bar_->attach(palette_);
    bar_->palette_shown(true);
  }
  void TearDown() override {
    bar_.reset();
    remove_legacy_palette(76);
    Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
    reset_scripts_for_tests();
  }
  // Shows a new script of `count` empty records.
  void Show(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      uint8_t r[8] = {};
      bp::StoreBE16(&r[0], uint16_t(type_));
      bp::StoreBE32(&r[4], 8);
      bytes.insert(bytes.end(), r, r + 8);
    }
    SessionEntryStream w;
    ASSERT_TRUE(create_session_entry_stream(file_, &w));
    ASSERT_TRUE(session_write(&w, bytes.data(), int32_t(bytes.size())));
    close_session_entry_stream(&w);
    show_script_in_list(file_, w.entry);
  }
  bool Press(int16_t v) {
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    return bar_->click(press, 105, v);
  }

  int16_t type_ = -1;
  SessionDataFile* file_ = nullptr;
  legacy_palette* palette_ = nullptr;
  std::unique_ptr<scroll_bar_object> bar_;
};

TEST_F(ScriptListScroll, TheBarSpansTheRowsOutOfViewAndStepsARowAndAPage) {
  Show(12);
  script_list_state().visible_rows = 4;
  bar_->redraw(false);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar_->control), 12 - 4);

  EXPECT_TRUE(Press(50));  // the down arrow
  EXPECT_EQ(script_list_state().top_row, 1);
  EXPECT_TRUE(Press(40));  // below the thumb: a page of 4 - 1 rows
  EXPECT_EQ(script_list_state().top_row, 4);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Press(50));
  EXPECT_EQ(script_list_state().top_row, 8) << "held at the range's end";
  EXPECT_EQ(bp::GetControlValue(bar_->control), 8);
  EXPECT_TRUE(Press(5));  // the up arrow
  EXPECT_EQ(script_list_state().top_row, 7);
}

TEST_F(ScriptListScroll, AScriptThatFitsOrNoScriptLeavesTheBarWithoutARange) {
  EXPECT_FALSE(Press(50)) << "no script shown";
  Show(3);
  script_list_state().visible_rows = 4;
  bar_->redraw(false);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar_->control), 0);
  EXPECT_EQ(bar_->control->hilite, bp::kControlInactivePart);
  close_script_list();
  bar_->redraw(false);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar_->control), 0);
}

}  // namespace
}  // namespace script_list_scroll_test
