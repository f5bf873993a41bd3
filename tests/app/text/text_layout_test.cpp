#include <gtest/gtest.h>

#include <algorithm>

#include "text_placement_fixture.h"

namespace text_layout_test {

using text_placement_fixture::PlacementTest;
using text_placement_fixture::shown_alerts;

float Right(const CPlacedGlyph* g) {
  return g->GetPosition().x + g->GetAdvance();
}

TEST_F(PlacementTest, TrackingAndKerningStepInSixteenSixteen) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(SetText("ll"));
  ASSERT_TRUE(placement_->SetTracking(0.1f));
  // T = trunc(0.1 x 65536 + 0.5) = 6554; 6554 x 36 / 65536, not 3.6.
  const float step = G(1)->GetPosition().x - Right(G(0));
  EXPECT_FLOAT_EQ(step, 235944.0f / 65536.0f);
  EXPECT_NE(step, 3.6f);
  // The caret after the text takes the plain tracking x 36.
  EXPECT_FLOAT_EQ(placement_->CaretPoint().x, Right(G(1)) + 0.1f * 36.0f);

  // DejaVu kerns "AV" closer.
  ASSERT_TRUE(placement_->SetTracking(0.0f));
  ASSERT_TRUE(SetText("AV"));
  const int32_t k = glyph_pair_kerning(record_, 'A', 'V');
  ASSERT_LT(k, 0);
  EXPECT_FLOAT_EQ(G(1)->GetPosition().x - Right(G(0)), float(int64_t(k) * 36) / 65536.0f);
}

TEST_F(PlacementTest, LinesAreALeadingApartAndBeginWithoutKerning) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(placement_->SetLeading(1.5f));
  ASSERT_TRUE(SetText("A\rV"));
  EXPECT_FLOAT_EQ(G(2)->GetPosition().y - G(0)->GetPosition().y, 54.0f);
  EXPECT_FLOAT_EQ(G(2)->GetPosition().x, 0.0f);
}

TEST_F(PlacementTest, AlignmentPutsEachLineOnTheOriginAndMovesItsBreak) {
  struct Case {
    uint8_t alignment;
    float (*anchor)(const CPlacedGlyph* first, const CPlacedGlyph* last);
  };
  const Case cases[] = {
      {0, [](const CPlacedGlyph* f, const CPlacedGlyph*) { return f->GetPosition().x; }},
      {1, [](const CPlacedGlyph* f,
             const CPlacedGlyph* l) { return 0.5f * (f->GetPosition().x + Right(l)); }},
      {2, [](const CPlacedGlyph*, const CPlacedGlyph* l) { return Right(l); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(placement_->SetAlignment(c.alignment));
    ASSERT_TRUE(SetText("ab\rc"));
    EXPECT_NEAR(c.anchor(G(0), G(1)), 0.0f, 1e-4f) << int(c.alignment);
    EXPECT_NEAR(c.anchor(G(3), G(3)), 0.0f, 1e-4f) << int(c.alignment);
    // The break stays where the pen left line 1, moved with it.
    EXPECT_NEAR(G(2)->GetPosition().x, Right(G(1)), 1e-4f) << int(c.alignment);
    // Outlines moved with their positions: the bounds sit around them.
    EXPECT_GE(G(0)->GetBounds().right, G(0)->GetPosition().x);
    EXPECT_LE(G(0)->GetBounds().left, Right(G(0)));
  }
}

TEST_F(PlacementTest, ACaretAfterAFinalBreakStartsTheNextLine) {
  ASSERT_TRUE(SetText("ab\r"));
  EXPECT_FLOAT_EQ(placement_->CaretPoint().x, 0.0f);
  EXPECT_FLOAT_EQ(placement_->CaretPoint().y, 36.0f);
  // Inside the text the caret goes before the glyph at the selection.
  placement_->SetCaret(1);
  EXPECT_FLOAT_EQ(placement_->CaretPoint().x, G(1)->GetPosition().x);
}

TEST_F(PlacementTest, FlushLinesChangeNothing) {
  ASSERT_TRUE(placement_->SetAlignment(2));
  ASSERT_TRUE(SetText("ab\rcde"));
  DTRect changed;
  ASSERT_TRUE(placement_->AlignLines(&changed));
  EXPECT_TRUE(float_rect_is_empty(changed));
  // A new alignment moves them, and the origin handle is redrawn.
  owner_.invalidated.clear();
  ASSERT_TRUE(placement_->SetAlignment(0));
  EXPECT_FLOAT_EQ(G(0)->GetPosition().x, 0.0f);
  EXPECT_EQ(owner_.invalidated.size(), 2u);
}

TEST_F(PlacementTest, ACharacterWithoutOutlineIsAlertedOncePerFontChange) {
  TVXFontHolder faceless = MakeFont(face_, false);
  CFont* none = font_cache_find_by_font(cache_.get(), faceless.get());
  ASSERT_NE(none, nullptr);
  ASSERT_TRUE(placement_->SetFont(none));
  ASSERT_TRUE(SetText("abc"));
  ASSERT_TRUE(placement_->Layout());
  EXPECT_EQ(std::count(shown_alerts().begin(), shown_alerts().end(), 164), 1);
  // Glyphs without outline take no advance.
  EXPECT_FLOAT_EQ(G(2)->GetPosition().x, G(0)->GetPosition().x);
  ASSERT_TRUE(placement_->SetFont(none));
  EXPECT_EQ(std::count(shown_alerts().begin(), shown_alerts().end(), 164), 2);
}

TEST_F(PlacementTest, AnEmptyTextHasItsCaretAtTheOrigin) {
  EXPECT_TRUE(placement_->IsEmpty());
  ASSERT_TRUE(placement_->Layout());
  EXPECT_TRUE(float_rect_is_empty(placement_->Bounds()));
  EXPECT_FLOAT_EQ(placement_->CaretPoint().x, 0.0f);
  uint32_t s = 9, e = 9;
  placement_->GetSelection(&s, &e);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(e, 0u);
}

}  // namespace text_layout_test
