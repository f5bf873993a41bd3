// The paper commands: a grain captured from a picture, and the script
// commands that record and replay paper choices, bodies, the grain
// position and the adjustments, played against a real working copy.
#include "app/materials/PaperCommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/LibraryScriptCommands.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/SnapshotRecords.h"
#include "app/materials/materials_wiring.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

using namespace bw::scriptcore;
namespace fs = std::filesystem;

namespace papercmdtest {

// --- Capture --------------------------------------------------------------------

int16_t Field16(const std::vector<uint8_t>& item, size_t at) {
  int16_t v;
  std::memcpy(&v, &item[at], 2);
  return v;
}

TEST(PaperCapture, TheCrossfadeIsHeldToHalfTheSmallerSide) {
  struct Case {
    int32_t width, height, requested, used;
  };
  const Case cases[] = {{100, 10, 16, 5}, {100, 10, 0, 0}, {7, 40, 16, 3}, {40, 40, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    int32_t used = -1;
    const Result<std::vector<uint8_t>> grain = grain_from_luminance(
        std::vector<uint8_t>(size_t(c.width * c.height), 7), c.width, c.height, c.requested, &used);
    ASSERT_TRUE(grain.ok());
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(Field16(grain.value(), 2), c.width - c.used);
    EXPECT_EQ(Field16(grain.value(), 4), c.height - c.used);
    EXPECT_EQ(grain.value().size(), 22 + size_t((c.width - c.used) * (c.height - c.used)));
  }
}

TEST(PaperCapture, WithoutCrossfadeTheLuminanceIsCopied) {
  std::vector<uint8_t> lum(12 * 5);
  for (size_t i = 0; i < lum.size(); ++i) lum[i] = uint8_t(i * 4);
  const Result<std::vector<uint8_t>> grain = grain_from_luminance(lum, 12, 5, 0);
  ASSERT_TRUE(grain.ok());
  EXPECT_EQ(std::vector<uint8_t>(grain.value().begin() + 22, grain.value().end()), lum);
  // Grey from red, green and blue, rounded.
  EXPECT_EQ(capture_luminance(0xFFFFFFFF), 255);
  EXPECT_EQ(capture_luminance(0x00FF8000), (30 * 255 + 59 * 128 + 50) / 100);
  EXPECT_EQ(capture_luminance(0x000000FF), (11 * 255 + 50) / 100);
}

// The blended bands continue what was cut off: the grain's first column is
// the picture's column W - c, which followed its last kept column.
TEST(PaperCapture, TheBlendedGrainRepeatsWithoutASeam) {
  const int32_t w = 40, h = 30, c = 8;
  std::vector<uint8_t> lum(size_t(w * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) lum[size_t(y * w + x)] = uint8_t(x * 5 + y);
  const Result<std::vector<uint8_t>> grain = grain_from_luminance(lum, w, h, c);
  ASSERT_TRUE(grain.ok());
  const uint8_t* g = grain.value().data() + 22;
  const int32_t columns = w - c;
  for (int32_t y = c; y < h - c; ++y) EXPECT_EQ(g[y * columns], lum[size_t(y * w + w - c)]) << y;
  for (int32_t x = c; x < columns; ++x) EXPECT_EQ(g[x], lum[size_t((h - c) * w + x)]) << x;
  // The far end of a band keeps most of the picture's own value.
  const int32_t own = lum[size_t(10 * w + c - 1)], cut = lum[size_t(10 * w + w - 1)];
  EXPECT_LT(g[10 * columns + c - 1] - own, (cut - own) / 10);
}

// --- Script commands ---------------------------------------------------------------

std::vector<uint8_t> Grain(uint8_t level) {
  std::vector<uint8_t> values(64, level);
  values[0] = 0;
  return make_paper_grain_item(8, 8, values);
}

class PaperScripts : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{kLibraryModifiedAlert}, true};
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    reset_string_tables_for_tests();
    reset_materials_for_tests();
    reset_materialspaper_for_tests();
    ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
    open_startup_paper_library();
    ASSERT_GT(get_paper_library_file(), 0);
    // A library of two papers of our own, made the current one.
    const std::string path = (bwtest::FreshDir("paper_commands") / "Test Papers").string();
    ASSERT_TRUE(ensure_paper_in_library(false, path, "Fine", &fine_).ok());
    ASSERT_TRUE(ensure_paper_in_library(false, path, "Coarse", &coarse_).ok());
    ASSERT_TRUE(open_paper_library(path).ok());
    ASSERT_TRUE(select_paper("Fine").ok());
    ASSERT_TRUE(init_empty_script_registry_for_tests());
    register_paper_commands();
    InitScriptEngine();
    clear_user_cancelled();
    recording_ = create_record_stream(StreamMedium::kMemory);
    recording_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(recording_);
    delete recording_;
    clear_user_cancelled();
    reset_record_streams_for_tests();
    reset_script_registry_for_tests();
    reset_script_command_specs_for_tests();
    reset_paper_commands_for_tests();
    reset_materialspaper_for_tests();
    reset_materials_for_tests();
    reset_contents_manager_for_tests();
    reset_string_tables_for_tests();
  }

  static const ScriptCommandDecl& Decl(const char* name) {
    const ScriptCommandDecl* d = script_command_decl_named(name);
    EXPECT_NE(d, nullptr) << name;
    return *d;
  }
  // A line to its record through the command's own entries or its fields.
  static std::vector<uint8_t> Parse(const std::string& line) {
    const std::string name = line.substr(0, line.find(' '));
    const ScriptCommandDecl& d = Decl(name.c_str());
    std::vector<uint8_t> record;
    if (d.entries.parse == nullptr) {
      EXPECT_EQ(parse_script_fields(d, line, &record), ScriptTextError::kNone) << line;
      return record;
    }
    ScriptLineContext context;
    context.line = line;
    context.cursor = name.size();
    context.next_line = [](std::string*) { return false; };
    EXPECT_TRUE(d.entries.parse(&context, 0, &record)) << line << " " << context.error;
    return record;
  }
  static std::vector<std::string> Print(const char* name, const std::vector<uint8_t>& record) {
    const ScriptCommandDecl& d = Decl(name);
    std::vector<std::string> lines;
    if (d.entries.print != nullptr) {
      EXPECT_TRUE(d.entries.print(record.data(), record.size(), &lines));
    } else {
      std::string line;
      EXPECT_TRUE(print_script_fields(d, record.data(), record.size(), &line));
      lines.push_back(line);
    }
    return lines;
  }
  static bool Play(const char* name, const std::vector<uint8_t>& record,
                   ScriptPlayback playback = {.version = 7}) {
    return Decl(name).entries.play(record.data(), record.size(), playback);
  }
  std::vector<uint8_t> Recorded() const {
    return {recording_->block.begin(), recording_->block.begin() + recording_->write_position};
  }
  std::string Folder() const {
    return get_paper_library_full_path().substr(0, get_paper_library_full_path().rfind('/') + 1);
  }

  record_stream* recording_ = nullptr;
  const std::vector<uint8_t> fine_ = Grain(30), coarse_ = Grain(200);
};

TEST_F(PaperScripts, GrainPositionReadsBackWhatItPrints) {
  const std::vector<uint8_t> r = Parse("grain_position oper 1 row 40000 column 7");
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(bw::platform::LoadBE16(&r[0]), kRecordGrainPosition);
  // A row beyond its range is held to it.
  EXPECT_EQ(bw::platform::LoadBE16(&r[10]), 30000);
  const std::vector<std::string> printed = Print("grain_position", r);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], "grain_position oper 1 row 30000 column 7");
  EXPECT_EQ(Parse(printed[0]), r);

  ASSERT_TRUE(Play("grain_position", Parse("grain_position oper 0 row 12 column 34")));
  EXPECT_EQ(current_paper().row_offset, 12);
  EXPECT_EQ(current_paper().column_offset, 34);
  EXPECT_EQ(Recorded(), Parse("grain_position oper 0 row 12 column 34"));
}

TEST_F(PaperScripts, ParameterCommandsSetThePaperAndRecordAgain) {
  EXPECT_EQ(Parse("grain_inverted checked"), (std::vector<uint8_t>{0, 6, 0, 4, 0, 0, 0, 10, 0, 1}));
  ASSERT_TRUE(Play("grain_inverted", Parse("grain_inverted checked")));
  EXPECT_EQ(current_paper().inverted, 1);
  ASSERT_TRUE(Play("directional_grain", Parse("directional_grain checked")));
  EXPECT_EQ(get_directional_grain(), 1);
  // A scaled playback scales the paper with it.
  const int16_t columns = current_paper().columns;
  ASSERT_TRUE(Play("scale_slider", Parse("scale_slider 0.5"),
                   {.version = 7, .map_coordinates = true, .scale_h = 0x20000}));
  EXPECT_EQ(current_paper().scale, 0x10000);
  EXPECT_EQ(current_paper().columns, columns);
  ASSERT_TRUE(Play("paper_contrast_slider", Parse("paper_contrast_slider 1.5")));
  EXPECT_EQ(current_paper().contrast, 0x18000);
  std::vector<uint8_t> expected;
  for (const char* line : {"grain_inverted checked", "directional_grain checked", "scale_slider 1",
                           "paper_contrast_slider 1.5"}) {
    const std::vector<uint8_t> r = Parse(line);
    expected.insert(expected.end(), r.begin(), r.end());
  }
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(PaperScripts, TextureLinesAndTheirPlayback) {
  const std::string paper = get_current_paper_name();
  const std::string library = get_paper_library_path();
  const std::string line = "texture \"" + library + "\" \"" + paper + "\"";
  const std::vector<uint8_t> r = Parse(line);
  EXPECT_EQ(Parse(Print("texture", r).at(0)), r);

  // A script older than format 7 stops the playback.
  EXPECT_FALSE(Play("texture", r, {.version = 6}));
  EXPECT_TRUE(user_cancelled());
  clear_user_cancelled();

  // The paper already current: only the choice is recorded again.
  ASSERT_TRUE(Play("texture", r));
  EXPECT_EQ(get_current_paper_name(), paper);
  EXPECT_EQ(get_paper_library_path(), library);
  EXPECT_EQ(Recorded(), material_scripts::choice_record(kTextureRecordType,
                                                        canonical_library_name(library), paper));

  // A missing paper asks; stopping there stops the playback.
  alerts_.clear();
  alerts_.answer = 2;
  EXPECT_FALSE(Play("texture", Parse("texture \"" + library + "\" \"No Such Paper\"")));
  EXPECT_TRUE(user_cancelled());
  // A folder in the library's name is never reached.
  clear_user_cancelled();
  EXPECT_FALSE(Play("texture", Parse("texture \"../x\" \"" + paper + "\"")));
}

// A new recording opens with the art materials as they are: the paper of
// a library file with its adjustments, the gradient of the shipped library
// and a pattern of a pattern library, in that order; played back over other
// choices, the records bring each of them back.
TEST_F(PaperScripts, ARecordingOpensWithTheCurrentPaperGradientAndPattern) {
  // The user's copy of the shipped gradients, fresh.
  const TVXStringUTF8 gradients = ContentFolders::GetContentPath(kContentGradientLibrary, 0);
  TVXStringUTF8 user_folder;
  if (GetContentsManager().GetGradientLibrary().GetUserFolderPath(user_folder))
    fs::remove(std::string(user_folder.UTF8CString()) + gradients.UTF8CString());
  open_startup_gradient_library();
  ASSERT_GT(gradient_library_file(), 0);
  ASSERT_TRUE(select_gradient("Spectrum").ok());
  // A pattern library holding one pattern, made current.
  const fs::path root = bwtest::FreshDir("snapshot_patterns");
  fs::create_directories(root / "app" / "L");
  fs::create_directories(root / "user" / "L");
  ASSERT_TRUE(create_library_file((root / "app" / "L" / "Lib").string(), kPatternLibraryKind));
  {
    auto f = open_library_file((root / "app" / "L" / "Lib").string());
    layer* l = new_layer(12, 10, 0x336699);
    l->bounds = {0, 0, 12, 10};
    l->wrap_on = 1;
    ASSERT_TRUE(add_floater_record(*f, l, "Brick", true, 0, 0).ok());
    release_cruiser(l);
  }
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, (root / "app").string() + "/",
                                        (root / "user").string() + "/", "L"));
  ASSERT_TRUE(select_pattern_by_name("Brick", false).ok());
  set_paper_scale(0x18000);
  register_gradient_script_commands();
  register_library_script_commands();

  record_stream* snapshot = create_record_stream(StreamMedium::kMemory);
  snapshot->flags |= kStreamWriting | kStreamRecording;
  write_material_snapshot_records(snapshot);
  const std::vector<uint8_t> bytes(snapshot->block.begin(),
                                   snapshot->block.begin() + snapshot->write_position);
  close_record_stream(snapshot);
  delete snapshot;
  // Each record: its type, its flags (a parameter's number), its size.
  struct Record {
    int16_t type, flags;
    std::vector<uint8_t> bytes;
  };
  std::vector<Record> records;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const uint32_t size = bw::platform::LoadBE32(bytes.data() + at + 4);
    ASSERT_GE(size, 8u);
    ASSERT_LE(at + size, bytes.size());
    records.push_back({int16_t(bw::platform::LoadBE16(bytes.data() + at)),
                       int16_t(bw::platform::LoadBE16(bytes.data() + at + 2)),
                       {bytes.begin() + long(at), bytes.begin() + long(at + size)}});
    at += size;
  }
  std::vector<std::pair<int16_t, int16_t>> order;
  for (const Record& r : records)
    order.emplace_back(r.type, r.type == 5 || r.type == 6 ? r.flags : int16_t(0));
  // The paper's choice and its five adjustments (inverted, directional,
  // scale, brightness, contrast), then the gradient, then the pattern.
  EXPECT_EQ(order, (std::vector<std::pair<int16_t, int16_t>>{{kTextureRecordType, 0},
                                                             {6, 4},
                                                             {6, 151},
                                                             {5, 7},
                                                             {5, 125},
                                                             {5, 124},
                                                             {kRecordGradation, 0},
                                                             {kRecordPatternChange, 0}}));
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(records[3].bytes.data() + 8)), 0x18000);

  // Other choices, then the opening state played.
  ASSERT_TRUE(select_paper("Coarse").ok());
  ASSERT_TRUE(select_gradient("Two-Point").ok());
  set_current_pattern_picture(nullptr);
  for (const Record& r : records) {
    if (r.type == 5 || r.type == 6) continue;
    const ScriptCommandDecl* decl = script_command_decl_of_type(r.type);
    ASSERT_NE(decl, nullptr) << r.type;
    ASSERT_NE(decl->entries.play, nullptr) << r.type;
    EXPECT_TRUE(decl->entries.play(r.bytes.data(), r.bytes.size(), {.version = 7})) << r.type;
  }
  EXPECT_EQ(get_current_paper_name(), "Fine");
  EXPECT_EQ(current_gradient_name(), "Spectrum");
  EXPECT_EQ(get_current_pattern_name(), "Brick");
  EXPECT_NE(get_current_pattern_picture(), nullptr);
  shutdown_gradient_library();
}

TEST_F(PaperScripts, AnotherLibraryOverChangedPapersIsAskedAbout) {
  const std::string other = Folder() + "Other Papers";
  const std::vector<uint8_t> dots = Grain(40);
  ASSERT_TRUE(ensure_paper_in_library(false, other, "Dots", &dots).ok());
  const std::string before = get_paper_library_path();
  const std::vector<uint8_t> r = Parse("texture \"Other Papers\" \"Dots\"");
  mark_paper_library_modified();
  alerts_.clear();
  alerts_.answer = 2;
  EXPECT_FALSE(Play("texture", r));
  EXPECT_EQ(alerts_.run_ids(), std::vector<int16_t>{kLibraryModifiedAlert});
  EXPECT_EQ(get_paper_library_path(), before);
  EXPECT_TRUE(user_cancelled());

  clear_user_cancelled();
  alerts_.answer = 1;
  ASSERT_TRUE(Play("texture", r));
  EXPECT_EQ(get_paper_library_path(), "Other Papers");
  EXPECT_EQ(get_current_paper_name(), "Dots");
}

TEST_F(PaperScripts, APaperBodyMakesItsPaperOnce) {
  const std::vector<uint8_t> item = Grain(90);
  std::vector<uint8_t> stored = item;
  FlipProgramResource(kFlipToBigEndian, kPaperItemType, 22, stored.data());
  const std::string library = get_paper_library_path();
  const std::vector<uint8_t> record =
      material_scripts::body_record(kPaperBodyRecordType, library, "Fresh", stored);
  ASSERT_TRUE(Play("paper_body", record));
  ASSERT_TRUE(Play("paper_body", record));
  int count = 0;
  for (const std::string& n : paper_item_names()) count += n == "Fresh";
  EXPECT_EQ(count, 1);
  const Result<std::vector<uint8_t>> loaded = load_paper_resource("Fresh");
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), item);
  // Printed and read back whole.
  const std::vector<std::string> lines = Print("paper_body", record);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size(), std::string("  hex_data  ").size() + 128);
}

bw::platform::ModalDialogResult NameItCaptured(bw::platform::ModalDialog& dialog) {
  if (dialog.resource_id != kPaperCaptureDialog) return bw::platform::ModalDialogResult::kCancelled;
  dialog.Find(3)->text = "Captured";
  return bw::platform::ModalDialogResult::kConfirmed;
}

TEST_F(PaperScripts, CapturePaperAddsTheSelectionsGrainToTheLibrary) {
  canvas* document = new_item_document(30, 40);
  ASSERT_NE(document, nullptr);
  std::vector<uint32_t> row(40);
  for (int16_t y = 0; y < 30; ++y) {
    for (size_t x = 0; x < row.size(); ++x) row[x] = uint32_t(x * 6 + size_t(y)) * 0x010101u;
    PutPictureRow(colour_plane_of(document), int16_t(document->content_v + y), document->content_h,
                  40, row.data());
  }
  document->target_rect = {0, 0, 30, 40};
  set_current_picture(document);
  bw::platform::SetModalDialogRunner(&NameItCaptured);
  ASSERT_TRUE(capture_paper().ok());
  const Result<std::vector<uint8_t>> item = load_paper_resource("Captured");
  ASSERT_TRUE(item.ok());
  // The crossfade of 16 is held to half the height.
  int16_t columns = 0, rows = 0;
  std::memcpy(&columns, &item.value()[2], 2);
  std::memcpy(&rows, &item.value()[4], 2);
  EXPECT_EQ(columns, 25);
  EXPECT_EQ(rows, 15);

  // A locked library takes nothing and says so.
  ASSERT_EQ(::chmod(user_paper_library_path().c_str(), 0444), 0);
  alerts_.clear();
  EXPECT_FALSE(capture_paper().ok());
  EXPECT_EQ(alerts_.messages, std::vector<int16_t>{kPaperLibraryLockedMessage});
  ::chmod(user_paper_library_path().c_str(), 0644);
  bw::platform::SetModalDialogRunner(nullptr);
  set_current_picture(nullptr);
  release_cruiser(document);
}

}  // namespace papercmdtest
