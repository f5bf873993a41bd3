// Moving a placement and its shadow with their cached pictures, the origin
// on the baseline curve, and the point mappings.
#include <gtest/gtest.h>

#include <vector>

#include "app/text/DTCurveTransformation.h"
#include "fake_placement.h"

namespace placement_position_test {

using fake_placement::Buffer;
using fake_placement::kIdentity;
using fake_placement::RectPlacement;

constexpr uint32_t kWhite = 0x00FFFFFFu;
const IntRect kWhole{0, 0, 200, 100};

bool SameRect(const IntRect& a, const IntRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

IntRect Moved(IntRect r, int32_t dx, int32_t dy) {
  return IntRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

TEST(PlacementPosition, AWholePixelMoveCarriesTheBlurredPicturesWithoutRenderingAgain) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.SetTextBlur(3.0f);
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  p.SetShadowBlur(2.0f);
  Buffer first(200, 100, kWhite);
  p.RenderEffects(first.view, kWhole, kIdentity, false);
  ASSERT_EQ(p.coverage_calls, 2);
  const IntRect text = p.TextPictureArea();
  const IntRect shadow = p.ShadowPictureArea();

  p.MoveBy(DTPoint{3, -2});
  EXPECT_TRUE(SameRect(p.TextPictureArea(), Moved(text, 3, -2)));
  EXPECT_TRUE(SameRect(p.ShadowPictureArea(), Moved(shadow, 3, -2)));
  Buffer moved(200, 100, kWhite);
  p.RenderEffects(moved.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 2);  // nothing rendered or blurred again

  // The carried pictures draw what a fresh rendering at the new place draws.
  RectPlacement fresh(DTRect{43, 28, 83, 58});
  fresh.SetTextBlur(3.0f);
  fresh.SetShadowOn(1);
  fresh.SetShadowOnly(1);
  fresh.UpdateShadowFlags();
  fresh.SetShadowBlur(2.0f);
  Buffer want(200, 100, kWhite);
  fresh.RenderEffects(want.view, kWhole, kIdentity, false);
  EXPECT_EQ(moved.pixels, want.pixels);

  // Half a pixel leaves the areas behind: the next pass renders both again.
  const IntRect before = p.TextPictureArea();
  p.MoveBy(DTPoint{0.5f, 0});
  EXPECT_TRUE(SameRect(p.TextPictureArea(), before));
  Buffer half(200, 100, kWhite);
  p.RenderEffects(half.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 4);
}

TEST(PlacementPosition, AClippedPictureIsNotCarried) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.SetTextBlur(2.0f);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, IntRect{0, 0, 60, 100}, kIdentity, false);
  ASSERT_EQ(p.TextState(), 1);
  const IntRect area = p.TextPictureArea();
  p.MoveBy(DTPoint{3, 0});
  EXPECT_TRUE(SameRect(p.TextPictureArea(), area));
  p.RenderEffects(out.view, IntRect{0, 0, 60, 100}, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 2);
}

TEST(PlacementPosition, TheSamePassTwiceKeepsThePictureUntilTheLayoutChanges) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.SetTextBlur(2.0f);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 1);
  p.Changed();
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 2);
  // Another blur or another transform is another picture.
  p.SetTextBlur(3.0f);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 3);
  const DTMatrix shifted{1, 0, 0, 1, 0.25f, 0};
  p.RenderEffects(out.view, kWhole, shifted, false);
  EXPECT_EQ(p.coverage_calls, 4);
}

TEST(PlacementPosition, MovingTheShadowCarriesOnlyTheShadowPicture) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  p.SetShadowBlur(2.0f);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  const IntRect shadow = p.ShadowPictureArea();
  p.SetShadowOffset(DTPoint{6, 1});
  EXPECT_EQ(p.GetShadowOffset(), (DTPoint{6, 1}));
  EXPECT_TRUE(SameRect(p.ShadowPictureArea(), Moved(shadow, 2, -3)));
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.coverage_calls, 1);
}

TEST(PlacementPosition, MoveToAndMoveByMoveTheTranslationAndTheBounds) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.MoveBy(DTPoint{3, -2});
  EXPECT_EQ(p.TransformParams().tx, 3.0);
  EXPECT_EQ(p.TransformParams().ty, -2.0);
  EXPECT_EQ(p.Bounds().left, 43.0f);
  EXPECT_EQ(p.Bounds().top, 28.0f);
  p.MoveTo(DTPoint{10, 10});
  EXPECT_EQ(p.TransformParams().tx, 10.0);
  EXPECT_EQ(p.TransformParams().ty, 10.0);
  EXPECT_EQ(p.Bounds().left, 50.0f);
  EXPECT_EQ(p.Bounds().bottom, 70.0f);
}

TEST(PlacementPosition, TheOriginIsTheCurvesStartTruncatedTowardZero) {
  struct Case {
    DTPoint origin;
    int16_t v;
    int16_t h;
  } cases[] = {
      {{10.9f, -3.7f}, -3, 10},
      {{-0.5f, 0.99f}, 0, 0},
      {{-12.2f, 7.0f}, 7, -12},
  };
  for (const Case& c : cases) {
    DTCurveTransformation curve;
    RectPlacement p(DTRect{0, 0, 1, 1}, 0, &curve);
    p.SetOrigin(c.origin);
    EXPECT_EQ(p.GetOrigin(), c.origin);
    const QDPoint q = p.GetOriginPoint();
    EXPECT_EQ(q.v, c.v) << c.origin.x;
    EXPECT_EQ(q.h, c.h) << c.origin.x;
  }
  DTCurveTransformation curve;
  RectPlacement p(DTRect{0, 0, 1, 1}, 0, &curve);
  p.SetOriginFromPoint(QDPoint{-3, 10});
  EXPECT_EQ(p.GetOrigin(), (DTPoint{10, -3}));
  EXPECT_EQ(curve.StartPoint(), (DTPoint{10, -3}));
}

TEST(PlacementPosition, MapRectBoundsUnderIdentityAndAStraightBaselineIsTheRectangle) {
  DTCurveTransformation curve;
  RectPlacement p(DTRect{0, 0, 1, 1}, 0, &curve);
  const DTRect r{-7.5f, 3.0f, 41.25f, 19.0f};
  DTRect out{};
  p.MapRectBounds(r, &out, DTPoint{0, 0});
  EXPECT_EQ(out.left, r.left);
  EXPECT_EQ(out.top, r.top);
  EXPECT_EQ(out.right, r.right);
  EXPECT_EQ(out.bottom, r.bottom);
  // A moved origin moves the rectangle with it.
  p.SetOrigin(DTPoint{5, -2});
  p.MapRectBounds(r, &out, DTPoint{0, 0});
  EXPECT_EQ(out.left, r.left + 5);
  EXPECT_EQ(out.bottom, r.bottom - 2);
  DTRect empty{1e38f, 1e38f, -1e38f, -1e38f};
  p.MapRectBounds(empty, &out, DTPoint{0, 0});
  EXPECT_GT(out.left, out.right);

  DTCurveSegment segment{{1, 2}, {3, 4}, {5, 6}, 7, 1};
  DTCurveSegment mapped{};
  p.MapSegmentPoints(segment, &mapped, DTPoint{0, 0});
  EXPECT_EQ(mapped.c1, (DTPoint{6, 0}));
  EXPECT_EQ(mapped.c2, (DTPoint{8, 2}));
  EXPECT_EQ(mapped.end, (DTPoint{10, 4}));
  EXPECT_EQ(mapped.last_index, 7);
}

TEST(PlacementPosition, TheMarkerIsACrossSizedByTheInverseScale) {
  RectPlacement p(DTRect{0, 0, 1, 1});
  p.inverse_scale = 2.0f;
  float x = 0, y = 0;
  p.GetMarkerUnit(&x, &y);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(y, 2.0f);
  DTRect r{1e38f, 1e38f, -1e38f, -1e38f};
  p.GetMarkerBounds(&r);
  EXPECT_EQ(r.left, -6.0f);
  EXPECT_EQ(r.top, -6.0f);
  EXPECT_EQ(r.right, 6.0f);
  EXPECT_EQ(r.bottom, 6.0f);
}

}  // namespace placement_position_test
