#include "BrushEngine/dabs/WetDiffusion.h"

#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "rip/Renderer.h"

namespace {

class WetDiffusionTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    layer_->wet_paint_state = &record_;
    host_.dab.density_table = Renderer::getAbsorptionTable();
    host_.dab.absorption_table = Renderer::getDensityTable();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) grain_[size_t(y * 16 + x)] = uint8_t(grain_slope_ * y);
    grain_ptr_ = grain_.data();
    grain_handle_ = &grain_ptr_;
    host_.globals.grain_pixels = &grain_handle_;
    host_.globals.grain_width = &grain_size_;
    host_.globals.grain_height = &grain_size_;
    host_.globals.grain_row_bytes = &grain_size_;
    host_.Install();
    canvas_ = new canvas();
    canvas_->width = 500;
    canvas_->height = 300;
  }
  void TearDown() override {
    layer_->wet_paint_state = nullptr;
    release_picture(canvas_);
    PaintLayerTest::TearDown();
  }
  TilePicture* Wet() { return layer_->wet_paint_plane.GetPicture(); }
  uint32_t WetAt(int16_t x, int16_t y) { return GetPicturePixel(Wet(), y, x); }
  void SetWet(int16_t x, int16_t y, uint32_t w) { WritePictureRow(Wet(), y, x, 1, &w); }
  std::vector<uint32_t> Snapshot() {
    std::vector<uint32_t> out(size_t(500) * 300);
    for (int16_t y = 0; y < 300; ++y) GetPictureRow(Wet(), y, 0, 500, out.data() + size_t(y) * 500);
    return out;
  }
  void SetGrainSlope(int s) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) grain_[size_t(y * 16 + x)] = uint8_t(s * y);
  }
  WetPaintRecord record_;
  canvas* canvas_ = nullptr;
  std::vector<uint8_t> grain_ = std::vector<uint8_t>(256);
  int grain_slope_ = 0;
  uint8_t* grain_ptr_ = nullptr;
  uint8_t** grain_handle_ = nullptr;
  int16_t grain_size_ = 16;
};

TEST_F(WetDiffusionTest, NoPassesLeavesThePlaneAndKeepsTheBounds) {
  SetWet(50, 50, 0x00404040);
  host_.variant.post_diffuse = 0;
  const auto before = Snapshot();
  QDRect r{48, 48, 53, 53};
  finish_wet_stroke(&record_, layer_, canvas_, &r, true, true);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(record_.bounds.top, 48);
  EXPECT_EQ(record_.bounds.right, 53);
  EXPECT_EQ(record_.dry, 0);
}

TEST_F(WetDiffusionTest, UniformPaintOnUniformGrainFlowsUp) {
  // Inside a block of one colour every candidate scores 0: each pixel mixes
  // into the cell two rows above it, which changes nothing but the mark.
  for (int16_t y = 100; y < 109; ++y)
    for (int16_t x = 100; x < 109; ++x) SetWet(x, y, 0x00808080);
  QDRect r{100, 100, 109, 109};
  diffuse_wet_paint(&record_, layer_, canvas_, &r, 1, true);
  EXPECT_EQ(r.top, 98);
  EXPECT_EQ(r.bottom, 111);
  EXPECT_EQ(WetAt(104, 104), 0x41808080u);
  EXPECT_EQ(WetAt(104, 102), 0x41808080u);
  // At the block's edges the dry white around it draws the paint out.
  EXPECT_EQ(WetAt(104, 98) >> 24, 0x41u);
  EXPECT_LT(WetAt(104, 98) & 0xFF, 0xFFu);
  EXPECT_EQ(WetAt(104, 110) >> 24, 0x41u);  // below the last row: kept
}

TEST_F(WetDiffusionTest, MixesIntoTheLastRowsOfTheAreaAreKept) {
  SetGrainSlope(10);  // more grain further down: paint runs down
  SetWet(200, 200, 0x00202020);
  QDRect r{200, 200, 201, 201};
  diffuse_wet_paint(&record_, layer_, canvas_, &r, 1, true);
  EXPECT_EQ(r.bottom, 203);
  const uint32_t below = WetAt(200, 202);  // the area's last row
  EXPECT_EQ(below >> 24, 0x41u);
  EXPECT_LT(below & 0xFF, 0xFFu);            // some pigment arrived
  EXPECT_GT(WetAt(200, 200) & 0xFF, 0x20u);  // and left the centre
  // The tiles the grown area reaches were saved for the stroke's undo.
  ASSERT_FALSE(saves.empty());
  for (const auto& s : saves) EXPECT_EQ(s.plane, Wet());
}

TEST_F(WetDiffusionTest, SettledPaintIsLeftAloneUntilTheMarksAreCleared) {
  host_.variant.post_diffuse = 2;
  SetGrainSlope(10);
  SetWet(300, 100, 0x00202020);
  SetWet(301, 100, 0x00101010);
  QDRect r{100, 300, 101, 302};
  finish_wet_stroke(&record_, layer_, canvas_, &r, true, true);
  EXPECT_EQ(record_.pending, 0);
  EXPECT_NE(WetAt(300, 100) & kWetSettledMark, 0u);
  const auto settled = Snapshot();
  QDRect again{100, 300, 101, 302};
  finish_wet_stroke(&record_, layer_, canvas_, &again, true, true);
  EXPECT_EQ(Snapshot(), settled);
  diffuse_all_wet_paint(&record_, layer_, canvas_);
  EXPECT_NE(Snapshot(), settled);
}

TEST_F(WetDiffusionTest, MixingStaysInsideThePigmentTables) {
  // The darkest centre next to white: the centre's ramp position would go
  // below the first entry.
  uint32_t receiving = 0x00FFFFFF, centre = 0x00FFFFFF;
  mix_wet_pixels(0x00000000, 0xFFFFFFFF, &receiving, &centre);
  EXPECT_EQ(centre, 0x41FFFFFFu);
  EXPECT_EQ(receiving >> 24, 0x41u);
  EXPECT_LT(receiving & 0xFF, 0xFFu);
  uint32_t dry_receiving = 0, dry_centre = 0x00808080;
  mix_wet_pixels(0x00808080, 0x00808080, &dry_receiving, &dry_centre);
  EXPECT_EQ(dry_receiving, 0x41FFFFFFu);
  EXPECT_EQ(dry_centre, 0x41808080u);
}

TEST_F(WetDiffusionTest, DryWordsFillWithWhite) {
  SetWet(5, 5, 0x00123456);
  fill_dry_wet_words(layer_, Wet());
  EXPECT_EQ(WetAt(5, 5), 0x00123456u);
  EXPECT_EQ(WetAt(6, 5), 0x00FFFFFFu);
  EXPECT_EQ(WetAt(499, 299), 0x00FFFFFFu);
}

}  // namespace
