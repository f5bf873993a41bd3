#include "app/text/PlacedGlyph.h"

#include <gtest/gtest.h>

#include <vector>

#include "rip/DTShapeProcs.h"
#include "rip/rip_wiring.h"
#include "text_placement_fixture.h"

namespace placed_glyph_test {

using text_placement_fixture::PlacementTest;

// --- The collector, without a font ------------------------------------------------------

struct Collected {
  DTArray<DTShape*> list;
  OutlineCollector c;
  Collected() { c.contours = &list; }
  ~Collected() {
    outline_collector_finish(&c);
    for (DTShape* s : list) delete s;
    reset_rip_for_tests();
  }
  void Square(float x0, float y0, float x1, float y1) {
    const TVXGlyphCallbacks& cb = outline_collector_callbacks();
    cb.moveTo({x0, y0}, 1, &c);
    cb.lineTo({x1, y0}, &c);
    cb.lineTo({x1, y1}, &c);
    cb.lineTo({x0, y1}, &c);
    cb.close(&c);
  }
};

TEST(OutlineCollectorTest, QuadraticIsRaisedWithTheStoredThirds) {
  Collected k;
  const TVXGlyphCallbacks& cb = outline_collector_callbacks();
  ASSERT_EQ(cb.moveTo({0, 0}, 1, &k.c), 0);
  ASSERT_EQ(cb.quadTo({3, 3}, {6, 0}, &k.c), 0);
  const DTShapePoint& p = k.c.current->points[0];
  EXPECT_EQ(dt_point_kind(p), 1u);
  EXPECT_FLOAT_EQ(p.c1.x, 2.0f);
  EXPECT_FLOAT_EQ(p.c1.y, 2.0f);
  EXPECT_FLOAT_EQ(p.c2.x, 4.0f);
  EXPECT_FLOAT_EQ(p.c2.y, 2.0f);
}

TEST(OutlineCollectorTest, ClosingDropsARepeatedFirstPointOrAddsAStraightSide) {
  struct Case {
    bool repeat_first;
    int16_t points;
  };
  for (const Case& t : {Case{true, 3}, Case{false, 3}}) {
    Collected k;
    const TVXGlyphCallbacks& cb = outline_collector_callbacks();
    cb.moveTo({0, 0}, 1, &k.c);
    cb.lineTo({10, 0}, &k.c);
    cb.lineTo({10, 10}, &k.c);
    if (t.repeat_first) cb.lineTo({0, 0}, &k.c);
    ASSERT_EQ(cb.close(&k.c), 0);
    ASSERT_EQ(k.list.count(), 1u);
    const DTShape* s = k.list[0];
    EXPECT_EQ(s->point_count, t.points) << t.repeat_first;
    EXPECT_EQ(s->closed, 1);
    EXPECT_EQ(s->flags & kDTShapeOpen, 0u);
    // The last segment ends on the first point, through the extra record.
    const DTShapePoint& last = s->points[s->point_count - 1];
    EXPECT_EQ(dt_point_kind(last), 1u);
    EXPECT_TRUE(s->points[s->point_count].anchor == s->points[0].anchor);
    if (!t.repeat_first) {
      EXPECT_TRUE(last.c2 == s->points[0].anchor);
    }
  }
}

TEST(OutlineCollectorTest, HolesNestWhicheverContourComesFirst) {
  for (bool inner_first : {false, true}) {
    Collected k;
    if (inner_first) k.Square(3, 3, 7, 7);
    k.Square(0, 0, 10, 10);
    if (!inner_first) k.Square(3, 3, 7, 7);
    ASSERT_EQ(k.list.count(), 1u) << inner_first;
    const DTShape* outer = k.list[0];
    EXPECT_FLOAT_EQ(outer->bounds.right, 10.0f);
    ASSERT_EQ(outer->children.count(), 1u);
    EXPECT_FLOAT_EQ(outer->children[0]->bounds.right, 7.0f);
    // Outer and hole run opposite ways, and say so.
    EXPECT_EQ(shape_orientation(k.list[0]), 0);
    EXPECT_EQ(shape_orientation(outer->children[0]), 1);
    EXPECT_EQ(outer->children[0]->orientation, 1);
  }
  // Side by side, nothing nests.
  Collected k;
  k.Square(0, 0, 2, 2);
  k.Square(5, 0, 7, 2);
  EXPECT_EQ(k.list.count(), 2u);
}

// Point counts are 16-bit: a contour too long for them is given up and
// reported, not wrapped into a short one.
TEST(OutlineCollectorTest, AContourBeyondSixteenBitCountsFails) {
  Collected k;
  const TVXGlyphCallbacks& cb = outline_collector_callbacks();
  cb.moveTo({0, 0}, 1, &k.c);
  for (int i = 1; i < 33000; ++i) cb.lineTo({float(i), float(i % 2)}, &k.c);
  EXPECT_EQ(k.c.out_of_memory, 1);
  EXPECT_EQ(cb.close(&k.c), kOutlineStatusFailed);
  EXPECT_EQ(k.list.count(), 0u);
}

// --- Real glyphs ----------------------------------------------------------------------------

TEST_F(PlacementTest, LettersGiveTheirContourTreesAtThirtySixUnitsAnEm) {
  ASSERT_TRUE(SetText("oi\r"));
  const CPlacedGlyph* o = G(0);
  ASSERT_EQ(o->Contours().count(), 1u);
  EXPECT_EQ(o->Contours()[0]->children.count(), 1u);
  EXPECT_EQ(G(1)->Contours().count(), 2u);
  // DejaVu's 'o' is 1253/2048 em wide and rises about half an em.
  EXPECT_NEAR(o->GetAdvance(), 36.0f * 1253.0f / 2048.0f, 0.01f);
  const DTRect b = G(0)->GetBounds();
  EXPECT_LT(b.top, -15.0f);
  EXPECT_GT(b.bottom, -1.0f);
  // A line break has no outline and no bounds.
  EXPECT_EQ(G(2)->Contours().count(), 0u);
  EXPECT_TRUE(float_rect_is_empty(G(2)->GetBounds()));
}

TEST_F(PlacementTest, GlyphBoundsFollowThePlacementAndGoStaleOnMoves) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(SetText("l"));
  const DTRect before = G(0)->GetBounds();
  DTTransformParams p = placement_->TransformParams();
  p.scale = 2.0;
  placement_->SetTransformParams(p);
  EXPECT_FLOAT_EQ(G(0)->GetBounds().right, before.right);  // cached
  placement_->ResetGlyphBounds();
  EXPECT_NEAR(G(0)->GetBounds().right, 2.0f * before.right, 1e-3f);
  ASSERT_TRUE(G(0)->Translate(DTPoint{5.0f, 0.0f}));
  EXPECT_NEAR(G(0)->GetBounds().right, 2.0f * (before.right + 5.0f), 1e-3f);
}

}  // namespace placed_glyph_test
