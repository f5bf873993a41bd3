// The script list over a real session data file: rows with stroke grouping
// and described values, the marks kept in the record headers, and the
// clipboard commands' all-or-nothing edits.
#include "app/scripts/ScriptList.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptPaletteCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace script_list_test {
namespace {

namespace fs = std::filesystem;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

int16_t g_valued = -1;  // a record type whose handler describes one int16 of 0..100

bool valued_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  if (op == kScriptDescribe) describe_integer16(1, record_stream_tell(stream), 0, 100);
  if (op >= kScriptPrint) return skip_record_payload(stream, *header);
  return true;
}

int16_t g_texted = -1;  // a record type: a padded text, then an int16 of 0..100

bool texted_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  if (op != kScriptDescribe) return op < kScriptPrint || skip_record_payload(stream, *header);
  std::vector<uint8_t> payload;
  const int32_t at = record_stream_tell(stream);
  if (read_record_payload(stream, *header, &payload) != 0 || payload.empty()) return false;
  const int32_t size = (payload[0] + 2) & ~1;
  describe_pstring(2, at, size);
  describe_integer16(1, at + size, 0, 100);
  return true;
}

int16_t g_kinds = -1;  // a record type: a boolean, an int16, a 16.16, a colour, a text

bool kinds_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  if (op == kScriptDescribe) {
    const int32_t at = record_stream_tell(stream);
    describe_boolean8(1, at);
    describe_integer16(1, at + 2, -100, 100);
    describe_fixed(1, at + 4, 0, 0x7FFFFFFF);
    describe_colour(1, at + 8, 0);
    describe_pstring(2, at + 12, 4);
  }
  return op < kScriptPrint || skip_record_payload(stream, *header);
}

// A record of g_texted type.
std::vector<uint8_t> Texted(const std::string& text, int16_t value, uint16_t flags) {
  std::vector<uint8_t> r(8);
  StoreBE16(&r[0], uint16_t(g_texted));
  StoreBE16(&r[2], flags);
  r.push_back(uint8_t(text.size()));
  r.insert(r.end(), text.begin(), text.end());
  if (r.size() % 2 != 0) r.push_back(0);
  r.resize(r.size() + 2);
  StoreBE16(&r[r.size() - 2], uint16_t(value));
  StoreBE32(&r[4], uint32_t(r.size()));
  return r;
}

// A record: header and `payload` bytes of `fill`.
std::vector<uint8_t> Rec(int16_t type, int32_t payload, uint8_t fill = 0, uint16_t flags = 0) {
  std::vector<uint8_t> r(size_t(8 + payload), fill);
  StoreBE16(&r[0], uint16_t(type));
  StoreBE16(&r[2], flags);
  StoreBE32(&r[4], uint32_t(8 + payload));
  return r;
}

// The script messages shown, in order.
std::vector<int16_t>& Shown() {
  static std::vector<int16_t> shown;
  return shown;
}

class ScriptList : public ::testing::Test {
 protected:
  void SetUp() override {
    Shown().clear();
    set_shown_table_message_watcher([](int16_t table, int16_t index) {
      if (table == kScriptMessages) Shown().push_back(index);
    });
    reset_scripts_for_tests();
    ASSERT_TRUE(init_empty_script_registry_for_tests());
    for (int16_t t = 7; t < kScriptRecordTypeCount && g_valued < 0; ++t) {
      const RecordTypeEntry* e = record_type_entry(t);
      if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) g_valued = t;
    }
    ASSERT_TRUE(register_session_record_type(g_valued, valued_handler, 0));
    for (int16_t t = int16_t(g_valued + 1); t < kScriptRecordTypeCount && g_texted < 0; ++t) {
      const RecordTypeEntry* e = record_type_entry(t);
      if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) g_texted = t;
    }
    ASSERT_TRUE(register_session_record_type(g_texted, texted_handler, 0));
    for (int16_t t = int16_t(g_texted + 1); t < kScriptRecordTypeCount && g_kinds < 0; ++t) {
      const RecordTypeEntry* e = record_type_entry(t);
      if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) g_kinds = t;
    }
    ASSERT_TRUE(register_session_record_type(g_kinds, kinds_handler, 0));
    path_ = (bwtest::FreshDir("script_list") / "Sessions.dat").string();
    ASSERT_TRUE(create_session_data_file(path_));
    file_ = open_session_data_file(path_, SessionAccess::kReadWrite);
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    set_shown_table_message_watcher(nullptr);
    reset_scripts_for_tests();
    g_valued = -1;
    g_texted = -1;
    g_kinds = -1;
  }

  // Shows a new entry holding the records given.
  void Show(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> bytes;
    for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    SessionEntryStream w;
    ASSERT_TRUE(create_session_entry_stream(file_, &w));
    entry_ = w.entry;
    if (!bytes.empty()) {
      ASSERT_TRUE(session_write(&w, bytes.data(), int32_t(bytes.size())));
    }
    close_session_entry_stream(&w);
    show_script_in_list(file_, entry_);
  }
  std::vector<uint8_t> Bytes() {
    SessionEntryStream r;
    EXPECT_TRUE(open_session_entry_stream(file_, &r, entry_));
    std::vector<uint8_t> b(size_t(get_session_entry_length(file_, entry_)));
    if (!b.empty()) {
      EXPECT_TRUE(session_read_bytes(&r, b.data(), int32_t(b.size())));
    }
    close_session_entry_stream(&r);
    return b;
  }
  std::vector<ScriptListRow> Rows() {
    std::vector<ScriptListRow> rows;
    EXPECT_TRUE(script_list_rows(&rows));
    return rows;
  }
  // The record types of the script, in order.
  std::vector<int16_t> Types() {
    const std::vector<uint8_t> b = Bytes();
    std::vector<int16_t> types;
    for (size_t at = 0; at + 8 <= b.size(); at += LoadBE32(&b[at + 4]))
      types.push_back(int16_t(LoadBE16(&b[at])));
    return types;
  }

  std::string path_;
  SessionDataFile* file_ = nullptr;
  int16_t entry_ = -1;
};

TEST_F(ScriptList, AStrokeIsOneRowUntilExpandedAndItsMarksStayInTheFile) {
  std::vector<std::vector<uint8_t>> records = {Rec(g_valued, 2)};
  records.push_back(Rec(kRecordStrokeStart, 4));
  for (int i = 0; i < 5; ++i) records.push_back(Rec(kRecordStrokePoint, 10, uint8_t(i)));
  records.push_back(Rec(kRecordStrokeEnd, 0));
  records.push_back(Rec(g_valued, 2));
  Show(records);
  std::vector<ScriptListRow> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].item.position, 10);
  EXPECT_EQ(rows[1].item.size, 12 + 5 * 18 + 8);

  // Copying the collapsed stroke copies all seven records.
  ASSERT_TRUE(select_script_list_row(1, false));
  ASSERT_TRUE(copy_script_list_items());
  EXPECT_EQ(script_list_state().clipboard.size(), size_t(12 + 5 * 18 + 8));
  EXPECT_EQ(LoadBE16(&script_list_state().clipboard[2]) & kRecordSelected, 0)
      << "the copy carries no selection mark";

  // Expanded: its start, then five points and the end one level deeper.
  ASSERT_TRUE(toggle_script_list_expanded(1));
  EXPECT_NE(LoadBE16(&Bytes()[12]) & kRecordExpanded, 0) << "kept in the header";
  rows = Rows();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1].item.depth, 0);
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(rows[size_t(i)].item.depth, 1) << i;
  EXPECT_EQ(rows[8].item.depth, 0);

  // Shown again later, the list still has the stroke open.
  close_script_list();
  show_script_in_list(file_, entry_);
  EXPECT_EQ(Rows().size(), 9u);
  EXPECT_TRUE(script_list_state().has_selection);
}

TEST_F(ScriptList, CopyNeedsRecordsThatFollowOneAnother) {
  Show({Rec(g_valued, 2, 1, kRecordSelected), Rec(g_valued, 2, 2),
        Rec(g_valued, 2, 3, kRecordSelected)});
  script_list_state().clipboard = {9, 9};
  EXPECT_FALSE(copy_script_list_items());
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), kScriptListMessageNotContiguous);
  EXPECT_EQ(script_list_state().clipboard, (std::vector<uint8_t>{9, 9}));
  // A shift-click fills the gap; then the three copy as one run.
  ASSERT_TRUE(select_script_list_row(1, true));
  EXPECT_TRUE(copy_script_list_items());
  EXPECT_EQ(script_list_state().clipboard.size(), 30u);
  // A plain click leaves only its own row selected.
  ASSERT_TRUE(select_script_list_row(2, false));
  std::vector<bool> selected;
  for (const ScriptListRow& r : Rows()) selected.push_back(r.selected());
  EXPECT_EQ(selected, (std::vector<bool>{false, false, true}));
}

TEST_F(ScriptList, ClearAndPasteRewriteTheScriptWhole) {
  const int16_t v = g_valued, end = kRecordStrokeEnd;
  Show({Rec(v, 2, 1, kRecordSelected), Rec(end, 0), Rec(v, 4, 2, kRecordSelected), Rec(end, 0),
        Rec(v, 6, 3, kRecordSelected)});
  const int32_t before = get_session_entry_length(file_, entry_);
  ASSERT_TRUE(clear_script_list_items());
  EXPECT_EQ(get_session_entry_length(file_, entry_), before - (10 + 12 + 14));
  EXPECT_EQ(Types(), (std::vector<int16_t>{end, end}));
  EXPECT_FALSE(script_list_state().has_selection);

  // Nothing selected, or two rows: paste does nothing.
  script_list_state().clipboard = Rec(v, 2, 7);
  EXPECT_FALSE(paste_script_list_items());
  ASSERT_TRUE(select_all_script_list_items());
  EXPECT_FALSE(paste_script_list_items());
  // One row: the clipboard goes before it, and the marks go.
  ASSERT_TRUE(select_script_list_row(1, false));
  ASSERT_TRUE(paste_script_list_items());
  EXPECT_EQ(Types(), (std::vector<int16_t>{end, v, end}));
  for (const ScriptListRow& r : Rows()) EXPECT_FALSE(r.selected());

  // An empty script takes the clipboard without a selection.
  Show({});
  ASSERT_TRUE(paste_script_list_items());
  EXPECT_EQ(Types(), (std::vector<int16_t>{v}));
}

TEST_F(ScriptList, AFailedRewriteLeavesTheScriptAsItWas) {
  Show({Rec(g_valued, 2, 1, kRecordSelected), Rec(kRecordStrokeEnd, 0)});
  const std::vector<uint8_t> before = Bytes();
  // A full directory leaves no scratch entry for the new bytes.
  while (new_session_entry(file_) >= 0) {
  }
  EXPECT_FALSE(clear_script_list_items());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ScriptList, ValuesAreDescribedAndEditedWithinTheirRange) {
  Show({Rec(g_valued, 2, 0, kRecordExpanded)});
  std::vector<ScriptListRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].item.kind, kFieldKindInteger16);
  EXPECT_EQ(rows[1].item.position, 8);
  EXPECT_EQ(rows[1].item.depth, 1);
  EXPECT_EQ(set_script_list_value(1, "70000"), ScriptValueEdit::kRejected);
  EXPECT_EQ(set_script_list_value(1, "101"), ScriptValueEdit::kRejected);
  EXPECT_EQ(set_script_list_value(1, "4x"), ScriptValueEdit::kRejected);
  EXPECT_EQ(LoadBE16(&Bytes()[8]), 0);
  EXPECT_EQ(set_script_list_value(1, "42"), ScriptValueEdit::kStored);
  EXPECT_EQ(LoadBE16(&Bytes()[8]), 42);
  EXPECT_EQ(set_script_list_value(0, "1"), ScriptValueEdit::kNotEditable);
}

// What the palette draws of a row: the value in its kind's form (the
// booleans' and the colours' from the shipped table 400), a window of rows
// with the script's row count, and a triangle only on records with fields.
TEST_F(ScriptList, ShownRowsGiveEachValueInItsFormAndTheRowsInView) {
  std::vector<uint8_t> kinds = Rec(g_kinds, 16, 0, kRecordExpanded);
  kinds[8] = 1;
  StoreBE16(&kinds[10], uint16_t(int16_t(-5)));
  StoreBE32(&kinds[12], 0x00018000);
  StoreBE32(&kinds[16], 0x00FF8001);
  kinds[20] = 2;
  kinds[21] = 'a';
  kinds[22] = 'b';
  Show({kinds, Rec(g_valued, 0)});

  std::vector<ScriptListShownRow> rows;
  int32_t total = 0;
  ASSERT_TRUE(script_list_shown_rows(0, 100, &rows, &total));
  ASSERT_EQ(total, 7);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_TRUE(rows[0].disclosure);
  EXPECT_FALSE(rows[0].label.empty());
  EXPECT_TRUE(rows[0].value.empty());
  const char* values[] = {" on", " -5", " 1.500000", " red 255, green 128, blue 1", " \"ab\""};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i + 1].value, values[i]) << "row " << i + 1;
    EXPECT_EQ(rows[i + 1].row.item.depth, 1);
  }
  EXPECT_FALSE(rows[6].disclosure) << "a bare header has nothing to expand";

  ASSERT_TRUE(script_list_shown_rows(5, 4, &rows, &total));
  ASSERT_EQ(rows.size(), 2u) << "the window stops at the script's end";
  EXPECT_EQ(rows[0].row.item.position, 8 + 12);
  EXPECT_EQ(rows[1].row.item.position, 24);
  close_script_list();
  EXPECT_FALSE(script_list_shown_rows(0, 4, &rows, &total));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(total, 0);
}

// The value dialogs: a number outside the row's range beeps and the dialog
// stays; the text dialog starts with the text; Cancel stores nothing.
std::vector<std::string> g_typed;  // one answer per run; empty: Cancel
std::vector<bw::platform::ModalDialog> g_seen;

bw::platform::ModalDialogResult type_value(bw::platform::ModalDialog& dialog) {
  g_seen.push_back(dialog);
  if (g_typed.empty() || g_typed.front().empty())
    return bw::platform::ModalDialogResult::kCancelled;
  dialog.Find(3)->text = g_typed.front();
  g_typed.erase(g_typed.begin());
  return bw::platform::ModalDialogResult::kConfirmed;
}

TEST_F(ScriptList, TheValueDialogsCheckWhatIsTyped) {
  Show({Texted("ab", 7, kRecordExpanded)});
  ASSERT_EQ(Rows().size(), 3u);
  bw::platform::SetModalDialogRunner(&type_value);
  g_seen.clear();
  reset_beep_count_for_tests();
  g_typed = {"70000", "42"};
  EXPECT_TRUE(edit_script_list_value(2));
  EXPECT_EQ(BeepCount(), 1u);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].resource_id, kRangedNumberValueDialog);
  EXPECT_EQ(g_seen[0].Find(3)->text, "7");
  EXPECT_EQ(g_seen[0].Find(5)->text, "0 to 100");
  std::string value;
  ASSERT_TRUE(script_list_value_text(2, &value));
  EXPECT_EQ(value, "42");

  g_seen.clear();
  g_typed = {"longer"};
  EXPECT_TRUE(edit_script_list_value(1));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].resource_id, kTextValueDialog);
  EXPECT_EQ(g_seen[0].Find(3)->text, "ab");
  EXPECT_EQ(Bytes(), Texted("longer", 42, kRecordExpanded));

  g_typed = {""};
  EXPECT_FALSE(edit_script_list_value(2));
  EXPECT_FALSE(edit_script_list_value(0));  // a record row has no value
  EXPECT_EQ(Bytes(), Texted("longer", 42, kRecordExpanded));
  bw::platform::SetModalDialogRunner(nullptr);
}

// A text of another length moves the rest of its record, changes the
// record's length and leaves the records after it whole.
TEST_F(ScriptList, TextValuesMayChangeTheirLength) {
  Show({Texted("ab", 7, kRecordExpanded), Rec(g_valued, 2, 9)});
  ASSERT_EQ(Rows().size(), 4u);
  ASSERT_EQ(Rows()[1].item.kind, kFieldKindPString);
  const struct {
    const char* text;
    ScriptValueEdit result;
  } cases[] = {
      {"abcdefg", ScriptValueEdit::kStored},  // 8 bytes for 4: grows
      {"", ScriptValueEdit::kStored},         // 2 bytes: shrinks
      {"xyz", ScriptValueEdit::kStored},      // 4 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(set_script_list_value(1, c.text), c.result);
    EXPECT_EQ(Bytes(), [&] {
      std::vector<uint8_t> b = Texted(c.text, 7, kRecordExpanded);
      const std::vector<uint8_t> next = Rec(g_valued, 2, 9);
      b.insert(b.end(), next.begin(), next.end());
      return b;
    }());
    EXPECT_EQ(Types(), (std::vector<int16_t>{g_texted, g_valued}));
  }
  const std::vector<uint8_t> before = Bytes();
  EXPECT_EQ(set_script_list_value(1, std::string(256, 'a')), ScriptValueEdit::kRejected);
  EXPECT_EQ(Bytes(), before);
  // The value after the text is found where it moved to.
  EXPECT_EQ(set_script_list_value(2, "42"), ScriptValueEdit::kStored);
  EXPECT_EQ(LoadBE16(&Bytes()[8 + 4]), 42);
}

// The automatic session's entry is shown up to the length recorded when it
// was opened; editing those rows keeps what was recorded after them.
TEST_F(ScriptList, EditsUnderARowLimitKeepTheRestOfTheEntry) {
  Show({Rec(g_valued, 2, 1, kRecordSelected), Rec(g_valued, 2, 2), Rec(g_valued, 2, 3)});
  show_script_in_list(file_, entry_, 20);
  ASSERT_EQ(Rows().size(), 2u);
  ASSERT_TRUE(copy_script_list_items());
  ASSERT_TRUE(clear_script_list_items());
  EXPECT_EQ(Bytes(), [] {
    std::vector<uint8_t> b = Rec(g_valued, 2, 2);
    const std::vector<uint8_t> c = Rec(g_valued, 2, 3);
    b.insert(b.end(), c.begin(), c.end());
    return b;
  }());
  EXPECT_EQ(Rows().size(), 1u) << "the limit moved with the records";
  ASSERT_TRUE(select_script_list_row(0, false));
  ASSERT_TRUE(paste_script_list_items());
  EXPECT_EQ(Types(), (std::vector<int16_t>{g_valued, g_valued, g_valued}));
  EXPECT_EQ(Bytes()[8], 1);
  EXPECT_EQ(Bytes()[28], 3);
  EXPECT_EQ(Rows().size(), 2u);
}

// A pause shows the playing script and selects the next record to play,
// scrolled into the middle of the view.
TEST_F(ScriptList, APausedPlaybackSelectsItsNextRecord) {
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 20; ++i) records.push_back(Rec(g_valued, 2, uint8_t(i)));
  Show(records);
  const int16_t playing = entry_;
  Show({Rec(g_valued, 2)});
  PlaybackState playback;
  playback.stream = open_session_record_stream(file_, playing);
  ASSERT_NE(playback.stream, nullptr);
  ASSERT_TRUE(seek_record_stream(playback.stream, 12 * 10 + 4));  // inside record 12
  player_state().current_playback = &playback;
  script_list_state().visible_rows = 6;
  const bool followed = follow_playback();
  player_state().current_playback = nullptr;
  close_record_stream(playback.stream);
  delete playback.stream;
  ASSERT_TRUE(followed);
  EXPECT_EQ(script_list_state().list_script, playing);
  EXPECT_EQ(script_list_state().selected_row, 13);
  EXPECT_EQ(script_list_state().top_row, 10);
  entry_ = playing;
  std::vector<int32_t> selected;
  const std::vector<ScriptListRow> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected()) selected.push_back(int32_t(i));
  EXPECT_EQ(selected, (std::vector<int32_t>{13}));
}

TEST_F(ScriptList, ARecordWithoutAHandlerEndsTheWalk) {
  int16_t unhandled = -1;
  for (int16_t t = 7; t < kScriptRecordTypeCount && unhandled < 0; ++t) {
    const RecordTypeEntry* e = record_type_entry(t);
    if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) unhandled = t;
  }
  Show({Rec(g_valued, 2), Rec(unhandled, 0, 0, kRecordExpanded), Rec(g_valued, 2)});
  std::vector<ScriptListRow> rows;
  EXPECT_FALSE(script_list_rows(&rows));
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), kScriptListMessageNoHandler);
}

// Parameter records are rows like the others, described by their command's
// handler: type 5 carries a 32-bit value, type 6 a 16-bit one. A record of
// the other width than its command's ends the walk.
TEST_F(ScriptList, ParameterRecordsOfTheirCommandsWidthAreRowsAndDescribed) {
  int16_t wide = -1, narrow = -1;
  for (int16_t i = 1; i < kScriptParameterCount && (wide < 0 || narrow < 0); ++i) {
    const ParameterEntry* p = parameter_entry(i);
    if (p == nullptr || p->handler != nullptr || p->word != 0) continue;
    (wide < 0 ? wide : narrow) = i;
  }
  ASSERT_TRUE(register_parameter_command(wide, valued_handler, true));
  ASSERT_TRUE(register_parameter_command(narrow, valued_handler, false));
  const uint16_t expanded = kRecordExpanded;
  Show({Rec(5, 4, 0, uint16_t(expanded | wide)), Rec(6, 2, 0, uint16_t(expanded | narrow)),
        Rec(g_valued, 2)});
  const std::vector<ScriptListRow> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].item.kind, kFieldKindParameterRecord);
  EXPECT_EQ(rows[1].item.kind, kFieldKindInteger16);
  EXPECT_EQ(rows[1].item.position, 8);
  EXPECT_EQ(rows[2].item.kind, kFieldKindParameterRecord);
  EXPECT_EQ(rows[3].item.position, 20);
  EXPECT_EQ(rows[4].type, g_valued);

  Show({Rec(g_valued, 2), Rec(6, 2, 0, uint16_t(wide)), Rec(g_valued, 2)});
  std::vector<ScriptListRow> cut;
  EXPECT_TRUE(script_list_rows(&cut));
  EXPECT_EQ(cut.size(), 1u);
}

// What the library dialog's runner does: select the script of that name
// (none: no selection), hit the items in turn, then confirm or cancel; it
// keeps what the dialog showed.
struct LibraryRun {
  std::string select;
  std::vector<int16_t> hits;
  bool confirm = true;
  std::vector<std::string> listed;
  std::string size_shown;
  bool choose_enabled = false;
  std::string title;
};
LibraryRun g_run;
// Runs after the first, when an item closed the dialog for its own; and
// the answer to the name dialog (58).
std::deque<LibraryRun> g_later_runs;
int g_dialog_runs = 0;  // dialog 57's runs since the test last set g_run
std::string g_name;

bw::platform::ModalDialogResult run_library(bw::platform::ModalDialog& dialog) {
  namespace bp = bw::platform;
  if (dialog.resource_id == 58) {
    dialog.Find(3)->text = g_name;
    return bp::ModalDialogResult::kConfirmed;
  }
  if (dialog.resource_id != 57) return bp::ModalDialogResult::kUnavailable;
  if (g_dialog_runs++ > 0 && !g_later_runs.empty()) {
    g_run = g_later_runs.front();
    g_later_runs.pop_front();
  }
  bp::DialogChoice* list = dialog.FindChoice(6);
  g_run.listed = list->texts;
  g_run.title = dialog.title;
  for (size_t i = 0; i < list->texts.size(); ++i)
    if (list->texts[i] == g_run.select) list->chosen = int32_t(i);
  bp::NotifyDialogItemHit(dialog, 6);
  for (const int16_t item : g_run.hits) bp::NotifyDialogItemHit(dialog, item);
  g_run.size_shown = dialog.Find(11)->text;
  g_run.choose_enabled = dialog.Find(1)->enabled;
  if (dialog.end_item != 0) return bp::ModalDialogResult::kCancelled;
  return g_run.confirm ? bp::ModalDialogResult::kConfirmed : bp::ModalDialogResult::kCancelled;
}

class OpenScript : public ScriptList {
 protected:
  void SetUp() override {
    ScriptList::SetUp();
    g_run = LibraryRun{};
    g_later_runs.clear();
    g_dialog_runs = 0;
    bw::platform::reset_file_dialogs_for_tests();
    set_script_library_session_file(file_);
    player_state().current_library_kind = ScriptLibraryKind::kSessionFile;
    Named("Beta", {Rec(g_valued, 2)});
    Named("Alpha", {Rec(g_valued, 2), Rec(g_valued, 2)});
    close_script_list();
    bw::platform::SetModalDialogRunner(&run_library);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    bw::platform::reset_file_dialogs_for_tests();
    ScriptList::TearDown();
  }
  int16_t Named(const std::string& name, const std::vector<std::vector<uint8_t>>& records) {
    Show(records);
    uint8_t stored[32] = {uint8_t(name.size())};
    std::copy(name.begin(), name.end(), stored + 1);
    EXPECT_TRUE(rename_session_entry(file_, entry_, stored));
    return entry_;
  }
};

TEST_F(OpenScript, TheChosenScriptIsShownInTheList) {
  const int16_t alpha = find_library_script("Alpha");
  g_run.select = "Alpha";
  ASSERT_TRUE(open_script_for_editing());
  EXPECT_EQ(g_run.listed, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(g_run.size_shown, "20");
  EXPECT_EQ(g_run.title, "Open Script");
  EXPECT_EQ(script_list_state().list_script, alpha);
  EXPECT_EQ(Rows().size(), 2u);

  // Nothing chosen, or Done: the list stays as it was.
  g_run = LibraryRun{};
  EXPECT_FALSE(open_script_for_editing());
  EXPECT_EQ(g_run.size_shown, "---");
  EXPECT_FALSE(g_run.choose_enabled);
  g_run = LibraryRun{};
  g_run.select = "Beta";
  g_run.confirm = false;
  EXPECT_FALSE(open_script_for_editing());
  EXPECT_EQ(script_list_state().list_script, alpha);
}

// Playing takes finished scripts only: the entry still being recorded is
// not offered.
TEST_F(OpenScript, PlaybackScriptPlaysTheChosenScriptAndACancelNothing) {
  g_run.select = "Alpha";
  EXPECT_FALSE(play_current_script());
  EXPECT_FALSE(g_run.choose_enabled) << "Alpha is still being recorded";
  for (const char* name : {"Alpha", "Beta"})
    clear_session_entry_flags(file_, find_library_script(name), kSessionEntryRecording);

  g_run = LibraryRun{};
  g_run.select = "Alpha";
  ASSERT_TRUE(play_current_script());
  EXPECT_EQ(g_run.title, "Playback Script");
  ASSERT_NE(player_state().current_playback, nullptr);
  EXPECT_TRUE(end_playback(true));

  g_run = LibraryRun{};
  g_run.select = "Beta";
  g_run.confirm = false;
  EXPECT_FALSE(play_current_script());
  EXPECT_EQ(player_state().current_playback, nullptr);
}

TEST_F(OpenScript, DeletingInTheDialogRefillsItsList) {
  g_run.select = "Beta";
  g_run.hits = {3};
  g_run.confirm = false;
  EXPECT_EQ(run_script_library_dialog(kOpenScriptChooseTitle, kOpenScriptWindowTitle), -1);
  EXPECT_EQ(find_library_script("Beta"), -1);
  EXPECT_NE(find_library_script("Alpha"), -1);
  EXPECT_EQ(g_run.size_shown, "---");  // the refilled list selects nothing

  // No dialog can be shown: alert 217 and nothing chosen.
  bw::platform::SetModalDialogRunner(nullptr);
  set_shown_message_watcher([](int16_t n) { Shown().push_back(n); });
  Shown().clear();
  EXPECT_EQ(run_script_library_dialog(kOpenScriptChooseTitle, kOpenScriptWindowTitle), -1);
  EXPECT_EQ(Shown(), std::vector<int16_t>{217});
  set_shown_message_watcher(nullptr);
}

// Export, import and another library each close the dialog, do their
// work and open it again.
TEST_F(OpenScript, ExportImportAndAnotherLibraryReopenTheDialog) {
  const fs::path folder = fs::path(path_).parent_path();
  const std::string text = (folder / "Beta.txt").string();
  LibraryRun done;
  done.confirm = false;
  auto answer = [](const std::string& path) {
    bw::platform::FileDialogReply reply;
    reply.paths = {path};
    bw::platform::ScriptFileDialogAnswer(reply);
  };

  g_run.select = "Beta";
  g_run.hits = {9};
  g_later_runs = {done};
  g_dialog_runs = 0;
  answer(text);
  EXPECT_EQ(run_script_library_dialog(kOpenScriptChooseTitle, kOpenScriptWindowTitle), -1);
  ASSERT_TRUE(fs::exists(text));
  EXPECT_TRUE(g_later_runs.empty());

  g_run = LibraryRun{};
  g_run.hits = {8};
  g_later_runs = {done};
  g_dialog_runs = 0;
  g_name = "Gamma";
  answer(text);
  run_script_library_dialog(kOpenScriptChooseTitle, kOpenScriptWindowTitle);
  EXPECT_NE(find_library_script("Gamma"), -1);
  EXPECT_EQ(g_run.listed, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

  // Another session data file becomes the library.
  const std::string other = (folder / "Other.dat").string();
  ASSERT_TRUE(create_session_data_file(other));
  g_run = LibraryRun{};
  g_run.hits = {5};
  g_later_runs = {done};
  g_dialog_runs = 0;
  answer(other);
  run_script_library_dialog(kOpenScriptChooseTitle, kOpenScriptWindowTitle);
  EXPECT_NE(script_library_session_file(), file_);
  EXPECT_TRUE(g_run.listed.empty());
}

}  // namespace
}  // namespace script_list_test
