#include "app/text/TextPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "rip/PixelView.h"
#include "text_placement_fixture.h"

namespace text_placement_test {

using text_placement_fixture::PlacementTest;

class NamingTarget : public TextShapeTarget {
 public:
  bool AddContour(const DTShape* contour, const DTPlacementMap* map, uint16_t code) override {
    names.push_back(code);
    fills.push_back(contour->fill_colour);
    methods.push_back((contour->flags & kDTShapeMethodMask) >> kDTShapeMethodShift);
    offsets.push_back(map->offset);
    return true;
  }
  std::vector<uint16_t> names;
  std::vector<uint32_t> fills;
  std::vector<uint32_t> methods;
  std::vector<DTPoint> offsets;
};

// A cleared 32-bit buffer of w x h.
struct Pixels {
  RasterBitmap view;
  Pixels(int32_t w, int32_t h, uint32_t value) {
    pixel_view_alloc<uint32_t>(&view, IntRect{0, 0, w, h});
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) At(x, y) = value;
  }
  ~Pixels() { pixel_view_free(&view); }
  uint32_t& At(int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(view.pixels) +
                                       ptrdiff_t(y) * view.row_bytes)[x];
  }
  int32_t Count(uint32_t colour_bits) {
    int32_t n = 0;
    for (int32_t y = 0; y < view.height; ++y)
      for (int32_t x = 0; x < view.width; ++x)
        if ((At(x, y) & 0xFFFFFF) == colour_bits) ++n;
    return n;
  }
};

TEST_F(PlacementTest, ShapesAreOnePerContourNamedByTheirCharacter) {
  ASSERT_TRUE(SetText("i\r"));
  placement_->SetEffects(3, 0x00FF0000, 0.5f, 5, DTPoint{4.0f, 4.0f});
  NamingTarget text;
  EXPECT_EQ(placement_->ConvertToShapes(&text), 0);
  EXPECT_EQ(text.names, (std::vector<uint16_t>{'i', 'i'}));
  EXPECT_EQ(text.methods, (std::vector<uint32_t>{3, 3}));
  EXPECT_EQ(text.fills[0], fill_);

  NamingTarget shadow;
  EXPECT_EQ(placement_->ConvertShadowToShapes(&shadow), 0);
  ASSERT_EQ(shadow.names.size(), 2u);
  EXPECT_EQ(shadow.fills[0], 0x00FF0000u);
  EXPECT_EQ(shadow.methods[0], 5u);
  EXPECT_FLOAT_EQ(shadow.offsets[0].x, 4.0f);
  // The text's own contours keep their fill.
  EXPECT_EQ(G(0)->Contours()[0]->fill_colour, fill_);
}

TEST_F(PlacementTest, TheShadowPassBorrowsNothingForGood) {
  ASSERT_TRUE(SetText("H"));
  placement_->SetOrigin(DTPoint{20.0f, 40.0f});
  ASSERT_TRUE(placement_->Layout());
  placement_->SetOpacity(0.75f);
  placement_->SetEffects(0, 0x00FF0000, 1.0f, 0, DTPoint{4.0f, 4.0f});
  Pixels px(80, 60, 0x00FFFFFF);
  const DTMatrix identity{1, 0, 0, 1, 0, 0};
  ASSERT_TRUE(placement_->RenderShadow(px.view, IntRect{0, 0, 80, 60}, identity, false));
  EXPECT_GT(px.Count(0xFF0000), 20);
  for (const DTShape* c : G(0)->Contours()) {
    EXPECT_EQ(c->fill_colour, fill_);
    EXPECT_FLOAT_EQ(c->fill_opacity, 0.75f);
  }
  // The text pass draws in the text's fill, not offset.
  Pixels text(80, 60, 0x00FFFFFF);
  placement_->SetOpacity(1.0f);
  ASSERT_TRUE(placement_->RenderText(text.view, IntRect{0, 0, 80, 60}, identity, false, false));
  EXPECT_GT(text.Count(fill_), 20);
  EXPECT_EQ(text.Count(0xFF0000), 0);
}

TEST_F(PlacementTest, ANewPlacementIsEmptyCentredAndShowsItsCaret) {
  std::unique_ptr<CTextPlacement> made(create_text_placement(&owner_, record_, &fill_, &curve_));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsEmpty());
  EXPECT_EQ(made->Alignment(), 1);
  EXPECT_EQ(made->MarkerSetting(), 2);
  EXPECT_EQ(made->CaretShown(), 1);
  EXPECT_FLOAT_EQ(curve_.Alignment(), 0.5f);
}

TEST_F(PlacementTest, AnEmptyPlacementDrawsAndConvertsNothing) {
  Pixels px(20, 20, 0x00FFFFFF);
  const DTMatrix identity{1, 0, 0, 1, 0, 0};
  EXPECT_TRUE(placement_->IsEmpty());
  EXPECT_TRUE(placement_->RenderText(px.view, IntRect{0, 0, 20, 20}, identity, false, false));
  EXPECT_TRUE(placement_->RenderShadow(px.view, IntRect{0, 0, 20, 20}, identity, false));
  EXPECT_EQ(px.Count(0xFFFFFF), 400);
  NamingTarget target;
  placement_->ConvertToShapes(&target);
  EXPECT_TRUE(target.names.empty());
}

TEST_F(PlacementTest, CoverageLandsUnderTheShift) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(SetText("l"));
  placement_->SetOrigin(DTPoint{2.0f, 30.0f});
  RasterBitmap a;
  RasterBitmap b;
  pixel_view_alloc<uint8_t>(&a, IntRect{0, 0, 40, 40});
  pixel_view_alloc<uint8_t>(&b, IntRect{0, 0, 40, 40});
  for (RasterBitmap* v : {&a, &b})
    for (int y = 0; y < 40; ++y)
      std::memset(static_cast<uint8_t*>(v->pixels) + ptrdiff_t(y) * v->row_bytes, 0, 40);
  const DTMatrix identity{1, 0, 0, 1, 0, 0};
  ASSERT_TRUE(placement_->RenderCoverageAtOrigin(a, IntRect{0, 0, 40, 40}, identity));
  ASSERT_TRUE(placement_->RenderCoverage(DTPoint{10.0f, 0.0f}, b, IntRect{0, 0, 40, 40}, identity));
  auto at = [](const RasterBitmap& v, int x, int y) {
    return static_cast<const uint8_t*>(v.pixels)[ptrdiff_t(y) * v.row_bytes + x];
  };
  int32_t covered = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x + 10 < 40; ++x) {
      EXPECT_EQ(at(a, x, y), at(b, x + 10, y));
      covered += at(a, x, y) == 255 ? 1 : 0;
    }
  EXPECT_GT(covered, 20);
  pixel_view_free(&a);
  pixel_view_free(&b);
}

// How the four curve styles carry a glyph: the origin on the curve's start
// whatever its shape for style 0; along it for the others.
TEST_F(PlacementTest, CurveStylesPlaceTheGlyphs) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  curve_.SetDefaultCurve();
  curve_.Translate(DTPoint{100.0f, 100.0f});
  curve_.RebuildPolyline();
  ASSERT_TRUE(SetText("l"));
  const DTPoint centre = G(0)->GetCentre();

  // Style 0: a rigid move to the start.
  owner_.style = 0;
  curve_.SetMode(kCurveModeNone);
  const DTPoint p0 = placement_->MapPoint(centre, placement_->Origin());
  EXPECT_FLOAT_EQ(p0.x, centre.x + 100.0f);
  EXPECT_FLOAT_EQ(p0.y, centre.y + 100.0f);

  // Style 2 far past the curve's end: straight on along the last tangent,
  // the glyph turned into it but not bent.
  curve_.SetMode(kCurveModeRigid);
  owner_.style = 2;
  const DTPoint far{1000.0f, 0.0f};
  const DTPoint far2{1010.0f, 0.0f};
  const DTPoint a = placement_->MapPoint(far, far);
  const DTPoint b = placement_->MapPoint(far2, far2);
  const DTPoint up = placement_->MapPoint(DTPoint{1000.0f, -10.0f}, far);
  const DTPoint d = b - a;
  // The default curve ends heading down and right at 45 degrees.
  EXPECT_GT(d.x, 5.0f);
  EXPECT_NEAR(d.x, d.y, 0.5f);
  EXPECT_NEAR(dt_length(up - a), 10.0f, 1e-3f);
  EXPECT_NEAR(dt_cross(d, up - a) / (dt_length(d) * 10.0f), -1.0f, 1e-3f);

  // Style 1: wherever along the curve, a vertical keeps the skew direction.
  curve_.SetMode(kCurveModeSkew);
  owner_.style = 1;
  curve_.SetDirectionAngle(0.0f);
  for (float x : {10.0f, 100.0f, 190.0f}) {
    const DTPoint foot = placement_->MapPoint(DTPoint{x, 0.0f}, placement_->Origin());
    const DTPoint head = placement_->MapPoint(DTPoint{x, -20.0f}, placement_->Origin());
    EXPECT_NEAR(head.x - foot.x, 0.0f, 1e-3f) << x;
    EXPECT_NEAR(head.y - foot.y, -20.0f, 1e-3f) << x;
  }
}

}  // namespace text_placement_test
