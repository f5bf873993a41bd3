// The tiling rule, the preview sample, the pattern options and Define and
// Capture Pattern with their records.
#include "app/materials/Patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/materials_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace bw::scriptcore;

namespace {

TEST(PatternTiling, PreviewSampleKeepsTheLongerSideAt48) {
  struct Case {
    int32_t w, h, sw, sh;
  };
  for (const Case& c : {Case{200, 100, 48, 24}, Case{100, 200, 24, 48}, Case{30, 70, 21, 48},
                        Case{70, 70, 48, 48}, Case{10, 5, 48, 24}, Case{0, 5, 0, 0}}) {
    int32_t sw = -1, sh = -1;
    preview_sample_size(c.w, c.h, &sw, &sh);
    EXPECT_EQ(sw, c.sw) << c.w << " x " << c.h;
    EXPECT_EQ(sh, c.sh) << c.w << " x " << c.h;
  }
}

TEST(PatternTiling, TheOffsetFollowsTheShiftedSide) {
  EXPECT_EQ(pattern_offset_pixels(kPatternRowsShifted, 0x8000, 101, 40), 51);
  EXPECT_EQ(pattern_offset_pixels(kPatternColumnsShifted, 0x8000, 101, 40), 20);
  EXPECT_EQ(pattern_offset_pixels(kPatternRectangular, 0x8000, 101, 40), 0);
  EXPECT_EQ(pattern_offset_pixels(kPatternRowsShifted, 0x10000, 101, 40), 101);
}

TEST(PatternTiling, CellsOfTheThreeTypes) {
  // Type 2, 48 x 24, shift 24: y 30 is tile row 1, shifted once.
  PatternCell c = pattern_cell(kPatternRowsShifted, 48, 24, 24, 0, 30);
  EXPECT_EQ(c.row, 6);
  EXPECT_EQ(c.column, 24);
  c = pattern_cell(kPatternRectangular, 48, 24, 0, -1, -1);
  EXPECT_EQ(c.row, 23);
  EXPECT_EQ(c.column, 47);
  c = pattern_cell(kPatternColumnsShifted, 10, 20, 7, 12, 3);
  EXPECT_EQ(c.column, 2);
  EXPECT_EQ(c.row, 16);  // 3 - 7, brought up by 20
  // Across the origin the shift goes on by one step per tile: tile row -1
  // is shifted by -d, so its x reads column x + d.
  for (int32_t x : {0, 3, 9}) {
    EXPECT_EQ(pattern_cell(kPatternRowsShifted, 10, 4, 3, x, -1).column, (x + 3) % 10);
    EXPECT_EQ(pattern_cell(kPatternColumnsShifted, 4, 10, 3, -1, x).row, (x + 3) % 10);
  }
}

TEST(PatternTiling, RowsCopiedInRunsMatchTheCellOfEveryPixel) {
  const int32_t w = 7, h = 5;
  std::vector<uint32_t> tile(size_t(w * h));
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint32_t(i);
  for (int16_t type : {kPatternRectangular, kPatternRowsShifted, kPatternColumnsShifted})
    for (int32_t y : {-13, -1, 0, 4, 17})
      for (int32_t x : {-20, -1, 0, 5, 30}) {
        std::vector<uint32_t> row(40);
        pattern_row(tile.data(), w, h, type, 3, x, y, 40, row.data());
        for (int32_t i = 0; i < 40; ++i) {
          const PatternCell c = pattern_cell(type, w, h, 3, x + i, y);
          ASSERT_EQ(row[size_t(i)], tile[size_t(c.row * w + c.column)])
              << type << " " << x << " " << y << " " << i;
        }
      }
}

class Patterns : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    install_effectsimage_services();
    root_ = bwtest::FreshDir("patterns");
    fs::create_directories(root_ / "app" / "L");
    fs::create_directories(root_ / "user" / "L");
    const fs::path app = root_ / "app" / "L" / "Lib";
    ASSERT_TRUE(create_library_file(app.string(), kPatternLibraryKind));
    ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, (root_ / "app").string() + "/",
                                          (root_ / "user").string() + "/", "L"));
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    if (stream_ != nullptr) {
      close_record_stream(stream_);
      delete stream_;
    }
    set_current_picture(nullptr);
    picture_globals().clone_source = nullptr;
    if (document_ != nullptr) release_picture(document_);
    reset_materials_for_tests();
    reset_effectsimage_for_tests();
  }
  // A current document of h x w pixels, pixel (x, y) = 0x00yyxx.
  canvas* Document(int16_t h, int16_t w) {
    document_ = new_item_document(h, w);
    EXPECT_NE(document_, nullptr);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int16_t y = 0; y < h; ++y) {
      for (int16_t x = 0; x < w; ++x) row[size_t(x)] = uint32_t(y) << 8 | uint32_t(x);
      PutPictureRow(colour_plane_of(document_), y, 0, w, row.data());
    }
    set_current_picture(document_);
    return document_;
  }
  // The record types written so far.
  std::vector<int16_t> Recorded() {
    std::vector<int16_t> types;
    for (int32_t at = 0; at + 8 <= stream_->write_position;
         at += int32_t(bw::platform::LoadBE32(stream_->block.data() + at + 4)))
      types.push_back(int16_t(bw::platform::LoadBE16(stream_->block.data() + at)));
    return types;
  }

  fs::path root_;
  record_stream* stream_ = nullptr;
  canvas* document_ = nullptr;
};

TEST_F(Patterns, DefinePatternFromTheMenuSwitchesAPatternDocumentOffWithoutARecord) {
  canvas* d = Document(8, 8);
  d->wrap_mode = 3;
  toggle_pattern(false);
  EXPECT_EQ(d->wrap_on, 1);
  EXPECT_EQ(d->wrap_mode, kPatternRectangular);
  EXPECT_EQ(static_cast<picture*>(picture_globals().clone_source), static_cast<picture*>(d));
  EXPECT_EQ(Recorded(), std::vector<int16_t>{kRecordTogglePattern});
  toggle_pattern(false);
  EXPECT_EQ(d->wrap_on, 0);
  EXPECT_EQ(Recorded(), std::vector<int16_t>{kRecordTogglePattern});
  define_pattern(false);
  EXPECT_EQ(d->wrap_on, 1);
  EXPECT_EQ(Recorded(), (std::vector<int16_t>{kRecordTogglePattern, kRecordDefinePattern}));
}

TEST_F(Patterns, CaptureFromAScriptAddsAWrappingItemAndMakesItCurrent) {
  canvas* d = Document(20, 101);
  d->target_rect = {2, 0, 12, 101};
  PatternCaptureSettings& s = pattern_capture_settings();
  s.type = kPatternRowsShifted;
  s.half_drop_offset = 0.5;
  s.name = "Bricks";
  ASSERT_TRUE(capture_pattern(true).ok());
  picture* p = get_current_pattern_picture();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(get_current_pattern_name(), "Bricks");
  EXPECT_EQ(p->bounds.bottom - p->bounds.top, 10);
  EXPECT_EQ(p->bounds.right - p->bounds.left, 101);
  EXPECT_EQ(p->wrap_mode, kPatternRowsShifted);
  EXPECT_EQ(p->wrap_shift, 51);
  uint32_t pixel = 0;
  ASSERT_TRUE(GetPictureRow(colour_plane_of(p), int16_t(p->content_v + 3),
                            int16_t(p->content_h + 7), 1, &pixel));
  EXPECT_EQ(pixel & 0xFFFFFF, 5u << 8 | 7u);
  const std::vector<int16_t> recorded = Recorded();
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), kRecordCapturePattern), recorded.end());

  // A second capture of that name from a script replaces it unasked.
  s.type = kPatternRectangular;
  ASSERT_TRUE(capture_pattern(true).ok());
  EXPECT_EQ(get_current_pattern_picture()->wrap_shift, 0);
  LibraryRecordFile* user = get_user_pattern_library_file();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->header.item_count, 1);
}

TEST_F(Patterns, ALockedUserLibraryRefusesTheCapture) {
  canvas* d = Document(4, 4);
  d->target_rect = {0, 0, 4, 4};
  LibraryRecordFile* user = get_user_pattern_library_file();
  ASSERT_NE(user, nullptr);
  user->read_only = true;
  const Status s = capture_pattern(true);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message, kLibraryLockedMessage);
  EXPECT_EQ(get_current_pattern_picture(), nullptr);
}

TEST_F(Patterns, OptionsRecomputeTheShiftThenMakeThePatternRectangular) {
  canvas* d = Document(20, 101);
  d->target_rect = {0, 0, 20, 101};
  PatternCaptureSettings& s = pattern_capture_settings();
  s.type = kPatternRowsShifted;
  s.name = "P";
  ASSERT_TRUE(capture_pattern(true).ok());
  picture* p = get_current_pattern_picture();
  ASSERT_NE(p, nullptr);
  set_current_pattern_offset(0x8000);
  EXPECT_EQ(p->wrap_shift, 51);
  set_current_pattern_type(0);
  EXPECT_EQ(p->wrap_mode, kPatternRectangular);
  EXPECT_EQ(get_pattern_offset(), 0);
  EXPECT_EQ(Recorded().back(), kRecordPatternOptions);
}

}  // namespace

namespace {

TEST_F(Patterns, CaptureLinesReadInBothFormsAndPlayWithoutADialog) {
  register_pattern_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordCapturePattern);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> bare, full;
  ASSERT_EQ(parse_script_fields(*decl, "capture_pattern", &bare), ScriptTextError::kNone);
  EXPECT_EQ(bare.size(), 8u);
  ASSERT_EQ(parse_script_fields(
                *decl, "capture_pattern wrap_around 2 half_drop_offset 0.25 name \"Ab\"", &full),
            ScriptTextError::kNone);
  // 14 and the name "Ab" padded to 4 bytes.
  ASSERT_EQ(full.size(), 18u);
  EXPECT_EQ(bw::platform::LoadBE32(full.data() + 4), 18u);
  EXPECT_EQ(bw::platform::LoadBE16(full.data() + 8), 2);
  std::string line;
  ASSERT_TRUE(print_script_fields(*decl, full.data(), full.size(), &line));
  std::vector<uint8_t> again;
  ASSERT_EQ(parse_script_fields(*decl, line, &again), ScriptTextError::kNone) << line;
  EXPECT_EQ(again, full);

  canvas* d = Document(6, 9);
  d->target_rect = {0, 0, 6, 9};
  ASSERT_NE(decl->entries.play, nullptr);
  ASSERT_TRUE(decl->entries.play(bare.data(), bare.size(), ScriptPlayback{}));
  ASSERT_NE(get_current_pattern_picture(), nullptr);
  EXPECT_EQ(get_current_pattern_name(), "Untitled");
  EXPECT_EQ(get_current_pattern_picture()->wrap_mode, kPatternRectangular);
  ASSERT_TRUE(decl->entries.play(full.data(), full.size(), ScriptPlayback{}));
  EXPECT_EQ(get_current_pattern_name(), "Ab");
  EXPECT_EQ(get_current_pattern_picture()->wrap_mode, kPatternColumnsShifted);
  EXPECT_EQ(get_current_pattern_picture()->wrap_shift, 2);  // a quarter of 6, rounded
}

}  // namespace

namespace {

int g_dialog_runs = 0;
std::string g_typed_name;

// Dialog 39 answered with the type radio 5 (shifted rows) and a name; the
// first answer's name is one character too long.
bw::platform::ModalDialogResult AnswerCapture(bw::platform::ModalDialog& dialog) {
  ++g_dialog_runs;
  for (int16_t i = 4; i <= 6; ++i) dialog.Find(i)->checked = i == 5;
  dialog.Find(8)->text = g_dialog_runs == 1 ? g_typed_name + "x" : g_typed_name;
  return bw::platform::ModalDialogResult::kConfirmed;
}

TEST_F(Patterns, TheDialogRefusesANameOfMoreThan31CharactersAndCancelKeepsTheSettings) {
  canvas* d = Document(30, 70);
  d->target_rect = {0, 0, 30, 70};
  PatternCaptureSettings& s = pattern_capture_settings();
  s.type = kPatternColumnsShifted;
  s.half_drop_offset = 0.25;
  bw::platform::SetModalDialogRunner(
      [](bw::platform::ModalDialog&) { return bw::platform::ModalDialogResult::kCancelled; });
  EXPECT_TRUE(capture_pattern(false).cancelled());
  EXPECT_EQ(s.type, kPatternColumnsShifted);
  EXPECT_EQ(s.half_drop_offset, 0.25);
  EXPECT_EQ(get_current_pattern_picture(), nullptr);

  g_dialog_runs = 0;
  g_typed_name = std::string(31, 'n');
  bw::platform::SetModalDialogRunner(&AnswerCapture);
  ASSERT_TRUE(capture_pattern(false).ok());
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_EQ(g_dialog_runs, 2);
  EXPECT_EQ(get_current_pattern_name(), g_typed_name);
  ASSERT_NE(get_current_pattern_picture(), nullptr);
  EXPECT_EQ(get_current_pattern_picture()->wrap_mode, kPatternRowsShifted);
  EXPECT_EQ(s.type, kPatternRowsShifted);
}

// Dialog 39's preview as the user sees it, drawn before and after a press
// in it dragged 5 pixels right and 2 down.
std::vector<uint32_t> g_before, g_after;
bool g_taken = false;

std::vector<uint32_t> DrawPreview(bw::platform::ModalDialog& dialog) {
  bw::platform::DialogItem* preview = dialog.Find(3);
  bw::platform::Surface surface(40, 30);
  bw::platform::DialogCanvas canvas{&surface, preview->bounds};
  preview->draw(dialog.item_hit_data, dialog, 3, canvas);
  std::vector<uint32_t> pixels(40 * 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) pixels[size_t(y * 40 + x)] = surface.pixel(x, y) & 0xFFFFFF;
  return pixels;
}

bw::platform::ModalDialogResult DragPreview(bw::platform::ModalDialog& dialog) {
  dialog.left = 100;
  dialog.top = 50;
  dialog.Find(3)->bounds = {0, 0, 40, 30};
  g_before = DrawPreview(dialog);
  for (int32_t step = 1; step <= 6; ++step) {
    bw::platform::PointerEvent drag;
    drag.kind = step < 6 ? bw::platform::kMouseDragged : bw::platform::kMouseUp;
    drag.hasLocation = true;
    drag.h = 110 + std::min(step, 5);
    drag.v = 60 + (step >= 2 ? 2 : 0);
    bw::platform::PostPointerEvent(drag);
  }
  bw::platform::EventRecord press;
  press.what = bw::platform::kMouseDownEvent;
  press.h = 110;
  press.v = 60;
  int16_t item = -1;
  g_taken = dialog.filter(dialog.item_hit_data, dialog, press, &item) && item == 0;
  g_after = DrawPreview(dialog);
  // A press outside the preview is the runner's.
  press.h = 150;
  if (dialog.filter(dialog.item_hit_data, dialog, press, &item)) g_taken = false;
  return bw::platform::ModalDialogResult::kCancelled;
}

TEST_F(Patterns, ThePreviewOfTheCaptureDialogFollowsADrag) {
  canvas* d = Document(30, 70);
  d->target_rect = {0, 0, 30, 70};
  bw::platform::reset_events_for_tests();
  bw::platform::SetModalDialogRunner(&DragPreview);
  EXPECT_TRUE(capture_pattern(false).cancelled());
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_TRUE(g_taken);
  ASSERT_EQ(g_before.size(), g_after.size());
  // The pattern moved with the mouse: what lay at (x, y) lies at (x + 5, y + 2).
  int32_t moved = 0, differ = 0;
  for (int32_t y = 0; y + 2 < 30; ++y)
    for (int32_t x = 0; x + 5 < 40; ++x) {
      moved += g_after[size_t((y + 2) * 40 + x + 5)] == g_before[size_t(y * 40 + x)] ? 1 : 0;
      differ += g_after[size_t(y * 40 + x)] != g_before[size_t(y * 40 + x)] ? 1 : 0;
    }
  EXPECT_EQ(moved, 28 * 35);
  EXPECT_GT(differ, 0);
  bw::platform::reset_events_for_tests();
}

}  // namespace
