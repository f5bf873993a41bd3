// The selection library: entries and previews in a library file, saving
// with its questions, placing into a document, and the script records that
// carry a placement.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/databinding/StringPreferences.h"
#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/PaletteSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/recorded_field_bytes.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace selection_library_test {

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using seltest::kPx;

const uint32_t kEntry = FourCC("QZKT");
const uint32_t kPreview = FourCC("QZPI");

// What the save dialog is answered with, one name a run (none left:
// cancelled).
std::deque<std::string>& dialog_names() {
  static std::deque<std::string> names;
  return names;
}
int& dialog_runs() {
  static int runs = 0;
  return runs;
}
bw::platform::ModalDialogResult answer_dialog(bw::platform::ModalDialog& dialog) {
  ++dialog_runs();
  if (dialog_names().empty()) return bw::platform::ModalDialogResult::kCancelled;
  if (bw::platform::DialogItem* item = dialog.Find(kSaveSelectionNameItem))
    item->text = dialog_names().front();
  dialog_names().pop_front();
  return bw::platform::ModalDialogResult::kConfirmed;
}

// The recording: stored bytes of every record written.
std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
void record_piece(const void* data, int32_t size, int16_t kind) {
  bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
}

// The records of the recording, one vector each.
std::vector<std::vector<uint8_t>> recorded_records() {
  std::vector<std::vector<uint8_t>> out;
  const std::vector<uint8_t>& b = recorded();
  for (size_t at = 0; at + 8 <= b.size();) {
    const uint32_t length = LoadBE32(b.data() + at + 4);
    if (length < 8 || at + length > b.size()) break;
    out.emplace_back(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + length));
    at += length;
  }
  return out;
}

std::vector<uint8_t> block_of(std::initializer_list<frisket*> friskets) {
  ListLinks list;
  list_init(&list);
  for (frisket* f : friskets) append_frisket(&list, f);
  std::optional<QzktBlock> block = pack_frisket_list(&list, 0, true);
  free_frisket_list(&list);
  return block ? block->stored() : std::vector<uint8_t>{};
}

// The black pixels of a preview, by row.
std::vector<std::vector<int>> black_columns(const std::vector<uint8_t>& preview) {
  std::vector<std::vector<int>> rows(kSelectionPreviewSide);
  for (int y = 0; y < kSelectionPreviewSide; ++y)
    for (int x = 0; x < kSelectionPreviewSide; ++x)
      if (LoadBE32(preview.data() + 8 + 4 * (y * kSelectionPreviewSide + x)) ==
          kSelectionPreviewBlack)
        rows[size_t(y)].push_back(x);
  return rows;
}

class SelectionLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    register_selection_script_commands();
    dir = bwtest::FreshDir("selection_library");
    path = (dir / "Shapes.selections").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), FourCC("QZPF"), FourCC("QZPC")));
    dialog_names().clear();
    dialog_runs() = 0;
    recorded().clear();
    bw::platform::SetModalDialogRunner(&answer_dialog);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_selection_library_for_tests();
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }
  TVXResourceMap* map() { return ResourceMapOf(get_selection_library_resfile()); }
  bool has(uint32_t type, int16_t id, std::string* name = nullptr) {
    TVXResource* r = nullptr;
    if (map()->Get(type, id, &r, false) != kVXNoErr || r == nullptr) return false;
    if (name != nullptr) *name = std::string(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
    return true;
  }
  void put(uint32_t type, int16_t id, const std::string& name, const std::vector<uint8_t>& data) {
    int16_t at = id;
    ASSERT_TRUE(write_resource_bytes(get_selection_library_resfile(), uint32_t(data.size()),
                                     data.data(), type, &at, name, true));
  }
  bool play(const std::vector<uint8_t>& record) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(LoadBE16(record.data())));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(record.data(), record.size(), ScriptPlayback{});
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
  std::filesystem::path dir;
  std::string path;
};

TEST_F(SelectionLibraryTest, SavingAsksBeforeReplacingAndRefusesLongNames) {
  ASSERT_TRUE(open_selection_library(path));
  append_frisket(&c->friskets, seltest::square(4, 4, 10, kFrisketActive | kFrisketSelected));
  bwtest::AppAlerts alerts{{kAlertReplaceSelection}};

  dialog_names() = {std::string(40, 'n'), "Box"};
  ASSERT_TRUE(save_selection_to_library());
  EXPECT_EQ(dialog_runs(), 2);  // the long name kept the dialog open
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertSelectionNameTooLong});
  int16_t first = 0;
  std::vector<uint8_t> first_data;
  ASSERT_TRUE(library_entry_by_name("Box", &first_data, &first));
  std::vector<uint8_t> preview;
  ASSERT_TRUE(library_entry_preview(first, &preview));
  EXPECT_EQ(preview.size(), kSelectionPreviewBytes);

  // A different selection saved under the same name: declining keeps the
  // old entry, accepting replaces it.
  free_frisket_list(&c->friskets);
  append_frisket(&c->friskets, seltest::square(1, 1, 3, kFrisketActive));
  alerts.answers = {2};
  dialog_names() = {"Box"};
  EXPECT_FALSE(save_selection_to_library());
  EXPECT_EQ(alerts.run_ids(), std::vector<int16_t>{kAlertReplaceSelection});
  std::vector<uint8_t> kept;
  int16_t kept_id = 0;
  ASSERT_TRUE(library_entry_by_name("Box", &kept, &kept_id));
  EXPECT_EQ(kept_id, first);
  EXPECT_EQ(kept, first_data);

  alerts.answers = {1};
  dialog_names() = {"Box"};
  ASSERT_TRUE(save_selection_to_library());
  std::vector<uint8_t> replaced;
  ASSERT_TRUE(library_entry_by_name("Box", &replaced, nullptr));
  EXPECT_NE(replaced, first_data);
  EXPECT_EQ(library_entries().size(), 1u);
}

TEST_F(SelectionLibraryTest, OpeningRebuildsMissingAndMisnamedPreviewsAndDropsOrphans) {
  ASSERT_TRUE(open_selection_library(path));
  const std::vector<uint8_t> block = block_of({seltest::square(0, 0, 8)});
  put(kEntry, 200, "missing", block);
  put(kEntry, 201, "misnamed", block);
  put(kPreview, 201, "old name", std::vector<uint8_t>(kSelectionPreviewBytes, 0));
  put(kPreview, 202, "orphan", std::vector<uint8_t>(kSelectionPreviewBytes, 0));
  reset_selection_library_for_tests();

  ASSERT_TRUE(open_selection_library(path));
  std::string name;
  ASSERT_TRUE(has(kPreview, 200, &name));
  EXPECT_EQ(name, "missing");
  ASSERT_TRUE(has(kPreview, 201, &name));
  EXPECT_EQ(name, "misnamed");
  EXPECT_FALSE(has(kPreview, 202));
}

TEST_F(SelectionLibraryTest, AnUnopenableLibraryIsReportedOnlyWhenNoneIsOpen) {
  bwtest::AppAlerts alerts;
  EXPECT_FALSE(open_selection_library((dir / "absent.selections").string()));
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertLibraryNotOpened});
  ASSERT_TRUE(open_selection_library(path));
  alerts.clear();
  EXPECT_FALSE(open_selection_library((dir / "absent.selections").string()));
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_EQ(get_selection_library_path(), path);
}

TEST_F(SelectionLibraryTest, PreviewsKeepTheAspectRatioAndSurviveDegenerateShapes) {
  // 2 x 20 pixels: 30 rows high, 3 columns wide in the middle.
  const std::vector<std::vector<int>> tall = black_columns(
      make_selection_preview(block_of({seltest::path({{5, 0}, {7, 0}, {7, 20}, {5, 20}})})));
  for (int y = 0; y < kSelectionPreviewSide; ++y)
    EXPECT_EQ(tall[size_t(y)], (std::vector<int>{14, 15, 16})) << "row " << y;

  // A flat line, a single point, a path without points and the old point
  // form give blank previews.
  const std::vector<std::vector<uint8_t>> blank_ones = {
      block_of({seltest::path({{0, 5}, {10, 5}})}),
      block_of({seltest::path({{3, 3}, {3, 3}, {3, 3}})}),
      block_of({frisket_init()}),
      std::vector<uint8_t>(40, 0),
  };
  for (const auto& entry : blank_ones) {
    const std::vector<uint8_t> preview = make_selection_preview(entry);
    ASSERT_EQ(preview.size(), kSelectionPreviewBytes);
    EXPECT_EQ(LoadBE16(preview.data() + 4), 30);
    for (const auto& row : black_columns(preview)) EXPECT_TRUE(row.empty());
  }
}

TEST_F(SelectionLibraryTest, PlacingMovesEveryPointByTheOffsetAndRendersTheMask) {
  ASSERT_TRUE(open_selection_library(path));
  put(kEntry, 300, "Box", block_of({seltest::square(5, 5, 10)}));
  ASSERT_TRUE(place_library_selection(&view, LongPoint{10 * kPx + kPx / 2, 0}, 300));
  ASSERT_FALSE(list_is_empty(&c->friskets));
  const frisket* f = frisket_of(c->friskets.next);
  EXPECT_EQ(f->points[0].x, 15 * kPx + kPx / 2);
  EXPECT_EQ(f->points[0].y, 5 * kPx);
  EXPECT_NE(f->flags & kFrisketSelected, 0);
  EXPECT_EQ(mask_at(20, 10), 0u);
  EXPECT_EQ(mask_at(10, 10), 255u);
  EXPECT_EQ(c->marquee_shown, 1);
  EXPECT_FALSE(place_library_selection(&view, LongPoint{0, 0}, 999));
}

TEST_F(SelectionLibraryTest, OldPointEntriesPlaceAsOneOutlineAndShortOnesPlaceNothing) {
  ASSERT_TRUE(open_selection_library(path));
  std::vector<uint8_t> points;
  auto point = [&](int x, int y) {
    for (int32_t v : {x * kPx, y * kPx})
      for (int s = 24; s >= 0; s -= 8) points.push_back(uint8_t(uint32_t(v) >> s));
  };
  point(2, 2), point(12, 2), point(12, 12), point(2, 12), point(2, 2);
  put(kEntry, 400, "old", points);
  put(kEntry, 401, "short", std::vector<uint8_t>(7, 0));
  ASSERT_TRUE(place_library_selection(&view, LongPoint{0, 0}, 400));
  const frisket* f = frisket_of(c->friskets.next);
  EXPECT_EQ(f->point_count, 4);
  EXPECT_EQ(std::string(f->name.UTF8CString()), "old");
  EXPECT_EQ(mask_at(7, 7), 0u);
  EXPECT_FALSE(place_library_selection(&view, LongPoint{0, 0}, 401));
}

TEST_F(SelectionLibraryTest, APlayedScriptRecreatesAMissingEntryBeforePlacingIt) {
  ASSERT_TRUE(open_selection_library(path));
  put(kEntry, 300, "Box", block_of({seltest::square(5, 5, 10)}));
  choose_library_entry(300);
  install_seam_member(&DocumentScriptServices::write_script_field, &record_piece);
  ASSERT_TRUE(place_chosen_library_selection(&view, LongPoint{2 * kPx, 0}));
  const std::vector<std::vector<uint8_t>> records = recorded_records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(LoadBE16(records[0].data()), uint16_t(kRecordPathBody));
  EXPECT_EQ(LoadBE16(records[1].data()), uint16_t(kRecordPlacePath));

  // Played against a fresh library of the same name in another folder.
  reset_selection_library_for_tests();
  const std::filesystem::path other = bwtest::FreshDir("other_library");
  const std::string other_path = (other / "Shapes.selections").string();
  ASSERT_TRUE(
      create_resource_file(TVXStringUTF8(other_path.c_str()), FourCC("QZPF"), FourCC("QZPC")));
  ASSERT_TRUE(open_selection_library(other_path));
  free_frisket_list(&c->friskets);
  ASSERT_TRUE(play(records[0]));
  int16_t id = 0;
  ASSERT_TRUE(library_entry_by_name("Box", nullptr, &id));
  EXPECT_GT(id, kScriptLibraryEntryFloor);
  EXPECT_TRUE(has(kPreview, id));
  ASSERT_TRUE(play(records[1]));
  EXPECT_EQ(frisket_of(c->friskets.next)->points[0].x, 7 * kPx);
  EXPECT_EQ(c->selection_draw_mode, 2);
}

// The lines of a record printed, and the record those lines read back to.
struct Parsed {
  bool ok = false;
  int16_t error = 0;
  std::vector<uint8_t> records;
};
Parsed parse(const std::vector<std::string>& lines) {
  Parsed p;
  const std::string name = lines.front().substr(0, lines.front().find(' '));
  const ScriptCommandDecl* decl = script_command_decl_named(name);
  if (decl == nullptr || decl->entries.parse == nullptr) return p;
  ScriptLineContext line;
  line.line = lines.front();
  line.cursor = name.size();
  size_t next = 1;
  line.next_line = [&](std::string* out) {
    if (next >= lines.size()) return false;
    *out = lines[next++];
    return true;
  };
  p.ok = decl->entries.parse(&line, 0, &p.records);
  p.error = line.error;
  return p;
}
std::vector<std::string> print(const std::vector<uint8_t>& record) {
  const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(LoadBE16(record.data())));
  std::vector<std::string> lines;
  EXPECT_TRUE(decl != nullptr && decl->entries.print(record.data(), record.size(), &lines));
  return lines;
}

TEST_F(SelectionLibraryTest, TheRecordsReadBackFromTheirText) {
  std::vector<std::string> body = {"path_body \"Shapes.selections\" \"Box\" size 70"};
  body.push_back("  hex_data  " + std::string(128, 'A'));
  body.push_back("  hex_data  0102030405C6");
  const std::vector<std::vector<std::string>> texts = {
      {"path_library_change \"Shapes.selections\""},
      {"place_path \"Box\" x   10.500 y   -2.250"},
      body,
  };
  for (const auto& text : texts) {
    const Parsed p = parse(text);
    ASSERT_TRUE(p.ok) << text.front() << " error " << p.error;
    EXPECT_EQ(LoadBE32(p.records.data() + 4), p.records.size());
    EXPECT_EQ(print(p.records), text);
  }
  const Parsed place = parse(texts[1]);
  EXPECT_EQ(int32_t(LoadBE32(place.records.data() + 8)), 10 * kPx + kPx / 2);

  const struct {
    std::vector<std::string> lines;
    ScriptTextError error;
  } bad[] = {
      {{"path_body \"L\" \"E\" size 2", "  hex_data  0G"}, ScriptTextError::kBadHexDigit},
      {{"path_body \"L\" \"E\" size 2", "  hex_data  010203"}, ScriptTextError::kBadHexDigit},
      {{"path_body \"L\" \"E\" size 2"}, ScriptTextError::kScriptEnded},
      {{"path_body \"L\" \"E\" size 2", "  other  0102"}, ScriptTextError::kWrongKeyword},
      {{"place_path \"Box\" x 1"}, ScriptTextError::kLineEndedEarly},
      {{"path_library_change Shapes"}, ScriptTextError::kBadString},
  };
  for (const auto& b : bad) {
    const Parsed p = parse(b.lines);
    EXPECT_FALSE(p.ok) << b.lines.front();
    EXPECT_EQ(p.error, int16_t(b.error)) << b.lines.front();
  }
}

TEST_F(SelectionLibraryTest, ABodyReadsBackAtAnySizeARecordHoldsAndNoFurther) {
  // A body well past a megabyte, as a recorded path may carry, prints and reads back whole.
  std::vector<uint8_t> record = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 'L', 1, 'E'};
  StoreBE16(record.data(), uint16_t(kRecordPathBody));
  for (size_t i = 0; i < 1200001; ++i) record.push_back(uint8_t(i * 7));
  StoreBE32(record.data() + 4, uint32_t(record.size()));
  const std::vector<std::string> lines = print(record);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "path_body \"L\" \"E\" size 1200001");
  const Parsed back = parse(lines);
  ASSERT_TRUE(back.ok) << "error " << back.error;
  EXPECT_TRUE(back.records == record) << "the body read back differs";

  // The header, the names' length and two one-letter names leave this much of a record.
  const int32_t largest = kScriptRecordMaxLength - 1 - 14;
  for (const int32_t size : {largest + 1, int32_t(0x7fffffff), int32_t(-1)}) {
    const Parsed p = parse({"path_body \"L\" \"E\" size " + std::to_string(size)});
    EXPECT_FALSE(p.ok) << size;
    EXPECT_EQ(p.error, int16_t(ScriptTextError::kOutOfRange)) << size;
  }
}

TEST_F(SelectionLibraryTest, RecordedLibraryNamesNeverLeaveTheLibraryFolder) {
  ASSERT_TRUE(open_selection_library(path));
  for (const char* name : {"../escaped.selections", "..", "sub/inner.selections", ""}) {
    const Parsed body =
        parse({std::string("path_body \"") + name + "\" \"E\" size 4", "  hex_data  515A4B54"});
    ASSERT_TRUE(body.ok) << name;
    EXPECT_FALSE(play(body.records)) << name;
    const Parsed change = parse({std::string("path_library_change \"") + name + "\""});
    ASSERT_TRUE(change.ok) << name;
    EXPECT_FALSE(play(change.records)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escaped.selections"));
  EXPECT_EQ(get_selection_library_path(), path);
  EXPECT_TRUE(library_entries().empty());
}

TEST_F(SelectionLibraryTest, ALookupNeverCreatesALibraryFile) {
  const std::vector<uint8_t> block = block_of({seltest::square(0, 0, 4)});
  const std::string fresh = (dir / "new.selections").string();
  EXPECT_FALSE(add_library_entry(true, fresh, "E", block));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_TRUE(add_library_entry(false, fresh, "E", block));
  EXPECT_TRUE(add_library_entry(true, fresh, "E", {}));
  EXPECT_FALSE(add_library_entry(true, fresh, "F", {}));
}

int& list_refreshes() {
  static int n = 0;
  return n;
}
void count_list_refresh() {
  ++list_refreshes();
}

TEST_F(SelectionLibraryTest, TheMenuCommandOpensTheChosenFileRemembersAndRecordsIt) {
  namespace db = Quarn::Brushwerk::DataBinding;
  db::DeclareProgramStringPreferences();
  list_refreshes() = 0;
  install_seam_member(&DocumentPaletteServices::refresh_selection_list, &count_list_refresh);
  install_seam_member(&DocumentScriptServices::write_script_field, &record_piece);

  // Cancelled: nothing opens, nothing is remembered or recorded.
  bw::platform::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(open_selection_library_command());
  EXPECT_EQ(get_selection_library_path(), "");
  EXPECT_EQ(bw::platform::LastScriptedFileDialog().types, std::vector<uint32_t>{FourCC("QZPF")});

  bw::platform::FileDialogReply reply;
  reply.paths = {path};
  bw::platform::ScriptFileDialogAnswer(reply);
  ASSERT_TRUE(open_selection_library_command());
  EXPECT_EQ(get_selection_library_path(), path);
  db::StringPreference* last = db::FindStringPreference("UserLibraries/sel_port_file");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::string(db::GetStringPreference(*last).UTF8CString()), path);
  EXPECT_EQ(list_refreshes(), 1);
  const std::vector<std::vector<uint8_t>> records = recorded_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(print(records[0]),
            std::vector<std::string>{"path_library_change \"Shapes.selections\""});

  // The next choice starts in the open library's folder; a file that
  // cannot be opened keeps the library and the remembered path.
  reply.paths = {(dir / "missing.selections").string()};
  bw::platform::ScriptFileDialogAnswer(reply);
  EXPECT_FALSE(open_selection_library_command());
  EXPECT_EQ(bw::platform::LastScriptedFileDialog().folder, dir.string() + "/");
  EXPECT_EQ(get_selection_library_path(), path);
  EXPECT_EQ(std::string(db::GetStringPreference(*last).UTF8CString()), path);
  EXPECT_EQ(recorded_records().size(), 1u);

  // Saving into the library rebuilds the list too.
  append_frisket(&c->friskets, seltest::square(2, 2, 6, kFrisketActive | kFrisketSelected));
  dialog_names() = {"Square"};
  EXPECT_TRUE(save_selection_to_library());
  EXPECT_EQ(list_refreshes(), 2);
  bw::platform::reset_file_dialogs_for_tests();
  db::reset_string_preferences_for_tests();
}

TEST_F(SelectionLibraryTest, ShippedSelectionNamesAreKeptInTheirReferenceForm) {
  ASSERT_TRUE(
      GetStringTables().ReadText(R"(<s><category key="Str#"><string key="17600_1" value="Circle"/>)"
                                 R"(<string key="17600_2" value="Star"/></category></s>)",
                                 false, false));
  ASSERT_TRUE(open_selection_library(path));
  const std::vector<uint8_t> block = block_of({seltest::square(1, 1, 5)});
  std::string stored;
  EXPECT_FALSE(add_library_entry(true, path, "Star", {}, &stored));
  ASSERT_TRUE(add_library_entry(false, path, "Star", block, &stored));
  EXPECT_EQ(stored, "<str t=17600 i=002>");
  EXPECT_EQ(library_entry_display_name(stored), "Star");
  EXPECT_EQ(library_entry_display_name("<str t=17600 i=009>"), "<str t=17600 i=009>");
  EXPECT_EQ(library_entry_display_name("<str t=00001 i=006>"), "<str t=00001 i=006>");
  EXPECT_TRUE(library_entry_by_name("<str t=17600 i=002>", nullptr, nullptr));
  EXPECT_FALSE(library_entry_by_name("Star", nullptr, nullptr));
  // Found again under the localised name, and an entry of the plain name
  // comes first.
  stored.clear();
  EXPECT_TRUE(add_library_entry(true, path, "Star", {}, &stored));
  EXPECT_EQ(stored, "<str t=17600 i=002>");
  put(kEntry, 310, "Circle", block);
  EXPECT_TRUE(add_library_entry(true, path, "Circle", {}, &stored));
  EXPECT_EQ(stored, "Circle");
  ASSERT_TRUE(add_library_entry(false, path, "Moon", block, &stored));
  EXPECT_EQ(stored, "Moon");

  // A recorded placement under the localised name finds the entry.
  free_frisket_list(&c->friskets);
  const Parsed place = parse({"place_path \"Star\" x    0.000 y    0.000"});
  ASSERT_TRUE(place.ok);
  EXPECT_TRUE(play(place.records));
  EXPECT_EQ(mask_at(2, 2), 0u);
  EXPECT_EQ(dialog_runs(), 0);
  reset_string_tables_for_tests();
}

TEST_F(SelectionLibraryTest, ADocumentsStoredFrisketsBecomeItsOutlinesUnrendered) {
  apply_frisket_draw_mode(c, 2);
  c->marquee_shown = 1;
  c->marquee_rect = QDRect{1, 1, 4, 4};
  ASSERT_TRUE(load_friskets_from_block(
      c, block_of({seltest::square(2, 2, 5), seltest::square(10, 10, 3)})));
  EXPECT_EQ(list_count(&c->friskets), 2);
  EXPECT_FALSE(has_selected_frisket(c));
  EXPECT_EQ(c->frisket_outlines_shown, 1);
  EXPECT_EQ(c->marquee_shown, 0);
  EXPECT_EQ(c->marquee_rect.top, 0);
  EXPECT_EQ(c->marquee_rect.left, 0);
  EXPECT_EQ(c->marquee_rect.bottom, c->height);
  EXPECT_EQ(c->marquee_rect.right, c->width);
  EXPECT_EQ(current_frisket_draw_mode(), 0);
  EXPECT_EQ(mask_at(3, 3), 255u);  // shown as outlines, not rendered

  free_frisket_list(&c->friskets);
  EXPECT_FALSE(load_friskets_from_block(c, {0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(c->frisket_outlines_shown, 0);
}

// A recorded library change never opens a file of the working directory:
// without an open library the file is looked for beside the one opened
// last, and a library that is missing does not stop the playback.
TEST_F(SelectionLibraryTest, ALibraryChangeLooksBesideTheLastLibraryAndNeverStopsThePlayback) {
  namespace db = Quarn::Brushwerk::DataBinding;
  db::DeclareProgramStringPreferences();
  bwtest::AppAlerts alerts;
  const Parsed change = parse({"path_library_change \"Shapes.selections\""});
  ASSERT_TRUE(change.ok);
  EXPECT_TRUE(play(change.records));
  EXPECT_EQ(get_selection_library_path(), "") << "no folder to look in";
  EXPECT_TRUE(alerts.messages.empty());

  db::StringPreference* last = db::FindStringPreference("UserLibraries/sel_port_file");
  ASSERT_NE(last, nullptr);
  TVXStringUTF8 remembered;
  remembered.SetUTF8((dir / "Other.selections").string().c_str());
  db::SetStringPreference(*last, remembered);
  EXPECT_TRUE(play(change.records));
  EXPECT_EQ(get_selection_library_path(), path);

  const Parsed missing = parse({"path_library_change \"Missing.selections\""});
  ASSERT_TRUE(missing.ok);
  EXPECT_TRUE(play(missing.records));
  EXPECT_EQ(get_selection_library_path(), path);
  db::reset_string_preferences_for_tests();
}

}  // namespace selection_library_test
