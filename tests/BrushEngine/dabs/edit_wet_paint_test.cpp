// Copies and pastes of a layer with wet paint get wet-paint records of their
// own from the engine, through the real Edit commands.
#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EditCommands.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/undo/UndoStack.h"
#include "rip/PicDB.h"

namespace {

class EditWetPaintTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_undo_state_for_tests();
    reset_current_floater_for_tests();
    reset_edit_commands_for_tests();
  }
  void TearDown() override {
    // The clipboard and the undo entries hold layers with records.
    reset_edit_commands_for_tests();
    reset_undo_state_for_tests();
    reset_current_floater_for_tests();
    PictureTest::TearDown();
  }
};

TEST_F(EditWetPaintTest, CopyAndPasteGiveTheirLayersRecordsOfTheirOwn) {
  // The selection {4, 2, 20, 30}: mask 0 inside, 255 outside.
  canvas* d = Doc(40, 40, 0x00ffffff);
  std::vector<uint32_t> row(40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x)
      row[size_t(x)] = (y >= 4 && y < 20 && x >= 2 && x < 30) ? 0x00ffffffu : 0xffffffffu;
    ASSERT_TRUE(WritePictureRow(d->colour_plane.GetPicture(), y, 0, 40, row.data()));
  }
  d->marquee_rect = QDRect{4, 2, 20, 30};
  d->marquee_shown = 1;
  d->selection_active = 1;
  d->has_marquee = 1;
  layer* l = new_layer(d->height, d->width, 0xff000000u);
  ASSERT_NE(l, nullptr);
  l->bounds = QDRect{0, 0, 40, 40};
  append_child(d, l);
  d->current_floater = l;
  const auto make = &new_wet_paint_record;
  ASSERT_TRUE(make(l));
  const uint32_t wet[4] = {0xFFu, 0xFFu, 0xFFu, 0xFFu};
  ASSERT_TRUE(PutPictureRow(l->wet_paint_plane.GetPicture(), 6, 3, 4, wet));
  ASSERT_TRUE(make(l));
  ASSERT_EQ(l->wet_paint_state->dry, 0);

  ASSERT_TRUE(copy_command());
  auto* copy = dynamic_cast<picture*>(get_clipboard().content);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->wet_paint_state, nullptr);
  EXPECT_NE(copy->wet_paint_state, l->wet_paint_state);

  d->marquee_shown = 0;  // no selection any more

  d->selection_active = 0;
  ASSERT_TRUE(paste_command(false, 0, 0));
  auto* pasted = dynamic_cast<picture*>(d->current_floater);
  ASSERT_NE(pasted, nullptr);
  ASSERT_NE(pasted, l);
  ASSERT_NE(pasted->wet_paint_state, nullptr);
  EXPECT_NE(pasted->wet_paint_state, copy->wet_paint_state);
  EXPECT_NE(pasted->wet_paint_state, l->wet_paint_state);
}

}  // namespace
