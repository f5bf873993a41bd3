// Colour sets made from a document's pixels through the median cut.
#include "app/colour/ColorSetFromPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/menus/NamedEntryPoints.h"
#include "color_set_support.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace color_set_from_picture_test {

using namespace color_set_support;

class ColorSetFromPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_record_log(&records_);
    reset_color_set_for_tests();
  }
  std::vector<std::vector<uint8_t>> records_;
};

std::vector<uint32_t> SetColours() {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < color_set_count(); ++i) out.push_back(color_set_entry(i)->colour);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ColorSetFromPictureTest, ImageColoursBecomeTheSet) {
  // Left half black, right half white, one red pixel row: the cut gives
  // black, white and a red cell's centre.
  canvas* c = NewPicture(8, 8, "", 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  const std::vector<uint32_t> white(4, 0xFFFFFFFFu), red(8, 0xFFF80000u);
  for (int32_t y = 0; y < 7; ++y) WritePictureRow(colour_plane_of(c), y, 4, 4, white.data());
  WritePictureRow(colour_plane_of(c), 7, 0, 8, red.data());
  uint32_t colours[256];
  ASSERT_TRUE(CollectSourceColors(c, ColorSetSource::kImage, colours));
  std::vector<uint32_t> distinct(colours, colours + 256);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct, (std::vector<uint32_t>{0x000000, 0xFC0404, 0xFFFFFF}));
  ASSERT_TRUE(NewColorSetFromSource(c, ColorSetSource::kImage));
  EXPECT_EQ(SetColours(), distinct);
  release_picture(c);
}

TEST_F(ColorSetFromPictureTest, NoDocumentGivesBlackAlone) {
  uint32_t colours[256];
  std::fill(std::begin(colours), std::end(colours), 7u);
  EXPECT_FALSE(CollectSourceColors(nullptr, ColorSetSource::kImage, colours));
  EXPECT_EQ(std::count(std::begin(colours), std::end(colours), 0u), 256);
  ASSERT_TRUE(NewColorSetFromSource(nullptr, ColorSetSource::kSelection));
  EXPECT_EQ(SetColours(), std::vector<uint32_t>{0});
}

// The layer source takes the paint target's own pixels; a layer that draws
// itself needs the user's consent first.
class ColorSetFromLayerTest : public ColorSetFromPictureTest {
 protected:
  void SetUp() override {
    ColorSetFromPictureTest::SetUp();
    reset_current_floater_for_tests();
    reset_dynamic_layer_confirm_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
    // A red canvas with a white layer over its top-left quarter.
    document_ = NewPicture(8, 8, "", 0x00F80000u, false);
    ASSERT_NE(document_, nullptr);
    white_ = new_layer(4, 4, 0x00FFFFFFu);
    ASSERT_NE(white_, nullptr);
    append_child(document_, white_);
    set_current_picture(document_);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    bw::platform::reset_modal_dialogs_for_tests();
    reset_dynamic_layer_confirm_for_tests();
    reset_current_floater_for_tests();
    set_current_picture(nullptr);
    release_picture(document_);
  }
  static bool has(const uint32_t colours[256], uint32_t colour) {
    return std::find(colours, colours + 256, colour) != colours + 256;
  }
  canvas* document_ = nullptr;
  layer* white_ = nullptr;
};

TEST_F(ColorSetFromLayerTest, ThePaintTargetsOwnPixelsMakeTheSet) {
  uint32_t colours[256];
  SetCurrentFloater(document_, white_);
  ASSERT_TRUE(CollectSourceColors(document_, ColorSetSource::kLayer, colours));
  EXPECT_TRUE(has(colours, 0xFFFFFF));
  EXPECT_FALSE(has(colours, 0xFC0404));  // the canvas is not looked at
  // With the canvas as the target, its own pixels: red, and no white.
  SetCurrentFloater(document_, nullptr);
  ASSERT_TRUE(CollectSourceColors(document_, ColorSetSource::kLayer, colours));
  EXPECT_TRUE(has(colours, 0xFC0404));
  EXPECT_FALSE(has(colours, 0xFFFFFF));
}

TEST_F(ColorSetFromLayerTest, AGroupOrARefusedConversionGivesNothing) {
  uint32_t colours[256];
  white_->kind = kFloaterGroup;
  SetCurrentFloater(document_, white_);
  EXPECT_FALSE(CollectSourceColors(document_, ColorSetSource::kLayer, colours));
  EXPECT_EQ(std::count(std::begin(colours), std::end(colours), 0u), 256);

  // A layer that draws itself: the user cancels the conversion.
  static int16_t shown = 0;
  shown = 0;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    shown = dialog.resource_id;
    return bw::platform::ModalDialogResult::kCancelled;
  });
  white_->kind = kFloaterWaterColour;
  EXPECT_FALSE(CollectSourceColors(document_, ColorSetSource::kLayer, colours));
  EXPECT_EQ(shown, kDynamicLayerConfirmDialog);
  EXPECT_EQ(white_->kind, kFloaterWaterColour);  // left as it was
  // The menu command then makes a set of black alone.
  ASSERT_TRUE(NewColorSetFromSource(document_, ColorSetSource::kLayer));
  EXPECT_EQ(SetColours(), std::vector<uint32_t>{0});
  white_->kind = kFloaterPixel;
}

}  // namespace color_set_from_picture_test
