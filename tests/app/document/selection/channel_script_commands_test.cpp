// The channel and layer-mask script commands: their lines, records and
// playing on a small document.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/selection/ChannelCopies.h"
#include "app/document/selection/ChannelScriptCommands.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/selection_fixture.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/recorded_field_bytes.h"

using namespace bw::scriptcore;

namespace channel_script_commands_test {

struct Parsed {
  bool ok = false;
  int16_t error = 0;
  std::vector<uint8_t> record;
};

Parsed parse(const std::string& text) {
  Parsed p;
  const std::string name = text.substr(0, text.find(' '));
  const ScriptCommandDecl* decl = script_command_decl_named(name);
  if (decl == nullptr) return p;
  if (decl->entries.parse != nullptr) {
    ScriptLineContext line;
    line.line = text + "\r";
    line.cursor = name.size();
    p.ok = decl->entries.parse(&line, 0, &p.record);
    p.error = line.error;
  } else {
    const ScriptTextError e = parse_script_fields(*decl, text + "\r", &p.record);
    p.ok = e == ScriptTextError::kNone;
    p.error = int16_t(e);
  }
  return p;
}

std::string print(const std::vector<uint8_t>& record) {
  const ScriptCommandDecl* decl =
      script_command_decl_of_type(int16_t(bw::platform::LoadBE16(record.data())));
  if (decl == nullptr) return "?";
  std::string text;
  if (decl->entries.print != nullptr) {
    std::vector<std::string> lines;
    if (!decl->entries.print(record.data(), record.size(), &lines) || lines.size() != 1) return "!";
    return lines[0];
  }
  return print_script_fields(*decl, record.data(), record.size(), &text) ? text : "!";
}

bool play(const std::vector<uint8_t>& record) {
  const ScriptCommandDecl* decl =
      script_command_decl_of_type(int16_t(bw::platform::LoadBE16(record.data())));
  if (decl == nullptr || decl->entries.play == nullptr) return false;
  return decl->entries.play(record.data(), record.size(), ScriptPlayback{});
}

class ChannelScriptCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_script_command_specs_for_tests();
    register_selection_script_commands();
    reset_marquee_outline_for_tests();
    alerts.clear();
    set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    c->undo_disabled = 1;
    list_init(&c->channels);
    ASSERT_TRUE(new_first_channel(c, TVXStringUTF8()));
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_script_command_specs_for_tests();
    reset_marquee_outline_for_tests();
  }
  static inline std::vector<int16_t> alerts;
  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ChannelScriptCommands, LinesReadHeldToTheirRangesAndPrintBack) {
  const struct {
    const char* line;
    size_t length;
    const char* printed;
  } kCases[] = {
      {"load_selection_from_layer op 2", 10, "load_selection_from_layer op 2"},
      {"new_layer_mask", 8, "new_layer_mask"},
      {"select_mask mask_type 2 index 40", 12, "select_mask mask_type 2 index 32"},
      {"load_selection mask_type 9 index 3 op -4", 14, "load_selection mask_type 3 index 3 op 0"},
      {"copy_mask src_mask_type 0 index 1 dest_mask_type 2 index 0", 16,
       "copy_mask src_mask_type 1 index 1 dest_mask_type 2 index 0"},
      {"save_selection mask_type 2 index 0 op 0 record_name_code 1 \"abc\"", 20,
       "save_selection mask_type 2 index 0 op 0 record_name_code 1 \"abc\""},
      {"save_selection mask_type 2 index 1 op 3 record_name_code 0", 16,
       "save_selection mask_type 2 index 1 op 3 record_name_code 0"},
      {"mask_attributes \"Mask 1\" mask_type 2 index 1 red 255 green 0 blue 9 opacity -25536 "
       "visibility 1 viewMasked 1 enabled 1",
       32,
       "mask_attributes \"Mask 1\" mask_type 2 index 1 red 255 green 0 blue 9 opacity -25536 "
       "visibility 1 viewMasked 1 enabled 1"},
  };
  for (const auto& k : kCases) {
    const Parsed p = parse(k.line);
    ASSERT_TRUE(p.ok) << k.line << " error " << p.error;
    EXPECT_EQ(p.record.size(), k.length) << k.line;
    EXPECT_EQ(bw::platform::LoadBE32(p.record.data() + 4), k.length) << k.line;
    EXPECT_EQ(print(p.record), k.printed);
    EXPECT_EQ(parse(print(p.record)).record, p.record) << k.line;
  }
  EXPECT_EQ(bw::platform::LoadBE16(parse("load_selection_from_layer op 2").record.data()), 333);
  EXPECT_EQ(bw::platform::LoadBE16(parse("new_layer_mask").record.data()), 329);
}

TEST_F(ChannelScriptCommands, LinesThatDoNotAgreeAreRefused) {
  for (const char* line : {
           "save_selection mask_type 2 index 0 op 0 \"abc\"",
           "mask_attributes mask_type 2 index 1 red 0 green 0 blue 0 opacity 0 visibility 1 "
           "viewMasked 0 enabled 1",
           "mask_attributes \"a\" mask_type 2",
           "new_mask mask_type 2 index 1 op 1",
           "delete_layer_mask now",
       }) {
    const Parsed p = parse(line);
    EXPECT_FALSE(p.ok) << line;
    EXPECT_NE(p.error, 0) << line;
  }
}

TEST_F(ChannelScriptCommands, MaskAttributesWithTheOtherSenseInvertTheChannel) {
  mask_channel* m = new_mask_channel_command(c);
  ASSERT_NE(m, nullptr);
  const uint8_t some[3] = {0, 100, 255};
  ASSERT_TRUE(write_channel_bytes(m, 5, 10, 3, some));
  const Parsed p = parse(
      "mask_attributes \"Renamed\" mask_type 2 index 1 red 1 green 2 blue 3 opacity 1000 "
      "visibility 1 viewMasked 1 enabled 1");
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(play(p.record));
  uint8_t got[3] = {0, 0, 0};
  ASSERT_TRUE(read_channel_bytes(m, 5, 10, 3, got));
  EXPECT_EQ(got[0], 255);
  EXPECT_EQ(got[1], 155);
  EXPECT_EQ(got[2], 0);
  EXPECT_EQ(m->view_masked, 1);
  EXPECT_EQ(m->colour, 0x010203u);
  EXPECT_EQ(m->opacity, 1000);
  EXPECT_EQ(m->name.ToStdString(), "Renamed");
  EXPECT_EQ(find_channel_entry(c, kChannelMask, 1)->name.ToStdString(), "Renamed");
  // Played again with the same sense, nothing is inverted.
  ASSERT_TRUE(play(p.record));
  ASSERT_TRUE(read_channel_bytes(m, 5, 10, 3, got));
  EXPECT_EQ(got[1], 155);
}

TEST_F(ChannelScriptCommands, PlayingMakesAndFindsChannels) {
  // A save into a new channel with a name.
  ASSERT_TRUE(
      play(parse("save_selection mask_type 2 index 0 op 0 record_name_code 1 \"abc\"").record));
  channel_entry* e = find_channel_entry(c, kChannelMask, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name.ToStdString(), "abc");
  // Entries that are not there fail the records that need them.
  EXPECT_FALSE(play(parse("load_selection mask_type 2 index 5 op 0").record));
  EXPECT_FALSE(play(parse("save_selection mask_type 3 index 1 op 0 record_name_code 0").record));
  EXPECT_TRUE(play(parse("select_mask mask_type 2 index 7").record));
  EXPECT_TRUE(play(parse("load_selection mask_type 2 index 1 op 1").record));
  // new_mask must make the entry the script names.
  EXPECT_TRUE(play(parse("new_mask mask_type 2 index 2").record));
  EXPECT_FALSE(play(parse("new_mask mask_type 2 index 9").record));
  EXPECT_EQ(mask_channel_count(c), 3);
  EXPECT_TRUE(play(parse("delete_mask mask_type 2 index 3").record));
  EXPECT_EQ(mask_channel_count(c), 2);
}

TEST_F(ChannelScriptCommands, NewMaskAtThirtyTwoChannelsFailsEvenWhenTheSelectionMatches) {
  for (int i = 0; i < kMaxMaskChannels; ++i) ASSERT_NE(new_mask_channel_command(c), nullptr);
  // The last channel is selected and is index 32, which the record names.
  alerts.clear();
  EXPECT_FALSE(play(parse("new_mask mask_type 2 index 32").record));
  EXPECT_EQ(alerts, std::vector<int16_t>{kAlertTooManyChannels});
  EXPECT_EQ(mask_channel_count(c), kMaxMaskChannels);
}

// A save the document refuses stops the script with the refusal as the
// playback's reason, shown once; it used to be shown and played as done.
TEST_F(ChannelScriptCommands, ASaveIntoATooManyChannelsStopsTheScriptWithItsAlert) {
  for (int i = 0; i < kMaxMaskChannels; ++i) ASSERT_NE(new_mask_channel_command(c), nullptr);
  alerts.clear();
  {
    FailureScope playback;
    EXPECT_FALSE(play(parse("save_selection mask_type 2 index 0 op 0 record_name_code 0").record));
    EXPECT_EQ(playback.status().message, kAlertTooManyChannels);
    EXPECT_TRUE(alerts.empty());
    playback.pass_on();
  }
  EXPECT_EQ(alerts, std::vector<int16_t>{kAlertTooManyChannels});
  EXPECT_EQ(mask_channel_count(c), kMaxMaskChannels);
}

TEST_F(ChannelScriptCommands, ClickingAHiddenChannelShowsItAlone) {
  mask_channel* a = new_mask_channel_command(c);
  mask_channel* b = new_mask_channel_command(c);
  ASSERT_NE(b, nullptr);
  channel_entry* ea = entry_for_mask(c, a);
  channel_entry* eb = entry_for_mask(c, b);
  channel_entry* composite = get_channel_entry_at(c, 0);
  set_channel_visible(c, ea, false);
  ASSERT_TRUE(channel_entry_visible(c, eb));
  channel_row_clicked(c, ea, false);
  EXPECT_TRUE(ea->selected);
  EXPECT_TRUE(channel_entry_visible(c, ea));
  EXPECT_FALSE(channel_entry_visible(c, eb));
  EXPECT_FALSE(channel_entry_visible(c, composite));
  channel_row_clicked(c, composite, false);
  EXPECT_TRUE(channel_entry_visible(c, composite));
  EXPECT_FALSE(channel_entry_visible(c, ea));
  // The eye only flips the visibility.
  channel_row_clicked(c, eb, true);
  EXPECT_TRUE(channel_entry_visible(c, eb));
  EXPECT_TRUE(composite->selected);
}

}  // namespace channel_script_commands_test

namespace channel_script_commands_test {

std::vector<std::string>& printed() {
  static std::vector<std::string> lines;
  return lines;
}

// The records the operations write, gathered and printed one by one.
std::vector<uint8_t>& pending() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

void gather(const void* data, int32_t size, int16_t kind) {
  std::vector<uint8_t>& out = pending();
  if (kind == 6) {
    if (!out.empty()) printed().push_back(print(out));
    out.clear();
  }
  bwtest::AppendRecordedFieldBytes(&out, data, size, kind);
}

TEST_F(ChannelScriptCommands, OperationsRecordWhatPlaysThemAgain) {
  printed().clear();
  pending().clear();
  install_seam_member(&DocumentScriptServices::write_script_field, &gather);
  auto* l = doctest::add_layer(c, "layer", true);
  l->kind = kFloaterPixel;
  doctest::set_bounds(l, 0, 0, 48, 64);
  ASSERT_TRUE(l->colour_plane.Create(l, 64, 48, 0, kPixelARGB, 0, 0.0, 0.0));
  mask_channel* m = new_mask_channel_command(c);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(duplicate_channel(c, true, nullptr).ok());
  // The list is made again after each command.
  channel_entry* e = entry_for_mask(c, m);
  channel_row_clicked(c, e, false);  // already selected: nothing
  channel_row_clicked(c, find_channel_entry(c, kChannelMask, 2), false);
  channel_row_clicked(c, e, true);
  c->current_floater = l;
  ASSERT_TRUE(new_layer_mask_command(c));
  ASSERT_TRUE(delete_current_layer_mask(c));
  ASSERT_TRUE(delete_channel(c, find_channel_entry(c, kChannelMask, 2)));
  printed().push_back(print(pending()));
  const std::vector<std::string> want = {
      "new_mask mask_type 2 index 1",
      "copy_mask src_mask_type 2 index 1 dest_mask_type 2 index 0",
      "select_mask mask_type 2 index 2",
      "mask_attributes \"Mask 1\" mask_type 2 index 1 red 255 green 0 blue 0 opacity -32768 "
      "visibility 0 viewMasked 0 enabled 1",
      "new_layer_mask",
      "delete_layer_mask",
      "delete_mask mask_type 2 index 2",
  };
  EXPECT_EQ(printed(), want);
}

}  // namespace channel_script_commands_test
