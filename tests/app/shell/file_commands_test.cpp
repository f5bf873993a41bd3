#include "app/shell/FileCommands.h"

#include <gtest/gtest.h>

#include "support/feature_rule.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/selectionops/NativeMaskRecords.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeFormat.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/PlaceDialogWindow.h"
#include "app/fileio/RiffCodec.h"
#include "app/formats/ReadReport.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileMenuCommands.h"
#include "app/shell/NewDocumentRecords.h"
#include "app/shell/Startup.h"
#include "app/tools/LassoTools.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolShapeSeams.h"
#include "app/tools/tools_wiring.h"
#include "app/windows/windows_wiring.h"
#include "platform/os/seams.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace {

namespace fs = std::filesystem;
namespace bp = bw::platform;

// What the file dialogs were asked, the answer of the Save dialog, and the
// recent entry being opened while a document is read.
struct Seen {
  std::vector<bp::FileDialogKind> dialogs;
  std::string save_as;  // the path the Save dialog answers; empty: cancelled
  std::vector<int16_t> recent_index_during_open;
};
Seen& seen() {
  static Seen s;
  return s;
}

// The File commands over the real document files and document windows: the
// documents are files in the test's own folder.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    seen() = Seen{};
    reset_file_commands_for_tests();
    register_image_format(bw::fileio::native_image_format());
    // Open, Place and Save As ask through the framework's file dialogs.
    install_windows_services();
    folder_ = fs::canonical(bwtest::FreshDir("file_commands")).string() + "/";
    bp::SetFileDialog([](const bp::FileDialogRequest& request, bp::FileDialogReply* reply) {
      seen().dialogs.push_back(request.kind);
      if (request.kind != bp::FileDialogKind::kSave || seen().save_as.empty())
        return bp::FileDialogOutcome::kCancelled;
      reply->paths = {seen().save_as};
      return bp::FileDialogOutcome::kChosen;
    });
    // The opener asks the switches while it reads: the native format is on,
    // and the question about one document at a time shows the recent entry
    // being opened then.
    bwtest::UseFeatureRule([](const char* key) {
      const std::string k = key;
      if (k == "SDIApplication")
        seen().recent_index_during_open.push_back(bw::views::recent_being_opened());
      return k == "ft_RIFF";
    });
  }
  void TearDown() override {
    bp::SetFileDialog(nullptr);
    bw::views::reset_document_windows_for_tests();
    set_current_picture(nullptr);
  }
  // A native document of `name` in the test's folder; its path.
  std::string File(const std::string& name, int16_t width = 8, int16_t height = 6) {
    canvas* c = NewPicture(height, width, nullptr, 0x00FFFFFF, false);
    EXPECT_NE(c, nullptr);
    const std::string path = folder_ + name;
    EXPECT_TRUE(bw::fileio::save_document_to_path(c, path, bw::fileio::kSaveNative, 0)) << path;
    bw::fileio::forget_document_file_state(c);
    release_picture(c);
    return path;
  }
  // The document opened in a window with that file name, or null.
  static canvas* Opened(const std::string& name) {
    for (const bw::views::OpenDocumentWindow& e : bw::views::document_windows_state().documents)
      if (name == e.document->file_name.UTF8CString()) return e.document;
    return nullptr;
  }
  static size_t Windows() { return bw::views::document_windows_state().documents.size(); }
  // A document of the document windows, as File New makes it, saved in the
  // test's folder under `name` and unchanged.
  canvas* Saved(const std::string& name) {
    canvas* doc = bw::views::create_document(NewDocumentSettings{}, 0x00FFFFFF, 0, name);
    EXPECT_NE(doc, nullptr);
    EXPECT_TRUE(bw::fileio::save_document_to_path(doc, folder_ + name, bw::fileio::kSaveNative, 0));
    doc->change_marker.changed = 0;
    return doc;
  }
  size_t SaveDialogs() const {
    return size_t(
        std::count(seen().dialogs.begin(), seen().dialogs.end(), bp::FileDialogKind::kSave));
  }
  std::string folder_;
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
  canvas* doc = Saved("Study.rif");
  do_iterative_save();  // unchanged: nothing
  EXPECT_FALSE(fs::exists(folder_ + "Study_001.rif"));
  EXPECT_TRUE(seen().dialogs.empty());
  doc->change_marker.changed = 1;
  do_iterative_save();
  EXPECT_TRUE(fs::exists(folder_ + "Study_001.rif"));
  EXPECT_EQ(SaveDialogs(), 0u);
  EXPECT_STREQ("Study_001.rif", doc->file_name.UTF8CString());
  EXPECT_EQ(0, doc->change_marker.changed);
  // A document that never had a file runs Save As, which asks.
  canvas* fresh = bw::views::create_document(NewDocumentSettings{}, 0x00FFFFFF, 0, "Fresh");
  ASSERT_EQ(get_current_picture(), fresh);
  fresh->change_marker.changed = 1;
  do_iterative_save();
  EXPECT_EQ(SaveDialogs(), 1u);
}

TEST_F(FileCommands, SaveAsksOnlyWhenTheFileIsMissingAndAFailedSaveKeepsTheChangedState) {
  const std::string path = folder_ + "Kept.rif";
  canvas* doc = Saved("Kept.rif");
  doc->change_marker.changed = 1;
  save_document_command(false, true, true);
  save_document_command(false, false, true);
  EXPECT_EQ(SaveDialogs(), 0u);
  fs::remove(path);
  save_document_command(false, false, true);  // no check asked: no dialog
  EXPECT_EQ(SaveDialogs(), 0u);
  fs::remove(path);
  doc->change_marker.changed = 1;
  save_document_command(false, true, true);  // the file has gone: a name is asked for
  EXPECT_EQ(SaveDialogs(), 1u);              // and the dialog is cancelled
  EXPECT_EQ(1, doc->change_marker.changed);
}

TEST_F(FileCommands, OpenRecentOpensTheEntryAtItsBoundsAndReopeningOpensTheMarkedOnes) {
  std::vector<RecentDocumentEntry> recent;
  for (int i = 0; i < 4; ++i)
    recent.push_back({File("d" + std::to_string(i) + ".rif"), std::to_string(i * 10) + " 0 100 100",
                      i == 0 || i == 3, ""});
  bw::views::DocumentWindowsState& windows = bw::views::document_windows_state();
  windows.recent = recent;
  windows.recent_first_item = 5;
  do_open_recent(5 + 3, true);
  ASSERT_EQ(Windows(), 1u);
  ASSERT_NE(Opened("d2.rif"), nullptr);
  EXPECT_EQ(windows.documents[0].window->bounds.left, 20);
  EXPECT_EQ(windows.documents[0].window->bounds.right, 100);
  EXPECT_EQ(seen().recent_index_during_open, std::vector<int16_t>{2});
  EXPECT_EQ(-1, bw::views::recent_being_opened());

  bw::views::reset_document_windows_for_tests();
  windows.recent = recent;
  windows.recent_first_item = 5;
  windows.reopen_request = true;
  record_stream* recording = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, recording);
  recording->flags |= kStreamRecording;
  // Start-up's last phase is what reopens them.
  const StartupPhaseRow& last = startup_phase_rows().back();
  ASSERT_EQ(last.number, kStartupPhaseCount);
  ASSERT_NE(last.phase, nullptr);
  EXPECT_TRUE(last.phase->run());
  EXPECT_EQ(Windows(), 2u);
  EXPECT_NE(Opened("d0.rif"), nullptr);
  EXPECT_NE(Opened("d3.rif"), nullptr);
  finish_record_stream(recording);
  EXPECT_TRUE(record_stream_bytes(recording).empty());  // the reopening is not recorded
  close_record_stream(recording);
  delete recording;
  EXPECT_FALSE(windows.reopen_request);
  bw::views::reset_document_windows_for_tests();
  windows.recent = recent;
  reopen_documents_at_start();  // the request was cleared
  EXPECT_EQ(Windows(), 0u);
}

TEST_F(FileCommands, AnOpenThatCannotReadIsAFailure) {
  const std::string a = File("a.rif");
  EXPECT_TRUE(open_document_with_options(a, true, nullptr, nullptr, 0, false));
  EXPECT_EQ(Windows(), 1u);
  EXPECT_FALSE(open_document_with_options(folder_ + "gone.rif", true, nullptr, nullptr, 0, false));
  EXPECT_EQ(Windows(), 1u);
}

// What a reader said of a file that opened names the file, whether the file
// was damaged or only had its samples reduced: several may be opening.
TEST_F(FileCommands, WhatTheReaderSaidOfAnOpenedFileNamesTheFile) {
  const fs::path log = bwtest::FreshDir("file_commands_alerts") / "alert_log.txt";
  set_alert_log_path(log.string());
  set_silent_mode(true);
  const struct {
    Status said;
    const char* told;
  } cases[] = {
      {reduced_samples_note(), "Alert: deep.png: 16-bit samples reduced to 8 bits\n"},
      {damaged_file_status(3, 16),
       "Alert: This file is damaged or truncated; what could be read is open, and the rest of "
       "the image is blank: deep.png (read 3 of 16 rows)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    fs::remove(log);
    tell_opened_file("pictures/deep.png", c.said);
    EXPECT_EQ(bwtest::ReadFileBytes(log), c.told);
  }
  set_silent_mode(false);
}

// A file holding a path: File Open asks and records the answer; a played
// "open" settles the paths by its recorded answer without asking, and one
// whose answer gave up the open says nothing.
TEST_F(FileCommands, OpenAsksAboutPathsAndAPlayedOpenTakesItsRecordedAnswer) {
  // The writer keeps no paths in the canvas section; files of other
  // programs do, so the file is written by hand.
  canvas* scratch = NewPicture(8, 8, nullptr, 0x00FFFFFF, false);
  ASSERT_NE(scratch, nullptr);
  layer* source = new_layer_for_rect(scratch, QDRect{0, 0, 8, 8}, 0);
  const LongPoint pts[5] = {{1 << 16, 1 << 16},
                            {6 << 16, 1 << 16},
                            {6 << 16, 6 << 16},
                            {1 << 16, 6 << 16},
                            {1 << 16, 1 << 16}};
  ASSERT_NE(add_outline_frisket(source, pts, "Path"), nullptr);
  const std::vector<uint8_t> block = pack_native_friskets(source);
  release_cruiser(source);
  release_picture(scratch);
  ASSERT_FALSE(block.empty());
  const std::string path = folder_ + "paths.rif";
  {
    std::ofstream out(path, std::ios::binary);
    auto w = bw::fileio::open_riff_writer(&out, 4, 4, bw::fileio::kRiffPixels32, 5, true, 0);
    ASSERT_NE(w, nullptr);
    w->header.flags |= bw::fileio::kRiffCanvas;
    bw::fileio::write_riff_section_start(w.get());
    const uint32_t row[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bw::fileio::begin_riff_stream(w.get(), bw::fileio::kRiffPixels32, 0);
    for (int i = 0; i < 4; ++i) bw::fileio::encode_riff_row(w.get(), row);
    bw::fileio::write_riff_chunk(w.get(), bw::fileio::chunk::kFriskets, 0, "Friskets", block.data(),
                                 int32_t(block.size()));
    bw::fileio::end_riff_chunk_list(w.get());
    ASSERT_TRUE(bw::fileio::finish_riff_writer(std::move(w), false));
  }
  static int asked = 0;
  asked = 0;
  bp::SetAlertRunner([](bp::Alert& alert) -> int16_t {
    ++asked;
    for (const bp::AlertItem& item : alert.items)
      if (item.type == bp::kAlertButtonItem && item.text == "Yes") return item.number;
    return -1;
  });
  const auto shapes = [](canvas* doc) {
    int n = 0;
    ListLinks* head = child_list(doc);
    for (ListLinks* l = head->next; l != head; l = l->next)
      n += floater_of(l)->kind == kFloaterShape;
    return n;
  };
  ASSERT_TRUE(open_document_with_options(path, true, nullptr, nullptr, 0, false));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(paths_answer(), 1);
  canvas* opened = Opened("paths.rif");
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(list_is_empty(&opened->friskets));
  EXPECT_EQ(shapes(opened), 1);
  ASSERT_TRUE(bw::views::close_document(opened, false));

  struct Played {
    int16_t answer;
    bool opens;
    int shapes;
  };
  for (const Played& k : {Played{0, true, 0}, Played{1, true, 1}, Played{2, false, 0}}) {
    SCOPED_TRACE(k.answer);
    EXPECT_EQ(bw::views::open_file_in_window(path, k.answer), k.opens);
    canvas* played = Opened("paths.rif");
    ASSERT_EQ(played != nullptr, k.opens);
    if (played == nullptr) continue;
    EXPECT_TRUE(list_is_empty(&played->friskets));
    EXPECT_EQ(shapes(played), k.shapes);
    ASSERT_TRUE(bw::views::close_document(played, false));
  }
  EXPECT_EQ(asked, 1);
  bp::SetAlertRunner(nullptr);
  bw::fileio::reset_native_document_for_tests();
}

TEST_F(FileCommands, RevertThatCannotReadKeepsTheDocument) {
  canvas* doc = Saved("Deleted.rif");
  fs::remove(folder_ + "Deleted.rif");
  const std::string later = File("Later.rif", 12, 9);  // its file again, later
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  do_file_revert(true);
  EXPECT_EQ(Opened("Deleted.rif"), doc);  // not replaced
  EXPECT_EQ(doc, get_current_picture());
  fs::rename(later, folder_ + "Deleted.rif");
  do_file_revert(true);
  canvas* fresh = Opened("Deleted.rif");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, doc);  // replaced in its window
  EXPECT_EQ(fresh->width, 12);
  EXPECT_EQ(fresh, get_current_picture());
  // Only the revert that worked is recorded.
  finish_record_stream(s);
  const std::vector<uint8_t> recorded = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  ASSERT_EQ(recorded.size(), 8u);
  EXPECT_EQ(recorded[0] * 256 + recorded[1], kRecordRevertDocument);
}

// The current tool lets go of its pending work before the document is read
// again: an open polygon is abandoned, the wand's buffers are reset.
TEST_F(FileCommands, RevertLetsTheCurrentToolGoOfItsWork) {
  namespace tools = Quarn::Brushwerk::Tools;
  static std::vector<std::string> seen;
  seen.clear();
  install_tools_services();
  tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>());
  ToolShapeServices outline;
  outline.abandon_freehand_outline = [] { seen.push_back("abandon"); };
  bw::seams::install(outline);
  canvas* doc = new canvas();  // its file is missing: the revert reads nothing
  set_current_picture(doc);
  set_picture_path(doc, folder_ + "Open.rif");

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
  enter_wand_sample(0);
  seen.clear();
  do_file_revert(true);
  EXPECT_FALSE(wand_has_samples());
  EXPECT_TRUE(seen.empty());

  bw::seams::install(ToolShapeServices{});
  reset_tools_for_tests();
  release_picture(doc);
}

TEST_F(FileCommands, TheQuietNewMakesTheScratchDocumentWithoutARecord) {
  record_stream* recording = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, recording);
  recording->flags |= kStreamRecording;
  EXPECT_TRUE(do_file_new(1, true));
  canvas* made = get_current_picture();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Opened(made->file_name.UTF8CString()), made);  // in its window
  EXPECT_EQ(354, made->width);
  EXPECT_EQ(498, made->height);
  EXPECT_EQ(72.0f, made->resolution);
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
  // A quote in the name is written twice and read back as one.
  const std::string quoted = "new_3 \"A \"\"b\"\"\"" + line.substr(10);
  NewDocumentRecord with_quote;
  ASSERT_TRUE(parse_new_line(true, quoted.substr(6), &with_quote, &error)) << error;
  EXPECT_EQ(with_quote.name, "A \"b\"");
  EXPECT_EQ(quoted, print_new_line(true, with_quote));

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

// Both commands are their field declarations: a bad line names the field
// that failed, and a red recorded past a byte prints as it was recorded.
TEST(NewRecords, ABadLineNamesItsFieldAndASpilledRedReadsBack) {
  const struct {
    bool new_3;
    const char* line;
    ScriptTextError error;
    const char* field;
  } kBad[] = {
      {false,
       "new width 8 height 8 resolution 72 width_unit 1 height_unit 1 resolution_unit 3 "
       "paper_color red 0 green 0 blue 0",
       ScriptTextError::kOutOfRange, "resolution_unit"},
      {false,
       "new width 8 height 8 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
       "paper_color red 0 green 256 blue 0",
       ScriptTextError::kOutOfRange, "green"},
      {true,
       "new_3 \"a\" width 8 height 8 resolution 72 width_unit 1 height_unit 1 "
       "resolution_unit 1 paper_color red 0 green 0 blue 0 movie 2 frames 1",
       ScriptTextError::kOutOfRange, "movie"},
      {true,
       "new_3 \"a\" width 8 height 8 resolution 72 width_unit 1 height_unit 1 "
       "resolution_unit 1 paper_color red 0 green 0 blue 0 frames 1",
       ScriptTextError::kWrongKeyword, "movie"},
      {true, "new_3 width 8", ScriptTextError::kBadString, ""},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.line);
    ScriptLineContext line;
    line.line = c.line;
    line.cursor = c.new_3 ? 5 : 3;
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    EXPECT_FALSE(c.new_3 ? handle_new_3_command(kScriptParse, s, nullptr, &line, 0)
                         : handle_new_command(kScriptParse, s, nullptr, &line, 0));
    EXPECT_EQ(line.error, script_text_error_code(c.error));
    EXPECT_EQ(line.detail, c.field);
    close_record_stream(s);
    delete s;
  }
  const std::string spilled =
      "new_3 \"x\" width 4 height 5 resolution   72.00000 width_unit 1 height_unit 1 "
      "resolution_unit 1 paper_color red 300 green 2 blue 3 movie 0 frames 1\n";
  NewDocumentRecord r;
  std::string error;
  ASSERT_TRUE(parse_new_line(true, spilled.substr(6), &r, &error)) << error;
  EXPECT_EQ(r.paper, 300u * 65536u + 2u * 256u + 3u);
  EXPECT_EQ(print_new_line(true, r), spilled);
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
  canvas* made = get_current_picture();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(640, made->width);
  EXPECT_EQ(Opened("Sketch"), made);  // in its window
  EXPECT_STREQ("Sketch", made->file_name.UTF8CString());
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

TEST_F(FileCommands, APlayedOlderNewRecordNamesItsDocumentFromTheStringTable) {
  ScriptLineContext line;
  line.line =
      "new width 320 height 200 resolution 72 width_unit 1 height_unit 1 "
      "resolution_unit 1 paper_color red 255 green 255 blue 255";
  line.cursor = 3;
  record_stream* out = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(nullptr, out);
  ASSERT_TRUE(handle_new_command(kScriptParse, out, nullptr, &line, 0));
  finish_record_stream(out);
  const std::vector<uint8_t> bytes = record_stream_bytes(out);
  close_record_stream(out);
  delete out;
  record_stream* in = open_memory_record_stream(bytes);
  ScriptRecordHeader header;
  ASSERT_EQ(0, session_get_bytes(in, &header, kScriptRecordHeaderBytes, kSwapHeader));
  EXPECT_TRUE(handle_new_command(kScriptPlay, in, &header, nullptr, 0));
  close_record_stream(in);
  delete in;
  canvas* made = get_current_picture();
  ASSERT_NE(nullptr, made);
  // The window's title names the document, never just its zoom.
  EXPECT_STREQ("Untitled", made->file_name.UTF8CString());
  EXPECT_EQ(std::string(picture_window_title(made).UTF8CString()).rfind("Untitled @ ", 0), 0u);
}

TEST_F(FileCommands, PlaceTriesAFileOfAnyTypeAndPlacesWhatTheOpenerReads) {
  static std::string chosen;
  static std::vector<std::string> placed;  // the pictures the Place dialog turned into layers
  placed.clear();
  chosen = File("texture.XYZ");
  // The open dialog's choose-only mode answers the file.
  bp::SetFileDialog([](const bp::FileDialogRequest&, bp::FileDialogReply* reply) {
    reply->paths = {chosen};
    return bp::FileDialogOutcome::kChosen;
  });
  bw::seams::install(DocumentImageEffectServices{.layer_from_picture = [](picture* p) -> layer* {
    placed.push_back(static_cast<canvas*>(p)->file_name.UTF8CString());
    return nullptr;
  }});
  ASSERT_NE(bw::views::create_document(NewDocumentSettings{}, 0x00FFFFFF, 0, "Board"), nullptr);
  do_file_place();
  EXPECT_EQ(placed, std::vector<std::string>{"texture.XYZ"});
  fs::remove(chosen);  // the opener reads nothing now
  do_file_place();
  EXPECT_EQ(placed.size(), 1u);
  bw::seams::install(DocumentImageEffectServices{});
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

TEST_F(FileCommands, TheMenuRecordsReachTheCommandsWithTheItemChosen) {
  namespace menus = Quarn::Brushwerk::Menus;
  reset_menus_for_tests();
  register_file_menu_commands();
  bw::views::DocumentWindowsState& windows = bw::views::document_windows_state();
  windows.recent = {{File("a.rif"), "", false, ""}, {File("b.rif"), "", false, ""}};
  windows.recent_first_item = 2;
  const menus::CommandRecord* recent = menus::find_command_record("MenuFile|OpenRecent");
  ASSERT_TRUE(recent->available);
  menus::CommandCall call;
  call.menu_selection = int32_t(uint32_t(140) << 16 | 4);  // the second entry
  recent->handler(call);
  ASSERT_EQ(Windows(), 1u);
  EXPECT_NE(Opened("b.rif"), nullptr);

  // Quit and Exit are one handler: both say the menu asked. Outside the
  // loop's wait the quit itself is refused.
  for (const char* key : {"MenuFile|Quit", "MenuFile|Exit"}) {
    loop_globals().quit_from_menu = false;
    const menus::CommandRecord* quit = menus::find_command_record(key);
    ASSERT_TRUE(quit->available) << key;
    quit->handler(menus::CommandCall{});
    EXPECT_TRUE(loop_globals().quit_from_menu) << key;
    EXPECT_FALSE(loop_globals().quit_flag) << key;
  }
  loop_globals().quit_from_menu = false;
  reset_menus_for_tests();
}

// Select Source Image without a document opens one through the open dialog
// and makes its own image the source; a cancelled dialog opens nothing.
TEST_F(FileCommands, SelectSourceImageWithoutADocumentOpensOneAsItsOwnSource) {
  namespace menus = Quarn::Brushwerk::Menus;
  reset_menus_for_tests();
  menus::register_application_command_records();
  register_file_menu_commands();
  const menus::CommandRecord* select = menus::find_command_record("MenuUnknown|SourceImageSelect");
  ASSERT_NE(select, nullptr);
  select->handler(menus::CommandCall{});  // the dialog is cancelled
  EXPECT_EQ(Windows(), 0u);
  EXPECT_EQ(get_current_picture(), nullptr);

  static std::string chosen;
  chosen = File("source.rif");
  bp::SetFileDialog([](const bp::FileDialogRequest&, bp::FileDialogReply* reply) {
    reply->paths = {chosen};
    return bp::FileDialogOutcome::kChosen;
  });
  select->handler(menus::CommandCall{});
  ASSERT_EQ(Windows(), 1u);
  ASSERT_NE(get_current_picture(), nullptr);
  EXPECT_NE(find_source_image_layer(get_current_picture()), nullptr);
  reset_menus_for_tests();
}
