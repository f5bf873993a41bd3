// Text layers and their attributes: creation, the setters' rules, the shape
// handed to the placement, position, bounds and duplication.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/services/CursorManager.h"
#include "app/text/FontMenu.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/menus.h"
#include "text_layer_fixture.h"

namespace text_attributes_test {
namespace {

// The cursor ids the cursor cache loaded.
std::vector<int32_t>& seen_cursors() {
  static std::vector<int32_t> ids;
  return ids;
}

using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

bool SameRect(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(TextLayerTest, NewLayerRoundsItsPointAndStartsEmpty) {
  text_cruiser* t = Keep(
      new_text_layer(LongPoint{int32_t(10.5 * 65536), int32_t(3.25 * 65536)}, doc_.get(), nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, kFloaterText);
  EXPECT_EQ(t->nesting_depth, 1);
  EXPECT_EQ(t->origin_h, 11);
  EXPECT_EQ(t->origin_v, 3);
  EXPECT_TRUE(SameRect(t->bounds, QDRect{3, 11, 3, 11}));
  EXPECT_EQ(t->name.UTF8String(), "Text");
  const TextAttributes* a = t->text_attributes;
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(text_layer_is_empty(a));
  EXPECT_EQ(a->alignment, 0);
  EXPECT_FLOAT_EQ(a->pointSize, 24.0f);
  EXPECT_FLOAT_EQ(a->pixelSize, 24.0f * text_layer_fixture::kResolution / 72.27f * 2.05f / 3.0f);
  TVXStringUTF8 font;
  a->GetFontName(&font);
  EXPECT_EQ(font.UTF8String(), "DejaVu Sans");
  // The text sits at the point the layer was made at.
  EXPECT_EQ(a->GetPosition(), (QDPoint{3, 11}));
}

// Making a layer's layout shows the busy cursor and gives the arrow back.
TEST_F(TextLayerTest, MakingTheLayoutShowsTheBusyCursor) {
  reset_cursor_cache_for_tests();
  GetCursorCache()->SetLoaders(CursorLoaders{[](int32_t id) {
                                               seen_cursors().push_back(id);
                                               return std::make_unique<PlainCursor>();
                                             },
                                             nullptr});
  seen_cursors().clear();
  ASSERT_NE(NewLayer(20, 30), nullptr);
  EXPECT_NE(std::find(seen_cursors().begin(), seen_cursors().end(), kWatchCursorId),
            seen_cursors().end());
  EXPECT_EQ(bw::platform::CurrentCursorId(), kArrowCursorId);
  reset_cursor_cache_for_tests();
}

TEST_F(TextLayerTest, SettersReportOnlyRealChanges) {
  TextAttributes* a = NewLayer(50, 60, "Hi")->text_attributes;
  ASSERT_TRUE(a->SetOpacity(0.5f));
  EXPECT_FALSE(a->SetOpacity(0.504f));
  EXPECT_FLOAT_EQ(a->opacity, 0.5f);
  EXPECT_TRUE(a->SetOpacity(0.506f));
  EXPECT_FLOAT_EQ(a->placement->TextOpacity(), 0.506f);
  EXPECT_FALSE(a->SetShadowBlur(0.004f));
  EXPECT_TRUE(a->SetShadowBlur(3.0f));

  EXPECT_TRUE(a->SetAlignment(7));
  EXPECT_EQ(a->alignment, 7);
  EXPECT_EQ(a->placement->Alignment(), kTextAlignRight);
  EXPECT_FALSE(a->SetAlignment(7));

  EXPECT_FALSE(a->SetText(Utf8("Hi")));
  EXPECT_FALSE(a->MovePosition(0, 0));
  EXPECT_FALSE(a->SetCompositeMethod(0));
  EXPECT_TRUE(a->SetCompositeMethod(5));
  EXPECT_EQ(a->placement->TextCompositeMethod(), 5);
}

TEST_F(TextLayerTest, ShadowStateSetsThePlacementsFlags) {
  TextAttributes* a = NewLayer(50, 60, "Hi")->text_attributes;
  struct Case {
    uint8_t state, on, only, with_text;
  };
  for (const Case c : {Case{1, 1, 1, 0}, Case{2, 1, 0, 1}, Case{0, 0, 0, 0}}) {
    a->SetShadowState(c.state);
    EXPECT_EQ(a->placement->ShadowOn(), c.on) << int(c.state);
    EXPECT_EQ(a->placement->ShadowWithText(), c.with_text) << int(c.state);
    // State 0 leaves the shadow-only flag as state 2 left it.
    if (c.state != 0) {
      EXPECT_EQ(a->placement->ShadowOnly(), c.only) << int(c.state);
    }
  }
}

TEST_F(TextLayerTest, DirectionalFlagChoosesWhichBlurThePlacementGets) {
  TextAttributes* a = NewLayer(50, 60, "Hi")->text_attributes;
  a->SetBlur(7.2f);
  EXPECT_FLOAT_EQ(a->placement->TextBlur(), 7.2f / kLayoutEm);
  EXPECT_FLOAT_EQ(a->placement->TextDirectionalBlur(), 0.0f);
  a->SetDirectionalBlur(true);
  EXPECT_FLOAT_EQ(a->placement->TextBlur(), 0.0f);
  EXPECT_FLOAT_EQ(a->placement->TextDirectionalBlur(), 7.2f / kLayoutEm);
}

TEST_F(TextLayerTest, AspectAndCurveStyleShapeThePlacement) {
  TextAttributes* a = NewLayer(50, 60, "Hi")->text_attributes;
  a->SetAspect(0.5f);
  const DTTransformParams& p = a->placement->TransformParams();
  EXPECT_DOUBLE_EQ(p.scaleX, 1.0);
  EXPECT_DOUBLE_EQ(p.scaleY, 1.0);
  EXPECT_NEAR(p.scale, a->pixelSize / 24.0, 1e-5);
  a->SetAspect(0.75f);
  EXPECT_DOUBLE_EQ(a->placement->TransformParams().scaleX, 1.0);
  EXPECT_NEAR(a->placement->TransformParams().scaleY, 1.0 / 3.0, 1e-6);
  a->SetAspect(0.25f);
  EXPECT_NEAR(a->placement->TransformParams().scaleX, 1.0 / 3.0, 1e-6);

  a->SetAngle(0.5f);
  EXPECT_NEAR(a->placement->TransformParams().angle, 0.5, 1e-7);
  ASSERT_TRUE(a->SetCurveStyle(2));
  EXPECT_DOUBLE_EQ(a->placement->TransformParams().angle, 0.0);
  const DTPoint direction = a->baseline.Direction();
  a->SetAngle(1.0f);
  EXPECT_FLOAT_EQ(a->angle, 1.0f);
  EXPECT_EQ(a->baseline.Direction(), direction);  // the rigid style leaves the layout alone
  // Skew style: the baseline's direction follows the angle, in degrees.
  a->SetCurveStyle(1);
  a->SetAngle(float(std::numbers::pi / 2));
  EXPECT_NEAR(a->baseline.Direction().x, std::sin(6.283 / 4), 1e-3);
}

TEST_F(TextLayerTest, BoundsFollowTheLayoutAndMovesRoundToPixels) {
  text_cruiser* t = NewLayer(100, 120, "Hi");
  TextAttributes* a = t->text_attributes;
  EXPECT_FALSE(text_layer_is_empty(a));
  EXPECT_EQ(a->GetGlyphCount(), 2u);
  const IntRect edit = dt_rect_round_out(a->placement->GetEditBounds());
  EXPECT_TRUE(SameRect(t->bounds, QDRect{int16_t(edit.top - 1), int16_t(edit.left - 1),
                                         int16_t(edit.bottom + 1), int16_t(edit.right + 1)}));
  EXPECT_EQ(t->origin_h, t->bounds.left);
  EXPECT_EQ(t->origin_v, t->bounds.top);

  const QDPoint before = a->GetPosition();
  const QDRect old_bounds = t->bounds;
  move_text_layer(t, LongPoint{0x8000, -0x8000});
  EXPECT_EQ(a->GetPosition(), (QDPoint{before.v, int16_t(before.h + 1)}));
  EXPECT_EQ(t->bounds.left, old_bounds.left + 1);
  EXPECT_EQ(t->bounds.top, old_bounds.top);
}

TEST_F(TextLayerTest, TextChangesRelayoutAndRename) {
  text_cruiser* t = NewLayer(100, 120, "one");
  TextAttributes* a = t->text_attributes;
  ASSERT_TRUE(a->SetText(Utf8("one\rtwo")));
  EXPECT_EQ(a->GetGlyphCount(), 7u);
  EXPECT_EQ(a->laidOutText.UTF8String(), "one\rtwo");
  EXPECT_TRUE(a->placement->Glyph(3)->IsLineBreak());
  update_text_layer_name(t);
  EXPECT_EQ(t->name.UTF8String(), "one two");
  a->SetText(Utf8("A text of forty characters, give or tak"));
  update_text_layer_name(t);
  EXPECT_EQ(t->name.Length(), 27u);
  ASSERT_TRUE(a->SetText(Utf8("")));
  EXPECT_TRUE(text_layer_is_empty(a));
}

TEST_F(TextLayerTest, DuplicateKeepsTextLongerThanTheRecordHolds) {
  std::string long_text;
  for (int i = 0; i < 1500; ++i) long_text += char('a' + i % 26);
  text_cruiser* t = NewLayer(40, 50, long_text.c_str());
  TextAttributes* a = t->text_attributes;
  a->SetShadowState(2);
  a->SetShadowColor(0x00123456);
  a->SetTracking(2.0f);
  a->SetOrigin(DTPoint{40.25f, 50.5f});
  text_cruiser* copy = Keep(duplicate_text_layer(t));
  ASSERT_NE(copy, nullptr);
  const TextAttributes* c = copy->text_attributes;
  EXPECT_EQ(c->laidOutText.UTF8String(), long_text);
  EXPECT_EQ(c->GetGlyphCount(), 1500u);
  EXPECT_EQ(c->shadowState, 2);
  EXPECT_EQ(c->shadowColor, 0x00123456u);
  EXPECT_FLOAT_EQ(c->tracking, 2.0f);
  EXPECT_EQ(c->GetOrigin(), (DTPoint{40.25f, 50.5f}));
  EXPECT_EQ(copy->name, t->name);
  EXPECT_EQ(c->layer, copy);
  EXPECT_EQ(duplicate_text_layer(nullptr), nullptr);
}

TEST_F(TextLayerTest, NewLayersTakeTheFontMenusEntry) {
  Quarn::Brushwerk::Text::build_font_menu();
  const std::string chosen = Quarn::Brushwerk::Text::font_menu_entry_name();
  ASSERT_FALSE(chosen.empty());
  TVXStringUTF8 font;
  NewLayer(10, 10)->text_attributes->GetFontName(&font);
  EXPECT_EQ(font.ToStdString(), chosen);
  bw::platform::reset_menu_manager_for_tests();
}

TEST_F(TextLayerTest, UnknownFontNameFallsBackToTheFirstFont) {
  TextAttributes* a = NewLayer(40, 50, "x")->text_attributes;
  EXPECT_EQ(a->SetFontByName(Utf8("No Such Font Anywhere")), 0);
  EXPECT_EQ(a->font, static_cast<CFont*>(text_font_cache()->fonts.next));
  EXPECT_EQ(a->SetFontByName(Utf8("DejaVu Sans")), 1);
  EXPECT_EQ(a->SetFont(nullptr), -1);
  EXPECT_EQ(a->SetFont(a->font), 0);
}

}  // namespace
}  // namespace text_attributes_test
