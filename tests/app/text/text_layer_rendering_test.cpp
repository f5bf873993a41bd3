// Drawing, sampling, hit-testing and rasterising text layers.
#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/render/CanvasComposite.h"
#include "app/selection/LayerAdjuster.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerRendering.h"
#include "rip/PicDB.h"
#include "text_layer_fixture.h"

namespace text_layer_rendering_test {
namespace {

using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

constexpr uint32_t kWhite = 0x00FFFFFFu;

class TextRendering : public TextLayerTest {
 protected:
  void TearDown() override {
    release_layer(text_);
    release_layer(shadow_);
    TextLayerTest::TearDown();
  }
  // The picture drawn into a white buffer of its size.
  std::vector<uint32_t> Render(TextAttributes* a) {
    std::vector<uint32_t> pixels(size_t(kW) * kH, kWhite);
    DTMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    render_text_layer(a, identity, pixels.data(), kH, kW, QDRect{0, 0, kH, kW}, false);
    return pixels;
  }
  // A pixel of a layer at picture point (x, y).
  static uint32_t LayerPixel(layer* l, int32_t x, int32_t y) {
    return GetPicturePixel(colour_plane_of(l), int16_t(y - l->origin_v), int16_t(x - l->origin_h));
  }

  static constexpr int16_t kW = 600;
  static constexpr int16_t kH = 400;
  layer* text_ = nullptr;
  layer* shadow_ = nullptr;
};

TEST_F(TextRendering, InvisibleTextDrawsNothingButItsShadowRasterises) {
  // A text crossing the first tile boundary of its layer's planes.
  TextAttributes* a = NewLayer(150, 200, "Hello")->text_attributes;
  a->SetPointSize(60.0f);
  a->SetTextColor(0x00000000);
  a->SetShadowState(1);
  a->SetShadowColor(0x00FF0000);
  a->SetOpacity(0.0f);
  for (uint32_t p : Render(a)) ASSERT_EQ(p, kWhite);

  bool above = false;
  ASSERT_TRUE(RasterizeTextIntoLayers(a, &text_, &shadow_, &above, Utf8("T")));
  EXPECT_EQ(text_, nullptr);
  ASSERT_NE(shadow_, nullptr);
  EXPECT_TRUE(above);
  EXPECT_EQ(shadow_->name.UTF8String(), "Shadow");
  EXPECT_EQ(shadow_->layer_opacity, 0xFFFF);
  int covered = 0;
  const QDRect& b = shadow_->bounds;
  for (int32_t y = b.top; y < b.bottom; ++y)
    for (int32_t x = b.left; x < b.right; ++x)
      if ((LayerPixel(shadow_, x, y) >> 24) < 0xFF) ++covered;
  EXPECT_GT(covered, 100);
  EXPECT_EQ(LayerPixel(shadow_, b.left, b.top) & 0x00FFFFFFu, 0x00FF0000u);
}

TEST_F(TextRendering, RasterisedTextCoversWhatRenderingDraws) {
  TextAttributes* a = NewLayer(150, 200, "Hello")->text_attributes;
  a->SetPointSize(60.0f);
  a->SetTextColor(0x00000000);
  const std::vector<uint32_t> drawn = Render(a);
  bool above = false;
  ASSERT_TRUE(RasterizeTextIntoLayers(a, &text_, &shadow_, &above, Utf8("Hello")));
  ASSERT_NE(text_, nullptr);
  EXPECT_EQ(shadow_, nullptr);
  EXPECT_EQ(text_->name.UTF8String(), "Hello");
  // The layer spans more than one tile column of its planes.
  const QDRect& b = text_->bounds;
  ASSERT_LT((b.left - text_->origin_h) / 240, (b.right - 1 - text_->origin_h) / 240);
  int mismatches = 0;
  int covered = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const bool inked = drawn[size_t(y) * kW + x] != kWhite;
      const bool inside = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
      const bool opaque = inside && (LayerPixel(text_, x, y) >> 24) < 0xFF;
      covered += inked ? 1 : 0;
      mismatches += inked != opaque ? 1 : 0;
    }
  }
  EXPECT_GT(covered, 500);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(TextRendering, NearlyInvisibleTextRasterisesFullyTransparent) {
  TextAttributes* a = NewLayer(150, 200, "Hi")->text_attributes;
  a->SetOpacity(0.0005f);
  bool above = false;
  ASSERT_TRUE(RasterizeTextIntoLayers(a, &text_, &shadow_, &above, Utf8("Hi")));
  ASSERT_NE(text_, nullptr);
  const QDRect& b = text_->bounds;
  for (int32_t y = b.top; y < b.bottom; ++y)
    for (int32_t x = b.left; x < b.right; ++x) ASSERT_EQ(LayerPixel(text_, x, y) >> 24, 0xFFu);
}

TEST_F(TextRendering, EmptyTextRasterisesToNoLayers) {
  TextAttributes* a = NewLayer(150, 200)->text_attributes;
  a->SetShadowState(2);
  bool above = true;
  ASSERT_TRUE(RasterizeTextIntoLayers(a, &text_, &shadow_, &above, Utf8("x")));
  EXPECT_EQ(text_, nullptr);
  EXPECT_EQ(shadow_, nullptr);
}

TEST_F(TextRendering, InnerShadowGoesAboveTheText) {
  TextAttributes* a = NewLayer(150, 200, "Hi")->text_attributes;
  a->SetShadowState(2);
  a->SetOpacity(0.5f);
  bool above = true;
  ASSERT_TRUE(RasterizeTextIntoLayers(a, &text_, &shadow_, &above, Utf8("Hi")));
  ASSERT_NE(text_, nullptr);
  ASSERT_NE(shadow_, nullptr);
  EXPECT_FALSE(above);
  EXPECT_EQ(text_->layer_opacity, 32768);
}

TEST(TextRasterOpacity, IsASixteenBitFraction) {
  struct Case {
    float opacity;
    uint16_t expected;
  };
  for (const Case c : {Case{1.0f, 0xFFFF}, Case{0.5f, 32768}, Case{0.0005f, 33}, Case{0.0f, 0},
                       Case{0.99999f, 0xFFFF}})
    EXPECT_EQ(rasterised_layer_opacity(c.opacity), c.expected) << c.opacity;
}

TEST_F(TextRendering, CoverageAndHitTestFindTheGlyphs) {
  TextAttributes* a = NewLayer(150, 200, "H")->text_attributes;
  a->SetPointSize(60.0f);
  a->SetTextColor(0x00000000);
  const std::vector<uint32_t> drawn = Render(a);
  // The darkest drawn pixel lies inside the H.
  size_t at = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    if ((drawn[i] & 0xFF) < (drawn[at] & 0xFF)) at = i;
  const auto x = int32_t(at % kW);
  const auto y = int32_t(at / kW);
  ASSERT_EQ(drawn[at] & 0xFF, 0u);
  EXPECT_TRUE(text_layer_hit_test(a, LongPoint{(x << 16) + 0x8000, (y << 16) + 0x8000}));
  EXPECT_FALSE(text_layer_hit_test(a, LongPoint{5 << 16, 5 << 16}));

  a->SetOpacity(0.5f);
  const DTMatrix to_pixel{1.0f, 0.0f, 0.0f, 1.0f, -float(x), -float(y)};
  uint8_t text = 0;
  uint8_t shadow = 9;
  bool separate = false;
  text_coverage_at(a, to_pixel, &text, &shadow, &separate);
  EXPECT_EQ(text, 128);  // 255 x 0.5, rounded half away from zero
  EXPECT_EQ(shadow, 0);
  EXPECT_TRUE(separate);
  const DTMatrix far_away{1.0f, 0.0f, 0.0f, 1.0f, -5.0f, -5.0f};
  text_coverage_at(a, far_away, &text, &shadow, &separate);
  EXPECT_EQ(text, 0);
}

// Picking a layer under the cursor samples the text where it is shown: a
// dragged (selected) layer at the drag offset, and only where the glyphs or
// the shadow cover the pixel, not its whole bounds.
TEST_F(TextRendering, LayerCoverageFollowsTheDragAndPicksOnlyTheGlyphs) {
  text_cruiser* t = NewLayer(150, 200, "H");
  TextAttributes* a = t->text_attributes;
  a->SetPointSize(60.0f);
  a->SetTextColor(0x00000000);
  text_layer_update_bounds(a);
  const std::vector<uint32_t> drawn = Render(a);
  size_t at = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    if ((drawn[i] & 0xFF) < (drawn[at] & 0xFF)) at = i;
  const QDPoint ink{int16_t(at / kW), int16_t(at % kW)};  // (v, h)
  // A pixel inside the bounds the glyph leaves white (between the stems).
  const QDRect& b = t->bounds;
  QDPoint blank{-1, -1};
  for (int16_t y = b.top; y < b.bottom && blank.v < 0; ++y)
    for (int16_t x = b.left; x < b.right && blank.v < 0; ++x)
      if (drawn[size_t(y) * kW + size_t(x)] == kWhite) blank = QDPoint{y, x};
  ASSERT_GE(blank.v, 0);

  fixed_xform identity{};
  fixed_xform_identity(&identity);
  uint8_t text = 0;
  uint8_t shadow = 0;
  text_layer_coverage_at(identity, t, &text, &shadow, nullptr, ink, false);
  EXPECT_EQ(text, 255);
  text_layer_coverage_at(identity, t, &text, &shadow, nullptr, blank, false);
  EXPECT_EQ(text, 0);

  composite_globals().drag_offset_h = 40;
  composite_globals().drag_offset_v = 30;
  const QDPoint moved{int16_t(ink.v + 30), int16_t(ink.h + 40)};
  struct Case {
    bool flag;
    uint8_t selected;
    uint8_t at_moved;
  };
  for (const Case& k : {Case{false, 0, 0}, Case{true, 0, 255}, Case{false, 1, 255}}) {
    SCOPED_TRACE(testing::Message() << "flag " << k.flag << " selected " << int(k.selected));
    t->selected = k.selected;
    text_layer_coverage_at(identity, t, &text, &shadow, nullptr, moved, k.flag);
    EXPECT_EQ(text, k.at_moved);
  }
  t->selected = 0;
  reset_composite_globals_for_tests();

  // The layer adjuster's pick goes through the registered kind.
  append_child(doc_.get(), t);
  EXPECT_EQ(find_layer_at_point(doc_.get(), ink, nullptr), t);
  EXPECT_EQ(find_layer_at_point(doc_.get(), blank, nullptr), nullptr);
  unlink_floater(t);
}

}  // namespace
}  // namespace text_layer_rendering_test

namespace text_shape_conversion_test {
namespace {

using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

int ShapeCount(const cruiser* group) {
  int n = 0;
  for (cruiser* f = first_child(group); f != nullptr;
       f = next_floater(f, &static_cast<const cruiser_group*>(group)->children))
    n += f->kind == kFloaterShape ? 1 : 0;
  return n;
}

TEST_F(TextLayerTest, ConvertsToOneShapePerContourNamedByItsCharacter) {
  TextAttributes* a = NewLayer(100, 100, "i")->text_attributes;
  cruiser_group* group = new_layer_group();
  ASSERT_TRUE(a->ConvertToShapes(doc_.get(), group));
  // The letter i: its stem and its dot.
  EXPECT_EQ(ShapeCount(group), 2);
  for (cruiser* f = first_child(group); f != nullptr; f = next_floater(f, &group->children))
    EXPECT_EQ(f->name.UTF8String(), "i");
  release_cruiser(group);

  a->SetOpacity(0.0f);
  cruiser_group* none = new_layer_group();
  EXPECT_FALSE(a->ConvertToShapes(doc_.get(), none));
  EXPECT_EQ(first_child(none), nullptr);
  release_cruiser(none);
}

TEST_F(TextLayerTest, TextAndShadowConvertIntoTwoGroupsStackedAsTheyDraw) {
  TextAttributes* a = NewLayer(100, 100, "i")->text_attributes;
  for (const uint8_t state : {uint8_t(1), uint8_t(2)}) {
    a->SetShadowState(state);
    cruiser_group* group = new_layer_group();
    group->name = Utf8("Target");
    ASSERT_TRUE(a->ConvertToShapes(doc_.get(), group));
    cruiser* bottom = first_child(group);
    ASSERT_NE(bottom, nullptr);
    cruiser* top = next_floater(bottom, &group->children);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(next_floater(top, &group->children), nullptr);
    // A drop shadow below its text; an inner shadow over it.
    cruiser* shadow = state == 1 ? bottom : top;
    cruiser* text = state == 1 ? top : bottom;
    EXPECT_EQ(shadow->name.UTF8String(), "Shadow") << int(state);
    EXPECT_EQ(text->name.UTF8String(), "Target") << int(state);
    EXPECT_EQ(ShapeCount(text), 2) << int(state);  // the i's stem and dot
    EXPECT_EQ(ShapeCount(shadow), 2) << int(state);
    release_cruiser(group);
  }
}

}  // namespace
}  // namespace text_shape_conversion_test
