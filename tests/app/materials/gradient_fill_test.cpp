// The fill tool filling with the current gradient once the art materials
// are installed: the whole canvas runs from the background colour to the
// current colour across the direction chosen.
#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/materials_wiring.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/PaintBucketFill.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/tools/tool_fixture.h"

namespace {

namespace tools = Quarn::Brushwerk::Tools;

class GradientFillTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    reset_materials_for_tests();
    install_materials_services();
    set_current_colours(0x000000, 0xFFFFFF);
  }
  void TearDown() override {
    bw::seams::install(ToolMaterialServices{});
    reset_materials_for_tests();
    ToolFixture::TearDown();
  }
  static uint32_t At(picture* p, int x, int y) {
    return GetPicturePixel(colour_plane_of(p), int16_t(y), int16_t(x)) & 0xFFFFFF;
  }
};

TEST_F(GradientFillTest, TheWholeCanvasFillsWithALinearGradient) {
  GradientRamp two;
  two.type = kLinearGradient;
  set_current_gradient_ramp(two);
  set_gradient_angle(0);
  canvas* doc = Document(32, 8);
  tools::paint_bucket_state().fill_source = tools::kFillWithGradient;
  tools::paint_bucket_state().what_to_fill = tools::kFillWholeCanvas;
  ASSERT_TRUE(tools::play_paint_bucket_click(1, 1));
  // White at the left edge, black at the right, darker column by column
  // and alike down each column.
  EXPECT_EQ(At(doc, 0, 0), 0xFFFFFFu);
  EXPECT_LT(At(doc, 31, 0) & 0xFF, 0x10u);
  for (int x = 1; x < 32; ++x) {
    EXPECT_LT(At(doc, x, 0) & 0xFF, At(doc, x - 1, 0) & 0xFF) << x;
    EXPECT_EQ(At(doc, x, 7), At(doc, x, 0)) << x;
  }
}

}  // namespace
