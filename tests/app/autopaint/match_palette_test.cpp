// Match Palette through its dialog over the shipped layout, answered by a
// responder: Reset, Cancel, OK as one undo step, the source pop-up.

#include "app/autopaint/MatchPalette.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/autopaint/autopaint_wiring.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/EffectCommands.h"
#include "app/tools/tool_fixture.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/feature_rule.h"
#include "support/picture_pixels.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

using namespace bw::autopaint;
namespace bp = bw::platform;

class MatchPalette : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    bwtest::UseFeatureRule([](const char*) { return false; });
    install_document_services();
    install_autopaint_services();
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    // The picture being matched: a dark gradient; the source a bright,
    // bluish one.
    target_ = Filled(40, 30, 0, 60);
    source_ = Filled(24, 20, 150, 255);
    set_current_picture(target_);
    auto& windows = bw::views::document_windows_state().documents;
    windows.push_back({target_, nullptr, false});
    windows.push_back({source_, nullptr, false});
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bw::views::document_windows_state().documents.clear();
    CloseResFile(resources_);
    reset_autopaint_for_tests();
    ToolFixture::TearDown();
  }
  // A top byte of 0: no pixel is kept by a selection.
  canvas* Filled(int w, int h, int base, int blue) {
    canvas* d = Document(w, h);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        row[size_t(x)] = uint32_t(base + x) << 16 | uint32_t(base + y) << 8 | uint32_t(blue - x);
      WritePictureRow(d->colour_plane.GetPicture(), y, 0, w, row.data());
    }
    d->edit_area = &edit_area_stand_in();
    d->target_rect = QDRect{0, 0, int16_t(h), int16_t(w)};
    return d;
  }
  // Answers the dialog with `answer` after choosing source document 2 and
  // the full colour and luminance weights.
  static void Answer(bp::ModalDialogResult answer) {
    static bp::ModalDialogResult a;
    a = answer;
    bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
      EXPECT_EQ(dialog.resource_id, kMatchPaletteDialog);
      bp::DialogChoice* sources = dialog.FindChoice(kMatchItemSource);
      EXPECT_EQ(sources->texts.size(), 2u);
      sources->chosen = 1;
      bp::ApplyDialogHit(dialog, kMatchItemSource);
      return a;
    });
  }
  int16_t resources_ = 0;
  canvas* target_ = nullptr;
  canvas* source_ = nullptr;
};

TEST_F(MatchPalette, OkIsOneUndoStepThatUndoGivesBackExactly) {
  MatchPaletteValues& v = match_palette_values();
  v.colorWeight = v.lumWeight = 1.0;
  const std::vector<uint32_t> original = bwtest::PicturePixels(target_);
  const int32_t entries = list_count(&target_->undo_list);
  Answer(bp::ModalDialogResult::kConfirmed);
  ASSERT_EQ(Quarn::Brushwerk::Menus::run_effect_entry_point("match_palette_command", {}),
            Quarn::Brushwerk::Menus::EntryOutcome::kDone);
  EXPECT_EQ(v.sourceIndex, 2);
  const std::vector<uint32_t> matched = bwtest::PicturePixels(target_);
  EXPECT_NE(matched, original);
  // Towards the bright source: the first pixel's red grew.
  EXPECT_GT((matched[0] >> 16) & 0xFF, (original[0] >> 16) & 0xFF);
  EXPECT_EQ(list_count(&target_->undo_list), entries + 1);
  auto* top = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(target_));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->command_id, kUndoMatchPalette);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(target_), original);
}

TEST_F(MatchPalette, CancelPutsTheValuesBackAndChangesNothing) {
  MatchPaletteValues& v = match_palette_values();
  v.colorWeight = 0.25;
  v.amount = 0.5;
  const std::vector<uint32_t> original = bwtest::PicturePixels(target_);
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    bp::DialogChoice* sources = dialog.FindChoice(kMatchItemSource);
    sources->chosen = 1;
    bp::ApplyDialogHit(dialog, kMatchItemSource);
    // Reset: weights and spreads 0, amount 1, live while the dialog runs.
    bp::ApplyDialogHit(dialog, kMatchItemReset);
    const MatchPaletteValues& now = match_palette_values();
    EXPECT_EQ(now.colorWeight, 0.0);
    EXPECT_EQ(now.colorSpread, 0.0);
    EXPECT_EQ(now.lumWeight, 0.0);
    EXPECT_EQ(now.lumSpread, 0.0);
    EXPECT_EQ(now.amount, 1.0);
    EXPECT_EQ(now.sourceIndex, 2);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_FALSE(run_match_palette());
  EXPECT_EQ(v.colorWeight, 0.25);
  EXPECT_EQ(v.amount, 0.5);
  EXPECT_EQ(v.sourceIndex, 1);
  EXPECT_EQ(bwtest::PicturePixels(target_), original);
}

// Amount 0 scales every weight away: the round trip through YCbCr moves no
// channel by more than its quantisation.
TEST_F(MatchPalette, AmountZeroLeavesThePictureAsItWas) {
  MatchPaletteValues& v = match_palette_values();
  v.colorWeight = v.lumWeight = 1.0;
  v.colorSpread = v.lumSpread = -1.0;
  v.amount = 0.0;
  const std::vector<uint32_t> original = bwtest::PicturePixels(target_);
  Answer(bp::ModalDialogResult::kConfirmed);
  ASSERT_TRUE(run_match_palette());
  const std::vector<uint32_t> after = bwtest::PicturePixels(target_);
  ASSERT_EQ(after.size(), original.size());
  int worst = 0;
  for (size_t i = 0; i < after.size(); ++i)
    for (int shift : {0, 8, 16})
      worst = std::max(
          worst, std::abs(int((after[i] >> shift) & 0xFF) - int((original[i] >> shift) & 0xFF)));
  EXPECT_LE(worst, 4);
}

TEST_F(MatchPalette, NothingWithoutAViewOrALoadedDialog) {
  target_->edit_area = nullptr;
  bp::SetModalDialogRunner([](bp::ModalDialog&) {
    ADD_FAILURE() << "no dialog without a view";
    return bp::ModalDialogResult::kConfirmed;
  });
  EXPECT_FALSE(run_match_palette());
}

}  // namespace
