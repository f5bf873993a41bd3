#include "app/colour/TonebridgeCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "app/colour/TonebridgeDialog.h"
#include "app/colour/TonebridgePresets.h"
#include "app/colour/TonebridgePreview.h"
#include "app/colour/colour_wiring.h"
#include "app/colour/tonebridge_test_tokens.h"
#include "app/document/model/FrameStack.h"
#include "app/document/undo_fixture.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace tonebridge_commands_test {

using namespace tonebridge_test;

TonebridgeFormula red_is(int16_t value) {
  return {tok(kRed, 0, "Red"), tok(kToneAssign, 0, "="), tok(kToneNumber, value, "1")};
}

std::vector<int16_t> codes(const TonebridgeFormula& f) {
  std::vector<int16_t> out;
  for (const TonebridgeToken& t : f) out.push_back(t.code);
  return out;
}

class TonebridgeHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_colour_for_tests(); }
  void TearDown() override { reset_colour_for_tests(); }
};

TEST_F(TonebridgeHistoryTest, KeepsTheLastEightFormulas) {
  for (int16_t i = 1; i <= 9; ++i) tonebridge_history_push(red_is(i));
  EXPECT_EQ(tonebridge_history_count(), 8);
  EXPECT_EQ(tonebridge_history_entry(0)[2].value, 9);
  EXPECT_EQ(tonebridge_history_entry(7)[2].value, 2);
  tonebridge_history_push({});  // an empty formula is not remembered
  EXPECT_EQ(tonebridge_history_entry(0)[2].value, 9);
}

TEST_F(TonebridgeHistoryTest, TabWalksFromTheNewestToTheOldestAndRoundAgainLosingNothing) {
  for (int16_t i = 1; i <= 3; ++i) {
    TonebridgeFormula f = red_is(i);
    f[0].selected = 1;
    tonebridge_terminate_formula(&f);
    tonebridge_history_push(f);
  }
  tonebridge_reset_history_cursor();
  TonebridgeFormula editing = red_is(42);
  std::vector<int16_t> seen;
  for (int k = 0; k < 4; ++k) {
    tonebridge_history_recall(&editing);
    ASSERT_EQ(editing.size(), 3u) << "the trailing end token goes";
    EXPECT_EQ(editing[0].selected, 0);
    seen.push_back(editing[2].value);
  }
  EXPECT_EQ(seen, (std::vector<int16_t>{3, 2, 1, 42}));
}

TEST(TonebridgePresetData, IsTwoPlusFortySixBytesATokenLittleEndianAndLoadsUnselected) {
  TonebridgeFormula f = red_is(2048);
  f[1].selected = 1;
  f.push_back(tok(kToneVariable, 0, "caf\xC3\xA9"));  // a name beyond ASCII
  const std::vector<uint8_t> data = encode_tonebridge_preset(f);
  ASSERT_EQ(data.size(), 2u + 46u * 4u);
  EXPECT_EQ(data[0], 4);
  EXPECT_EQ(data[1], 0);
  const uint8_t* third = data.data() + 2 + 46 * 2;
  EXPECT_EQ(bw::platform::LoadLE16(third + 10), kToneNumber);
  EXPECT_EQ(bw::platform::LoadLE16(third + 12), 2048);
  EXPECT_EQ(third[14], 1);
  EXPECT_EQ(third[15], '1');
  EXPECT_EQ(data[2 + 46 * 3 + 14], 4) << "the name is stored in the system encoding";
  TonebridgeFormula back;
  ASSERT_TRUE(decode_tonebridge_preset(data.data(), data.size(), &back));
  f[1].selected = 0;
  EXPECT_EQ(back, f);
  TonebridgeFormula untouched;
  EXPECT_FALSE(decode_tonebridge_preset(data.data(), data.size() - 1, &untouched));
  EXPECT_FALSE(decode_tonebridge_preset(data.data(), 1, &untouched));
  EXPECT_TRUE(untouched.empty());
}

class TonebridgePresetFile : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{kTonebridgeReplacePresetAlert}, false};
  void SetUp() override {
    reset_colour_for_tests();
    const std::string path = (bwtest::FreshDir("tonebridge") / "settings.rsrc").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(
        CreateResourceFile(h.get(), bw::platform::FourCC("rsrc"), bw::platform::FourCC("QZPC")),
        kVXNoErr);
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    set_stroke_settings_file(file_);
  }
  void TearDown() override {
    CloseResFile(file_);
    set_stroke_settings_file(0);
    reset_colour_for_tests();
  }
  int16_t file_ = 0;
};

TEST_F(TonebridgePresetFile, SavingOverANameAsksFirstAndAnswerTwoKeepsTheOldPreset) {
  ASSERT_TRUE(tonebridge_save_preset(red_is(1), "Warm"));
  ASSERT_TRUE(tonebridge_save_preset(red_is(2), "Cool"));
  EXPECT_EQ(tonebridge_preset_names(), (std::vector<std::string>{"Cool", "Warm"}));

  alerts_.answer = 2;
  EXPECT_FALSE(tonebridge_save_preset(red_is(3), "Warm"));
  ASSERT_EQ(alerts_.runs.size(), 1u);
  EXPECT_EQ(alerts_.runs[0].id, kTonebridgeReplacePresetAlert);
  TonebridgeFormula loaded = red_is(99);
  ASSERT_TRUE(tonebridge_load_preset("Warm", &loaded));
  EXPECT_EQ(loaded[2].value, 1);
  EXPECT_EQ(tonebridge_history_entry(0)[2].value, 99) << "the formula replaced is remembered";

  alerts_.answer = 1;
  EXPECT_TRUE(tonebridge_save_preset(red_is(3), "Warm"));
  ASSERT_TRUE(tonebridge_load_preset("Warm", &loaded));
  EXPECT_EQ(loaded[2].value, 3);
  EXPECT_EQ(tonebridge_preset_names().size(), 2u);

  TonebridgeFormula kept = red_is(5);
  EXPECT_FALSE(tonebridge_load_preset("Missing", &kept));
  EXPECT_EQ(kept[2].value, 5);
}

class TonebridgeApply : public undotest::UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    reset_colour_for_tests();
    reset_progress_for_tests();
    set_tonebridge_error_reporter(
        [](const TonebridgeCompileError& e) { errors().push_back(e.number); });
    errors().clear();
  }
  void TearDown() override {
    set_tonebridge_error_reporter(nullptr);
    engine_state().callbacks.get_grain_row = nullptr;
    clear_user_cancelled();
    reset_colour_for_tests();
    UndoTest::TearDown();
  }
  static std::vector<int16_t>& errors() {
    static std::vector<int16_t> e;
    return e;
  }
  uint32_t Pixel(int x, int y) {
    uint32_t v = 0;
    ReadPictureRow(doc_->colour_plane.GetPicture(), y, x, 1, &v);
    return v;
  }
};

TEST_F(TonebridgeApply, EachApplyIsOneUndoEntryAndUndoBringsThePictureBack) {
  const uint32_t before = ColourCrc();
  TonebridgeFormula f = red_is(0);
  const TonebridgeProgram program = tonebridge_compile_for_apply(&f);
  ASSERT_TRUE(program.ok);
  EXPECT_TRUE(f.empty()) << "the formula went into the history";
  EXPECT_EQ(tonebridge_history_count(), 1);
  EXPECT_EQ(tonebridge_apply_to_current(program), TonebridgeApplyResult::kApplied);
  EXPECT_EQ(Pixel(10, 10), 0x0000FFFFu);
  EXPECT_EQ(UndoCount(), 1);
  undo_command(false);
  EXPECT_EQ(ColourCrc(), before);
}

TEST_F(TonebridgeApply, ACancelPartWayRollsBackTheRowsAlreadyDone) {
  const uint32_t before = ColourCrc();
  static int rows = 0;
  rows = 0;
  engine_state().callbacks.get_grain_row = [](int16_t, int16_t, int16_t, uint8_t*) {
    if (++rows == 20) post_user_cancel();
  };
  TonebridgeFormula f = {tok(kRed), tok(kToneAssign), tok(kGrain)};
  const TonebridgeProgram program = tonebridge_compile_for_apply(&f);
  EXPECT_EQ(tonebridge_apply_to_current(program), TonebridgeApplyResult::kCancelled);
  EXPECT_EQ(ColourCrc(), before);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_FALSE(user_cancelled());
}

TEST_F(TonebridgeApply, ReadingASecondPictureOnTheCanvasIsErrorThirteenAndChangesNothing) {
  const uint32_t before = ColourCrc();
  TonebridgeFormula f = {tok(kRed), tok(kToneAssign), tok(kSecondRed)};
  const TonebridgeProgram program = tonebridge_compile_for_apply(&f);
  EXPECT_EQ(tonebridge_apply_to_current(program), TonebridgeApplyResult::kFailed);
  EXPECT_EQ(errors(), std::vector<int16_t>{kToneErrorSecondPicture});
  EXPECT_EQ(ColourCrc(), before);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(TonebridgeApply, PreviewRendersWithoutChangingThePicture) {
  const uint32_t before = ColourCrc();
  TonebridgeFormula f = red_is(0);
  ASSERT_TRUE(tonebridge_render_current_preview(tonebridge_compile(f)));
  const CTonebridgePreviewCtrl& preview = tonebridge_preview();
  ASSERT_EQ(preview.width(), kSize);
  EXPECT_EQ(preview.pixels()[size_t(3 * kSize + 7)], 0x0000FFFFu);
  EXPECT_EQ(ColourCrc(), before);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(TonebridgeApply, EachApplyInTheDialogIsOneUndoEntryAndPreviewChangesNothing) {
  const uint32_t before = ColourCrc();
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    for (auto [palette, row] : {std::pair{0, 0}, std::pair{1, 4}, std::pair{3, 0}}) {
      tonebridge_test::option_press_row(d, palette, row);
    }
    bw::platform::NotifyDialogItemHit(d, 28);  // Preview
    EXPECT_TRUE(tonebridge_preview().has_pixels());
    bw::platform::NotifyDialogItemHit(d, 6);  // Apply
    bw::platform::NotifyDialogItemHit(d, 6);
    return bw::platform::ModalDialogResult::kCancelled;
  });
  TonebridgeFormula f;
  EXPECT_FALSE(tonebridge_run_dialog(&f));
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_EQ(Pixel(3, 3), 0x0000FFFFu);
  undo_command(false);
  undo_command(false);
  EXPECT_EQ(ColourCrc(), before);
}

// The movie command over a fake frame stack of 4 frames whose clone source
// has only 2.
struct FakeMovie {
  int32_t current = 1;
  std::vector<int32_t> loaded;
  int32_t commits = 0;
};
FakeMovie& movie() {
  static FakeMovie m;
  return m;
}

TEST_F(TonebridgeApply, MovieStopsAtTheFirstMissingCloneFrameAndReturnsToTheStartingFrame) {
  movie() = FakeMovie{};
  FrameStack stack;
  doc_->frame_stack = &stack;
  TonebridgeMovieFrames frames;
  frames.frame_count = [] { return int32_t(4); };
  frames.current_frame = [] { return movie().current; };
  frames.commit_frame = [] {
    ++movie().commits;
    return true;
  };
  frames.load_frame = [](int32_t i) {
    movie().loaded.push_back(i);
    movie().current = i;
    return true;
  };
  frames.has_clone_source = [] { return true; };
  frames.clone_frame_count = [] { return int32_t(2); };
  frames.load_clone_frame = [](int32_t) { return static_cast<picture*>(get_current_picture()); };
  set_tonebridge_movie_frames(frames);
  bwtest::AppAlerts alerts;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    if (d.resource_id != kTonebridgeDialog) return bw::platform::ModalDialogResult::kCancelled;
    // Option-clicks: red = 0.
    for (auto [palette, row] : {std::pair{0, 0}, std::pair{1, 4}, std::pair{3, 0}}) {
      tonebridge_test::option_press_row(d, palette, row);
    }
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  tonebridge_movie_command();
  bw::platform::SetModalDialogRunner(nullptr);
  doc_->frame_stack = nullptr;
  EXPECT_EQ(movie().loaded, (std::vector<int32_t>{0, 1, 2, 1}));
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kTonebridgeCloneFrameAlert});
  EXPECT_EQ(movie().current, 1);
  EXPECT_EQ(Pixel(0, 0) >> 16 & 255, 0u) << "the frames done stay changed";
}

}  // namespace tonebridge_commands_test
