// Moving the selection mask by whole pixels: translate_selection_by and the
// "translate_selection" record it writes and plays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "support/recorded_field_bytes.h"

using namespace bw::scriptcore;

namespace selection_translate_test {

std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

// A 64 x 48 document at 100 %, a 10 x 10 selected square at (20, 10) in its
// mask, a frisket there, and the recording captured.
class TranslateSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_marquee_outline_for_tests();
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    for (int y = 10; y < 20; ++y)
      for (int x = 20; x < 30; ++x) {
        const uint32_t pixel = 0;
        ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
      }
    c->marquee_rect = QDRect{10, 20, 20, 30};
    c->selection_active = 1;
    c->has_marquee = 1;
    append_frisket(&c->friskets, seltest::square(20, 10, 10, kFrisketSelected));
    recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t kind) {
                          bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
                        });
  }
  void TearDown() override {
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
    reset_marquee_outline_for_tests();
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(TranslateSelectionTest, TheMaskMovesAndTheFrisketsStay) {
  ASSERT_TRUE(translate_selection_by(&view, 5, -3));
  EXPECT_EQ(mask_at(25, 7), 0u);
  EXPECT_EQ(mask_at(34, 16), 0u);
  EXPECT_EQ(mask_at(24, 7), 255u);
  EXPECT_EQ(mask_at(22, 17), 255u);
  EXPECT_EQ(c->marquee_rect.left, 25);
  EXPECT_EQ(c->marquee_rect.top, 7);
  EXPECT_EQ(frisket_of(c->friskets.next)->points[0].x, 20 * seltest::kPx);
  EXPECT_EQ(c->marquee_shown, 1);
  const std::vector<uint8_t> want = {0x01, 0x23, 0, 0, 0, 0, 0, 12, 0, 5, 0xFF, 0xFD};
  EXPECT_EQ(recorded(), want);
}

TEST_F(TranslateSelectionTest, AMarqueePushedPartlyOffIsKeptToThePicture) {
  ASSERT_TRUE(translate_selection_by(&view, 40, 0));
  EXPECT_EQ(c->marquee_rect.left, 60);
  EXPECT_EQ(c->marquee_rect.right, 64);
  EXPECT_EQ(mask_at(63, 15), 0u);
}

TEST_F(TranslateSelectionTest, AMoveWhollyOffThePictureChangesAndRecordsNothing) {
  const struct { int16_t dx, dy; } moves[] = {{44, 0}, {-31, 0}, {0, 38}, {0, -21}, {32767, 0}};
  for (const auto& m : moves) {
    EXPECT_FALSE(translate_selection_by(&view, m.dx, m.dy)) << m.dx << "," << m.dy;
    EXPECT_EQ(mask_at(20, 10), 0u);
    EXPECT_EQ(c->marquee_rect.left, 20);
    EXPECT_EQ(c->marquee_rect.top, 10);
    EXPECT_TRUE(recorded().empty());
  }
  // One pixel still on the picture is a move.
  EXPECT_TRUE(translate_selection_by(&view, 0, -19));
  EXPECT_EQ(mask_at(20, 0), 0u);
}

TEST_F(TranslateSelectionTest, TheRecordPlaysThroughTheCurrentEditArea) {
  register_selection_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordTranslateSelection);
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  const uint8_t record[12] = {0x01, 0x23, 0, 0, 0, 0, 0, 12, 0xFF, 0xFE, 0, 2};
  set_current_edit_area(&view);
  EXPECT_TRUE(decl->entries.play(record, sizeof record, ScriptPlayback{}));
  EXPECT_EQ(mask_at(18, 12), 0u);
  EXPECT_FALSE(decl->entries.play(record, 8, ScriptPlayback{}));
  set_current_edit_area(nullptr);
  EXPECT_FALSE(decl->entries.play(record, sizeof record, ScriptPlayback{}));
}

TEST_F(TranslateSelectionTest, DraggingTheMarqueeMovesByTheWholePixelsBetweenPressAndRelease) {
  bw::platform::Surface surface(64, 48);
  view.surface = &surface;
  view.drawing = view.visible;
  auto untouched = [&] {
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        if (surface.pixel(x, y) != 0x00FFFFFFu) return false;
    return true;
  };
  // Released on the pressed pixel: the outline is gone and nothing moved.
  EXPECT_FALSE(drag_marquee(&view, {22, 12}, {{30, 20}, {22, 12}}));
  EXPECT_TRUE(untouched());
  EXPECT_TRUE(recorded().empty());
  // Released 6 right and 2 up.
  EXPECT_TRUE(drag_marquee(&view, {22, 12}, {{25, 12}, {25, 12}, {27, 11}, {28, 10}}));
  EXPECT_TRUE(untouched());
  EXPECT_EQ(mask_at(26, 8), 0u);
  EXPECT_EQ(mask_at(25, 8), 255u);
  EXPECT_EQ(c->marquee_rect.left, 26);
  EXPECT_EQ(recorded().size(), 12u);
}

}  // namespace selection_translate_test
