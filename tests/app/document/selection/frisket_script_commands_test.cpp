// The vector selection script commands: "frisket_selection" and
// "incremental_frisket_selection" read from text, printed back, played
// into a document and recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/FrisketText.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/data_source_log.h"
#include "support/described_fields.h"
#include "support/recorded_field_bytes.h"

using namespace bw::scriptcore;

namespace frisket_script_commands_test {

// What the recording received: the stored bytes and the sizes of its
// 32-bit word pieces.
struct Recording {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> word_pieces;
};
Recording& recording() {
  static Recording r;
  return r;
}

void record_piece(const void* data, int32_t size, int16_t kind) {
  if (kind == 2) recording().word_pieces.push_back(size);
  bwtest::AppendRecordedFieldBytes(&recording().bytes, data, size, kind);
}

// The text lines of one frisket.
std::vector<std::string> text_of(frisket* f) {
  std::optional<QzktBlock> block = pack_single_frisket(f, false);
  free_frisket(f);
  std::vector<std::string> lines;
  EXPECT_TRUE(block.has_value());
  if (!block) return lines;
  EXPECT_TRUE(WriteFrisketText(
      *block, 12, [&](const std::string& l) { lines.push_back(l.substr(0, l.size() - 1)); }));
  return lines;
}

struct Parsed {
  bool ok = false;
  int16_t error = 0;
  size_t lines_read = 0;
  std::vector<uint8_t> records;
};

Parsed parse(const std::vector<std::string>& lines) {
  Parsed p;
  const std::string& first = lines.front();
  const std::string name = first.substr(0, first.find(' '));
  const ScriptCommandDecl* decl = script_command_decl_named(name);
  EXPECT_NE(decl, nullptr) << name;
  if (decl == nullptr || decl->entries.parse == nullptr) return p;
  ScriptLineContext line;
  line.line = first;
  line.cursor = name.size();
  size_t next = 1;
  line.next_line = [&](std::string* out) {
    if (next >= lines.size()) return false;
    *out = lines[next++];
    return true;
  };
  p.ok = decl->entries.parse(&line, 0, &p.records);
  p.error = line.error;
  p.lines_read = next - 1;
  return p;
}

std::vector<std::string> print(const std::vector<uint8_t>& record) {
  const int16_t type = int16_t(bw::platform::LoadBE16(record.data()));
  const ScriptCommandDecl* decl = script_command_decl_of_type(type);
  std::vector<std::string> lines;
  EXPECT_TRUE(decl != nullptr && decl->entries.print(record.data(), record.size(), &lines));
  return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A 64 x 48 document at 100 % shown in the current edit area, with the
// selection commands registered and the recording captured.
class FrisketScriptCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_marquee_outline_for_tests();
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    register_selection_script_commands();
    recording() = {};
    install_seam_member(&DocumentScriptServices::write_script_field, &record_piece);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
    reset_marquee_outline_for_tests();
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }
  bool play(const std::vector<uint8_t>& record, int32_t version, int16_t next_type = -1) {
    const int16_t type = int16_t(bw::platform::LoadBE16(record.data()));
    const ScriptCommandDecl* decl = script_command_decl_of_type(type);
    if (decl == nullptr || decl->entries.play == nullptr) return false;
    ScriptPlayback playback;
    playback.version = version;
    playback.next_type = next_type;
    return decl->entries.play(record.data(), record.size(), playback);
  }
  std::vector<uint16_t> frisket_flags() {
    std::vector<uint16_t> flags;
    for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
      flags.push_back(frisket_of(l)->flags & (kFrisketInverted | kFrisketSelected));
    return flags;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(FrisketScriptCommandsTest, AFrisketSelectionReadsPrintsAndReadsBackTheSameRecord) {
  const std::vector<std::string> text = joined({
      {"frisket_selection create_undo top 10 left 20 bottom 30 right 40 count 2 feather    2.50"},
      text_of(seltest::square(20, 10, 10)),
      text_of(seltest::square(30, 20, 10, kFrisketInverted)),
      {"frisket_selection_end"},
  });
  const Parsed first = parse(text);
  ASSERT_TRUE(first.ok) << first.error;
  const std::vector<uint8_t>& r = first.records;
  ASSERT_GT(r.size(), 20u);
  EXPECT_EQ(bw::platform::LoadBE16(r.data()), uint16_t(kRecordFrisketSelection));
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 2), kFrisketRecordCreateUndo);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 4), r.size());
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 10), 20);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 16), 0x28000u);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 20), kQzktMagic);
  EXPECT_EQ(print(r), text);
  EXPECT_EQ(parse(print(r)).records, r);
}

TEST_F(FrisketScriptCommandsTest, IncrementalSelectionTakesAntialiasOneWhenItIsNotGiven) {
  const std::vector<std::string> frisket_text = text_of(seltest::square(5, 5, 8));
  const struct {
    const char* first;
    uint16_t flags;
    uint16_t antialias;
    const char* printed;
  } cases[] = {
      {"incremental_frisket_selection op 2", 0, 1,
       "incremental_frisket_selection op 2 antialias 1"},
      {"incremental_frisket_selection op 0 create_undo antialias 0", kFrisketRecordCreateUndo, 0,
       "incremental_frisket_selection op 0 create_undo antialias 0"},
      {"incremental_frisket_selection op 7 create_undo", kFrisketRecordCreateUndo, 1,
       "incremental_frisket_selection op 7 create_undo antialias 1"},
  };
  for (const auto& k : cases) {
    const Parsed p = parse(joined({{k.first}, frisket_text, {"frisket_selection_end"}}));
    ASSERT_TRUE(p.ok) << k.first << ": " << p.error;
    EXPECT_EQ(bw::platform::LoadBE16(p.records.data()),
              uint16_t(kRecordIncrementalFrisketSelection));
    EXPECT_EQ(bw::platform::LoadBE16(p.records.data() + 2), k.flags) << k.first;
    EXPECT_EQ(bw::platform::LoadBE16(p.records.data() + 10), k.antialias) << k.first;
    EXPECT_EQ(print(p.records), joined({{k.printed}, frisket_text, {"frisket_selection_end"}}));
  }
}

TEST_F(FrisketScriptCommandsTest, BadLinesAreRefusedWithTheirReason) {
  const std::vector<std::string> one = text_of(seltest::square(5, 5, 8));
  const std::string head = "frisket_selection top 0 left 0 bottom 9 right 9 ";
  const struct {
    std::vector<std::string> lines;
    ScriptTextError error;
  } cases[] = {
      // A block head of more than 32,000 bytes is refused before any
      // frisket is read.
      {joined({{head + "count 7999 feather 0"}, one}), ScriptTextError::kOutOfRange},
      {joined({{head + "count 32767 feather 0"}, one}), ScriptTextError::kOutOfRange},
      {joined({{head + "count 1 feather 50.5"}, one}), ScriptTextError::kOutOfRange},
      {joined({{head + "count 1 feather 1 more"}, one}), ScriptTextError::kTextLeft},
      {{head + "count 1 feather 0"}, ScriptTextError::kScriptEnded},
      {joined({{head + "count 1 feather 0"}, one}), ScriptTextError::kScriptEnded},
      {joined({{head + "count 1 feather 0"}, one, {"end_of_it"}}), ScriptTextError::kWrongKeyword},
      {joined({{head + "count 1 feather 0"}, {"fpnt x 1 y 2"}}), ScriptTextError::kWrongKeyword},
      {{"frisket_selection top 0 left 0 bottom 9 count 0 feather 0"},
       ScriptTextError::kOtherKeyword},
      {{"incremental_frisket_selection op 8"}, ScriptTextError::kOutOfRange},
      {{"incremental_frisket_selection op 1 antialias 2"}, ScriptTextError::kOutOfRange},
  };
  for (const auto& k : cases) {
    const Parsed p = parse(k.lines);
    EXPECT_FALSE(p.ok) << k.lines.front();
    EXPECT_EQ(p.error, script_text_error_code(k.error)) << k.lines.front();
    EXPECT_TRUE(p.records.empty());
  }
  EXPECT_EQ(parse(joined({{head + "count 7999 feather 0"}, one})).lines_read, 0u);
}

TEST_F(FrisketScriptCommandsTest, DescribingOffersTheFeatherAndChecksTheBlock) {
  static std::vector<ScriptFieldDescription> described;
  described.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { described.push_back(f); });
  const Parsed p = parse(joined({{"frisket_selection top 0 left 0 bottom 9 right 9 count 1 "
                                  "feather 1.5"},
                                 text_of(seltest::square(1, 1, 5)),
                                 {"frisket_selection_end"}}));
  ASSERT_TRUE(p.ok);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordFrisketSelection);
  ASSERT_TRUE(decl->entries.describe(p.records.data(), p.records.size(), 100));
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0].label, 120);
  EXPECT_EQ(described[0].position, 116);
  EXPECT_EQ(described[0].maximum, 1000 * 65536);
  EXPECT_EQ(described[0].step, 32768);
  std::vector<uint8_t> damaged = p.records;
  damaged[21] ^= 1;
  EXPECT_FALSE(decl->entries.describe(damaged.data(), damaged.size(), 100));
  std::vector<std::string> none;
  EXPECT_FALSE(decl->entries.print(damaged.data(), damaged.size(), &none));
  EXPECT_TRUE(none.empty());
}

TEST_F(FrisketScriptCommandsTest, PlayingReplacesTheSelectionAndFeatherZeroTurnsFeatheringOff) {
  c->feathered = 1;
  c->feather = 3 * 65536;
  append_frisket(&c->friskets, seltest::square(40, 30, 5, kFrisketSelected));
  const Parsed p = parse(joined({{"frisket_selection top 10 left 20 bottom 20 right 30 count 1 "
                                  "feather 0"},
                                 text_of(seltest::square(20, 10, 10)),
                                 {"frisket_selection_end"}}));
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(play(p.records, 7));
  EXPECT_EQ(c->feathered, 0);
  EXPECT_EQ(c->feather, 0);
  EXPECT_EQ(list_count(&c->friskets), 1);
  EXPECT_EQ(mask_at(25, 15), 0u);
  EXPECT_EQ(mask_at(42, 32), 255u);
  EXPECT_EQ(c->marquee_shown, 1);
  EXPECT_EQ(c->marquee_rect.left, 20);
  // A versioned script's record is recorded again as it was.
  EXPECT_EQ(recording().bytes, p.records);

  std::vector<uint8_t> damaged = p.records;
  damaged[20] = 'X';
  c->feathered = 1;
  c->feather = 5 * 65536;
  EXPECT_FALSE(play(damaged, 7));
  EXPECT_EQ(c->feather, 5 * 65536);
  EXPECT_EQ(list_count(&c->friskets), 1);
  set_current_edit_area(nullptr);
  EXPECT_FALSE(play(p.records, 7));
}

// Of two selections in a row only the second applies; a cancel between
// them stops the playback.
TEST_F(FrisketScriptCommandsTest, ASelectionFollowedByAnotherIsPassedOver) {
  auto selection = [](int left) {
    return parse(joined({{"frisket_selection top 10 left " + std::to_string(left) +
                          " bottom 20 right " + std::to_string(left + 10) + " count 1 feather 0"},
                         text_of(seltest::square(left, 10, 10)),
                         {"frisket_selection_end"}}));
  };
  const Parsed first = selection(5), second = selection(40);
  ASSERT_TRUE(first.ok && second.ok);
  ASSERT_TRUE(play(first.records, 7, kRecordFrisketSelection));
  EXPECT_TRUE(list_is_empty(&c->friskets));
  EXPECT_EQ(mask_at(10, 15), 255u);
  EXPECT_TRUE(recording().bytes.empty());
  ASSERT_TRUE(play(second.records, 7, kRecordTranslateSelection));
  EXPECT_EQ(list_count(&c->friskets), 1);
  EXPECT_EQ(mask_at(10, 15), 255u);
  EXPECT_EQ(mask_at(45, 15), 0u);
  EXPECT_EQ(recording().bytes, second.records);

  post_user_cancel();
  EXPECT_FALSE(play(first.records, 7, kRecordFrisketSelection));
  clear_user_cancelled();
  EXPECT_EQ(mask_at(45, 15), 0u);
}

// A played feather other than the amount the palette shows refreshes the
// shown selection state: the plotting procedures are chosen again and the
// amount and drawing mode published; the same feather leaves it alone.
TEST_F(FrisketScriptCommandsTest, APlayedFeatherOtherThanTheShownAmountRefreshesTheState) {
  const int64_t before = dab_method_selections();
  auto choices = [&] { return dab_method_selections() - before; };
  auto selection = [](const char* feather) {
    return parse(joined({{std::string("frisket_selection top 10 left 20 bottom 20 right 30 "
                                      "count 1 feather ") +
                          feather},
                         text_of(seltest::square(20, 10, 10)),
                         {"frisket_selection_end"}}));
  };
  const Parsed same = selection("0"), other = selection("2");
  ASSERT_TRUE(same.ok && other.ok);
  ASSERT_EQ(frisket_feather_amount(), 0);
  ASSERT_TRUE(play(same.records, 7));
  EXPECT_EQ(choices(), 0);
  bwtest::DataSourceLog log;
  ASSERT_TRUE(play(other.records, 7));
  EXPECT_EQ(choices(), 1);
  EXPECT_EQ(log.values[kFeatherAmountDataSource], 0);
  EXPECT_EQ(log.values.count(kDrawModeDataSource), 1u);
}

TEST_F(FrisketScriptCommandsTest, AnOlderScriptRendersOrdinaryFrisketsFirstAndRecordsTheResult) {
  const Parsed p =
      parse(joined({{"frisket_selection top 10 left 10 bottom 30 right 30 count 2 feather 0"},
                    text_of(seltest::square(15, 15, 10, kFrisketInverted)),
                    text_of(seltest::square(10, 10, 20)),
                    {"frisket_selection_end"}}));
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(play(p.records, 0));
  const std::vector<uint16_t> want = {kFrisketSelected, kFrisketSelected | kFrisketInverted};
  EXPECT_EQ(frisket_flags(), want);
  // The hole is cut out of the square drawn before it.
  EXPECT_EQ(mask_at(12, 12), 0u);
  EXPECT_EQ(mask_at(20, 20), 255u);
  ASSERT_FALSE(recording().bytes.empty());
  EXPECT_NE(recording().bytes, p.records);
  const std::vector<std::string> printed = print(recording().bytes);
  EXPECT_EQ(printed.front(),
            "frisket_selection top 10 left 10 bottom 30 right 30 count 2 feather    0.00");

  // Played from a versioned script the block's order stays.
  recording() = {};
  ASSERT_TRUE(play(p.records, 7));
  const std::vector<uint16_t> kept = {kFrisketSelected | kFrisketInverted, kFrisketSelected};
  EXPECT_EQ(frisket_flags(), kept);
}

TEST_F(FrisketScriptCommandsTest, IncrementalOpTwoSubtractsAndOtherOpsAdd) {
  append_frisket(&c->friskets, seltest::square(10, 10, 20, kFrisketSelected));
  c->marquee_rect = QDRect{10, 10, 30, 30};
  c->marquee_shown = 1;
  const std::vector<std::string> hole = text_of(seltest::square(15, 15, 5));
  ASSERT_TRUE(
      play(parse(joined({{"incremental_frisket_selection op 2"}, hole, {"frisket_selection_end"}}))
               .records,
           7));
  EXPECT_EQ(list_count(&c->friskets), 2);
  EXPECT_EQ(frisket_flags().back(), kFrisketSelected | kFrisketInverted);
  EXPECT_EQ(mask_at(17, 17), 255u);
  EXPECT_EQ(mask_at(12, 12), 0u);
  for (const char* op : {"1", "3", "7"}) {
    ASSERT_TRUE(play(parse(joined({{std::string("incremental_frisket_selection op ") + op},
                                   text_of(seltest::square(40, 30, 4)),
                                   {"frisket_selection_end"}}))
                         .records,
                     7));
    EXPECT_EQ(frisket_flags().back(), kFrisketSelected) << op;
  }
  EXPECT_EQ(mask_at(41, 31), 0u);
  // Op 0 puts the frisket in place of the others.
  ASSERT_TRUE(
      play(parse(joined({{"incremental_frisket_selection op 0"}, hole, {"frisket_selection_end"}}))
               .records,
           7));
  EXPECT_EQ(list_count(&c->friskets), 1);
  EXPECT_EQ(mask_at(17, 17), 0u);
}

TEST_F(FrisketScriptCommandsTest, ABlockOverThirtyTwoThousandBytesIsRecordedInPieces) {
  // A frisket of 4,100 points packs to about 32,850 bytes.
  frisket* big = frisket_init();
  for (int i = 0; i < 4100; ++i) big->points.push_back({(i % 60) * 65536, (i / 100) * 65536});
  big->points.push_back(big->points.front());
  big->point_count = 4100;
  big->flags = kFrisketSelected;
  compute_frisket_bounds(big);
  append_frisket(&c->friskets, big);
  std::optional<QzktBlock> block = pack_frisket_list(&c->friskets, 0, true);
  ASSERT_TRUE(block.has_value());
  ASSERT_GT(block->size(), 32000u);
  write_frisket_selection_record(*block, QDRect{0, 0, 48, 64}, false, true, 65536);
  const std::vector<int32_t> pieces = {4, 32000, int32_t(block->size()) - 32000};
  EXPECT_EQ(recording().word_pieces, pieces);
  EXPECT_EQ(print(recording().bytes).size(), 4100u + 7u);

  // Exactly 32,000 bytes go as one piece.
  QzktBlock exact = *block;
  exact.bytes().resize(32000);
  recording() = {};
  write_frisket_selection_record(exact, QDRect{0, 0, 48, 64}, false, true, 65536);
  EXPECT_EQ(recording().word_pieces, (std::vector<int32_t>{4, 32000}));
}

// Both records need room in the tile store for their block and 128,000
// bytes more: without it alert 11 shows, the playback is asked to stop and
// the selection stays as it was.
TEST_F(FrisketScriptCommandsTest, PlayingWithoutTileRoomStopsThePlaybackAndKeepsTheSelection) {
  const Parsed whole = parse(joined({{"frisket_selection top 10 left 20 bottom 20 right 30 count 1 "
                                      "feather 0"},
                                     text_of(seltest::square(20, 10, 10)),
                                     {"frisket_selection_end"}}));
  const Parsed one = parse(joined({{"incremental_frisket_selection op 1"},
                                   text_of(seltest::square(2, 2, 4)),
                                   {"frisket_selection_end"}}));
  ASSERT_TRUE(whole.ok && one.ok);
  static int stops = 0;
  static std::vector<int16_t> alerts;
  stops = 0;
  alerts.clear();
  install_seam_member(
      &DocumentScriptServices::request_playback_stop, +[] { ++stops; });
  set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
  append_frisket(&c->friskets, seltest::square(40, 30, 5, kFrisketSelected));

  // Every tile the store may hold is pinned.
  TileManager* m = GetTileManager();
  const uint32_t budget = m->max_tiles;
  Tile* held = FetchTile(c->colour_plane.GetPicture(), 0, 0, true, false);
  ASSERT_NE(held, nullptr);
  m->max_tiles = m->tile_count.load();
  const bool played[2] = {play(whole.records, 7), play(one.records, 7)};
  m->max_tiles = budget;
  UnlockTile(held);
  set_shown_message_watcher(nullptr);

  EXPECT_TRUE(played[0] && played[1]);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(alerts, (std::vector<int16_t>{kAlertOutOfMemory, kAlertOutOfMemory}));
  ASSERT_EQ(list_count(&c->friskets), 1);
  EXPECT_EQ(frisket_of(c->friskets.next)->bounds[0], 40 * 65536);
  EXPECT_TRUE(recording().bytes.empty());
}

}  // namespace frisket_script_commands_test
