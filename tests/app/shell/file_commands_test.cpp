#include "app/shell/FileCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/document/commands/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptRegistry.h"
#include "app/shell/NewDocumentRecords.h"
#include "app/tools/LassoTools.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolChoiceSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/wiring.h"
#include "platform/seams.h"

namespace {

// What the fake opener, saver and windows were asked.
struct Calls {
  std::vector<std::string> opened;  // paths
  std::vector<std::string> bounds;
  std::vector<bool> open_recorded;
  std::vector<int16_t> recent_index_during_open;
  std::vector<bool> save_asked;
  bool read_fails = false;
  bool window_fails = false;
  bool save_works = true;
  int replaced = 0;
  int windows_opened = 0;
  std::vector<RecentDocumentEntry> recent;
  bool reopen = false;
  NewDocumentSettings made_with;
  int16_t made_quiet = -9;
  canvas* last_made = nullptr;
  std::vector<std::string> placed;
};
// Documents the fake windows hold until the test ends.
std::vector<canvas*>& shown() {
  static std::vector<canvas*> v;
  return v;
}
Calls& calls() {
  static Calls c;
  return c;
}

// A canvas without pixels: the commands only name, mark and hand it on.
canvas* small_document() {
  return new canvas();
}

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    calls() = Calls{};
    reset_file_commands_for_tests();
    DocumentFileCommandServices files;
    files.open_document = [](const std::string& path, const DocumentOpenOptions&, bool record, bool,
                             const char*, std::string*) -> canvas* {
      calls().opened.push_back(path);
      calls().open_recorded.push_back(record);
      calls().recent_index_during_open.push_back(file_command_state().current_recent_index);
      return calls().read_fails ? nullptr : small_document();
    };
    files.save_document = [](canvas*, bool ask, bool, bool) {
      calls().save_asked.push_back(ask);
      return calls().save_works;
    };
    files.record_open = [](const std::string&) {};
    files.choose_file_to_place = [](std::string* path) {
      *path = "/docs/texture.XYZ";
      return true;
    };
    bw::seams::install(files);
    DocumentWindowCommandServices w;
    w.open_document_window = [](canvas* document, const char* bounds) {
      calls().bounds.push_back(bounds != nullptr ? bounds : "");
      if (calls().window_fails) return false;
      ++calls().windows_opened;
      shown().push_back(document);
      return true;
    };
    w.place_picture = [](canvas*, const std::string& path) {
      calls().placed.push_back(path);
      return true;
    };
    w.replace_document = [](canvas*, canvas* fresh) {
      ++calls().replaced;
      release_picture(fresh);
    };
    w.create_document = [](const NewDocumentSettings& s, uint32_t, int16_t quiet,
                           const std::string&) -> canvas* {
      calls().made_with = s;
      calls().made_quiet = quiet;
      return calls().last_made = small_document();
    };
    w.recent_first_item = [] { return int16_t(5); };
    w.recent_count = [] { return int16_t(calls().recent.size()); };
    w.recent_entry = [](int16_t i, RecentDocumentEntry* e) {
      if (i < 0 || i >= int16_t(calls().recent.size())) return false;
      *e = calls().recent[size_t(i)];
      return true;
    };
    w.reopen_requested = [] { return calls().reopen; };
    w.clear_reopen_request = [] { calls().reopen = false; };
    w.ask_by_key = [](const char*, int16_t) { return int16_t(1); };
    bw::seams::install(w);
  }
  void TearDown() override {
    bw::seams::install(DocumentFileCommandServices{});
    bw::seams::install(DocumentWindowCommandServices{});
    if (calls().last_made != nullptr) release_picture(calls().last_made);
    for (canvas* c : shown()) release_picture(c);
    shown().clear();
    set_current_picture(nullptr);
  }
};

}  // namespace

TEST(IterativeSaveNames, NumbersTheNameOrSendsItToSaveAs) {
  struct Case {
    const char* in;
    const char* out;  // null: Save As
    bool numbered;
  } cases[] = {
      {"Study.rif", "Study_001.rif", false},    {"Study_001.rif", "Study_002.rif", true},
      {"Study_998.rif", "Study_999.rif", true}, {"Study_999.rif", nullptr, true},
      {"A_12.rif", "A_12_001.rif", false},      {"Sketch", "Sketch_001", false},
      {"x_010.png", "x_011.png", true},         {"_001.rif", "_001_001.rif", false},
  };
  for (const Case& c : cases) {
    IterativeSaveName next;
    const bool ok = iterative_save_name(c.in, &next);
    EXPECT_EQ(c.out != nullptr, ok) << c.in;
    if (ok && c.out != nullptr) {
      EXPECT_EQ(c.out, next.name) << c.in;
      EXPECT_EQ(c.numbered, next.numbered) << c.in;
    }
  }
  IterativeSaveName next;
  EXPECT_TRUE(iterative_save_name(std::string(100, 'b') + ".rif", &next));
  EXPECT_FALSE(iterative_save_name(std::string(101, 'b') + ".rif", &next));
  EXPECT_FALSE(iterative_save_name(std::string(101, 'b') + "_004.rif", &next));
}

TEST_F(FileCommands, IterativeSaveOfASavedDocumentSavesWithoutADialog) {
  canvas* doc = small_document();
  set_current_picture(doc);
  set_picture_path(doc, "/nonexistent-bw-test-folder/Study.rif");
  do_iterative_save();  // unchanged: nothing
  EXPECT_TRUE(calls().save_asked.empty());
  doc->change_marker.changed = 1;
  do_iterative_save();
  ASSERT_EQ(1u, calls().save_asked.size());
  EXPECT_FALSE(calls().save_asked[0]);
  EXPECT_STREQ("Study_001.rif", doc->file_name.UTF8CString());
  EXPECT_EQ(0, doc->change_marker.changed);
  // A document that never had a file runs Save As, which asks.
  canvas* fresh = small_document();
  set_current_picture(fresh);
  fresh->change_marker.changed = 1;
  do_iterative_save();
  ASSERT_EQ(2u, calls().save_asked.size());
  EXPECT_TRUE(calls().save_asked[1]);
  release_picture(fresh);
  release_picture(doc);
}

TEST_F(FileCommands, SaveAsksOnlyWhenTheFileIsMissingAndAFailedSaveKeepsTheChangedState) {
  char dir[] = "/tmp/bw_files_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/Kept.rif";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  canvas* doc = small_document();
  set_current_picture(doc);
  set_picture_path(doc, path);
  doc->change_marker.changed = 1;
  save_document_command(false, true, true);
  save_document_command(false, false, true);
  std::remove(path.c_str());
  save_document_command(false, false, true);  // no check asked: no dialog
  calls().save_works = false;
  doc->change_marker.changed = 1;
  save_document_command(false, true, true);  // the file has gone: a name is asked for
  EXPECT_EQ((std::vector<bool>{false, false, false, true}), calls().save_asked);
  EXPECT_EQ(1, doc->change_marker.changed);
  rmdir(dir);
  release_picture(doc);
}

TEST_F(FileCommands, OpenRecentOpensTheEntryAtItsBoundsAndReopeningOpensTheMarkedOnes) {
  for (int i = 0; i < 4; ++i)
    calls().recent.push_back({"/docs/d" + std::to_string(i) + ".rif",
                              std::to_string(i) + " 0 100 100", i == 0 || i == 3});
  do_open_recent(5 + 3, true);
  ASSERT_EQ(1u, calls().opened.size());
  EXPECT_EQ("/docs/d2.rif", calls().opened[0]);
  EXPECT_EQ("2 0 100 100", calls().bounds[0]);
  EXPECT_EQ(2, calls().recent_index_during_open[0]);
  EXPECT_EQ(-1, file_command_state().current_recent_index);

  const std::vector<RecentDocumentEntry> recent = calls().recent;
  calls() = Calls{};
  calls().recent = recent;
  calls().reopen = true;
  reopen_documents_at_start();
  EXPECT_EQ((std::vector<std::string>{"/docs/d0.rif", "/docs/d3.rif"}), calls().opened);
  EXPECT_EQ((std::vector<bool>{false, false}), calls().open_recorded);
  EXPECT_FALSE(calls().reopen);
  calls().opened.clear();
  reopen_documents_at_start();  // the request was cleared
  EXPECT_TRUE(calls().opened.empty());
}

TEST_F(FileCommands, AnOpenWhoseWindowFailsIsAFailure) {
  EXPECT_TRUE(open_document_with_options("/docs/a.rif", true, nullptr, nullptr, 0, false));
  calls().window_fails = true;
  EXPECT_FALSE(open_document_with_options("/docs/a.rif", true, nullptr, nullptr, 0, false));
  calls().read_fails = true;
  EXPECT_FALSE(open_document_with_options("/docs/a.rif", true, nullptr, nullptr, 0, false));
}

TEST_F(FileCommands, RevertThatCannotReadKeepsTheDocument) {
  canvas* doc = small_document();
  set_current_picture(doc);
  set_picture_path(doc, "/gone/Deleted.rif");
  calls().read_fails = true;
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  do_file_revert(true);
  EXPECT_EQ(0, calls().replaced);
  EXPECT_EQ((std::vector<std::string>{"/gone/Deleted.rif"}), calls().opened);
  EXPECT_EQ(doc, get_current_picture());
  calls().read_fails = false;
  do_file_revert(true);
  EXPECT_EQ(1, calls().replaced);
  // Only the revert that worked is recorded.
  finish_record_stream(s);
  const std::vector<uint8_t> recorded = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  ASSERT_EQ(recorded.size(), 8u);
  EXPECT_EQ(recorded[0] * 256 + recorded[1], kRecordRevertDocument);
  release_picture(doc);
}

// The current tool lets go of its pending work before the document is read
// again: an open polygon is abandoned, the wand's buffers are reset.
TEST_F(FileCommands, RevertLetsTheCurrentToolGoOfItsWork) {
  namespace tools = Quarn::Brushwerk::Tools;
  static std::vector<std::string> seen;
  seen.clear();
  install_tools_services();
  tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(nullptr, nullptr));
  LassoOutlineServices outline;
  outline.abandon_freehand_outline = [] { seen.push_back("abandon"); };
  bw::seams::install(outline);
  ToolSelectionServices selection;
  selection.reset_magic_wand = [] { seen.push_back("wand"); };
  bw::seams::install(selection);
  canvas* doc = small_document();
  set_current_picture(doc);
  set_picture_path(doc, "/docs/Open.rif");

  tools::choose_tool(tools::kPolygonSelectionTool);
  auto* polygon = dynamic_cast<tools::CPolygonSelectionTool*>(tools::get_current_tool_object());
  ASSERT_NE(polygon, nullptr);
  DocEventContext click;
  click.document = doc;
  polygon->MouseDown(click);
  ASSERT_TRUE(polygon->active);
  do_file_revert(true);
  EXPECT_FALSE(polygon->active);
  tools::choose_tool(tools::kMagicWandTool);
  seen.clear();
  do_file_revert(true);
  EXPECT_EQ(seen, std::vector<std::string>{"wand"});

  bw::seams::install(LassoOutlineServices{});
  bw::seams::install(ToolSelectionServices{});
  reset_tools_for_tests();
  release_picture(doc);
}

TEST_F(FileCommands, TheQuietNewMakesTheScratchDocumentWithoutARecord) {
  record_stream* recording = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, recording);
  recording->flags |= kStreamRecording;
  EXPECT_TRUE(do_file_new(1, true));
  EXPECT_EQ(1, calls().made_quiet);
  EXPECT_EQ(354, calls().made_with.width);
  EXPECT_EQ(498, calls().made_with.height);
  EXPECT_EQ(72.0, calls().made_with.resolution);
  EXPECT_EQ(kWhitePaper, current_paper_colour());
  finish_record_stream(recording);
  EXPECT_TRUE(record_stream_bytes(recording).empty());
  close_record_stream(recording);
  delete recording;
}

TEST(NewRecords, ParsePrintAndTheStoredName) {
  NewDocumentRecord r;
  std::string error;
  EXPECT_FALSE(parse_new_line(false,
                              "width 0 height 500 resolution 72 width_unit 2 height_unit 2 "
                              "resolution_unit 1 paper_color red 255 green 255 blue 255",
                              &r, &error));
  EXPECT_NE(std::string::npos, error.find("width"));
  const std::string line =
      "new_3 \"Ab\" width 810 height 500 resolution   72.00000 width_unit 2 height_unit 2 "
      "resolution_unit 1 paper_color red 255 green 250 blue 240 movie 0 frames 1\n";
  ASSERT_TRUE(parse_new_line(true, line.substr(6), &r, &error)) << error;
  EXPECT_EQ(line, print_new_line(true, r));
  EXPECT_EQ(0x00FFFAF0u, r.paper);
  EXPECT_FALSE(parse_new_line(true, line.substr(6, line.size() - 7) + " extra", &r, &error));

  // "Ab" is stored as length byte, two characters and one zero.
  EXPECT_EQ(std::string("\x02"
                        "Ab\0",
                        4),
            padded_record_name("Ab"));
  EXPECT_EQ(std::string("\x03"
                        "Abc",
                        4),
            padded_record_name("Abc"));
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, s);
  ASSERT_TRUE(parse_new_line(true, line.substr(6), &r, &error));
  write_new_3_record(s, r);
  finish_record_stream(s);
  const std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(139, (bytes[0] << 8) | bytes[1]);
  EXPECT_EQ(38 + 4, (bytes[6] << 8) | bytes[7]);
  record_stream* in = open_memory_record_stream(bytes);
  ASSERT_NE(nullptr, in);
  ScriptRecordHeader header;
  ASSERT_EQ(0, session_get_bytes(in, &header, kScriptRecordHeaderBytes, kSwapHeader));
  NewDocumentRecord back;
  ASSERT_TRUE(read_new_record(in, header, &back));
  EXPECT_EQ(line, print_new_line(true, back));
  close_record_stream(in);
  delete in;
}

TEST(NewRecords, PlayRefusesEmptySizesAndHoldsChannels) {
  NewDocumentRecord r;
  std::string error;
  ASSERT_TRUE(parse_new_line(true,
                             "\"x\" width 0 height 5 resolution 72 width_unit 1 height_unit 1 "
                             "resolution_unit 1 paper_color red 1 green 2 blue 3 movie 0 frames 1",
                             &r, &error));
  EXPECT_FALSE(playable_new_record(&r, nullptr, &error));
  ASSERT_TRUE(parse_new_line(true,
                             "\"x\" width 4 height 5 resolution 72 width_unit 1 height_unit 1 "
                             "resolution_unit 1 paper_color red 32767 green 2 blue 3 movie 0 "
                             "frames 1",
                             &r, &error));
  bool clamped = false;
  ASSERT_TRUE(playable_new_record(&r, &clamped, &error));
  EXPECT_TRUE(clamped);
  EXPECT_EQ(0x00FF0203u, r.paper);
}

TEST_F(FileCommands, APlayedNew3RecordMakesANamedDocumentAndIsRecordedAgain) {
  ScriptLineContext line;
  line.line =
      "new_3 \"Sketch\" width 640 height 480 resolution 150 width_unit 1 height_unit 1 "
      "resolution_unit 1 paper_color red 10 green 20 blue 30 movie 0 frames 1";
  line.cursor = 5;
  record_stream* out = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, out);
  ASSERT_TRUE(handle_new_3_command(kScriptParse, out, nullptr, &line, 0));
  finish_record_stream(out);
  const std::vector<uint8_t> bytes = record_stream_bytes(out);
  close_record_stream(out);
  delete out;

  record_stream* recording = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, recording);
  recording->flags |= kStreamRecording;
  record_stream* in = open_memory_record_stream(bytes);
  ScriptRecordHeader header;
  ASSERT_EQ(0, session_get_bytes(in, &header, kScriptRecordHeaderBytes, kSwapHeader));
  EXPECT_TRUE(handle_new_3_command(kScriptPlay, in, &header, nullptr, 0));
  close_record_stream(in);
  delete in;
  EXPECT_EQ(640, calls().made_with.width);
  EXPECT_EQ(0, calls().made_quiet);
  ASSERT_NE(nullptr, calls().last_made);
  EXPECT_STREQ("Sketch", calls().last_made->file_name.UTF8CString());
  EXPECT_EQ(0x000A141Eu, current_paper_colour());
  finish_record_stream(recording);
  EXPECT_EQ(bytes, record_stream_bytes(recording));  // the same record again
  close_record_stream(recording);
  delete recording;

  // A line that does not end where it should is refused.
  line.line += " extra";
  record_stream* refused = create_record_stream(StreamMedium::kMemory);
  EXPECT_FALSE(handle_new_3_command(kScriptParse, refused, nullptr, &line, 0));
  EXPECT_NE(0, line.error);
  close_record_stream(refused);
  delete refused;
}

TEST_F(FileCommands, PlaceTriesAFileOfAnyTypeAndPlacesWhatTheOpenerReads) {
  do_file_place();
  EXPECT_EQ((std::vector<std::string>{"/docs/texture.XYZ"}), calls().opened);
  EXPECT_EQ((std::vector<std::string>{"/docs/texture.XYZ"}), calls().placed);
  calls().read_fails = true;
  do_file_place();
  EXPECT_EQ(1u, calls().placed.size());
}

TEST(NewRecords, TheOlderNewRecordRoundTripsThroughItsHandler) {
  const std::string text =
      "new width 810 height 500 resolution   72.00000 width_unit 2 height_unit 2 "
      "resolution_unit 1 paper_color red 255 green 255 blue 255";
  ScriptLineContext line;
  line.line = text;
  line.cursor = 3;
  record_stream* out = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, out);
  ASSERT_TRUE(handle_new_command(kScriptParse, out, nullptr, &line, 0));
  finish_record_stream(out);
  const std::vector<uint8_t> bytes = record_stream_bytes(out);
  close_record_stream(out);
  delete out;
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(19, (bytes[0] << 8) | bytes[1]);
  EXPECT_EQ(34, (bytes[6] << 8) | bytes[7]);

  record_stream* in = open_memory_record_stream(bytes);
  ScriptRecordHeader header;
  ASSERT_EQ(0, session_get_bytes(in, &header, kScriptRecordHeaderBytes, kSwapHeader));
  std::vector<std::string> printed;
  EXPECT_TRUE(handle_new_command(kScriptPrint, in, &header, &printed, 0));
  close_record_stream(in);
  delete in;
  EXPECT_EQ((std::vector<std::string>{text}), printed);

  // "new" holds units to 1..7 and channels to 0..255 at parse time.
  for (const char* bad : {"new width 10 height 10 resolution 72 width_unit 8 height_unit 2 "
                          "resolution_unit 1 paper_color red 0 green 0 blue 0",
                          "new width 10 height 10 resolution 72 width_unit 2 height_unit 2 "
                          "resolution_unit 1 paper_color red 256 green 0 blue 0",
                          "new width 10 height 10 resolution 0.5 width_unit 2 height_unit 2 "
                          "resolution_unit 1 paper_color red 0 green 0 blue 0"}) {
    ScriptLineContext refused;
    refused.line = bad;
    refused.cursor = 3;
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    EXPECT_FALSE(handle_new_command(kScriptParse, s, nullptr, &refused, 0)) << bad;
    EXPECT_NE(0, refused.error) << bad;
    close_record_stream(s);
    delete s;
  }
}
