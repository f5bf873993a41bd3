#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "rip/PixelView.h"
#include "text_placement_fixture.h"

namespace text_edit_display_test {

using text_placement_fixture::PlacementTest;

constexpr uint32_t kWhite = 0x00FFFFFF;

struct Canvas {
  RasterBitmap view;
  int32_t w;
  int32_t h;
  Canvas(int32_t width, int32_t height) : w(width), h(height) {
    pixel_view_alloc<uint32_t>(&view, IntRect{0, 0, w, h});
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) At(x, y) = kWhite;
  }
  ~Canvas() { pixel_view_free(&view); }
  uint32_t& At(int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(view.pixels) +
                                       ptrdiff_t(y) * view.row_bytes)[x];
  }
  int32_t Changed() {
    int32_t n = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) n += (At(x, y) & 0xFFFFFF) != kWhite ? 1 : 0;
    return n;
  }
  IntRect Clip() const { return IntRect{0, 0, w, h}; }
};

DTMatrix Scale(float s) {
  return DTMatrix{s, 0, 0, s, 0, 0};
}

// An empty text is one screen unit wide and one line high at its origin,
// grown by three units, at any zoom.
TEST_F(PlacementTest, AnEmptyTextCanBeClickedJustRightOfItsOrigin) {
  struct Case {
    float zoom;
    float dx;
    bool hit;
  };
  const Case cases[] = {
      {1.0f, 0.5f, true},   {1.0f, 3.9f, true}, {1.0f, 4.2f, false},
      {1.0f, -3.5f, false}, {2.0f, 1.9f, true}, {2.0f, 2.2f, false},
  };
  placement_->SetOrigin(DTPoint{100.0f, 100.0f});
  for (const Case& c : cases) {
    owner_.has_display = c.zoom != 1.0f;
    owner_.display = Scale(c.zoom);
    EXPECT_EQ(placement_->ContainsPoint(DTPoint{100.0f + c.dx, 100.0f}), c.hit)
        << c.zoom << " " << c.dx;
  }
  // With the rigid style too: an empty text has no cells, its box answers.
  owner_.has_display = false;
  owner_.style = 2;
  EXPECT_TRUE(placement_->ContainsPoint(DTPoint{100.5f, 100.0f}));
  owner_.style = 0;
  // Above the line box plus its margin misses.
  EXPECT_FALSE(placement_->ContainsPoint(DTPoint{100.5f, 100.0f - 27.0f - 3.5f}));
}

// Style 2 hits only the glyphs' own cells: a click inside the layout box
// but beside every cell misses, where style 0 takes the whole box.
TEST_F(PlacementTest, RigidTextIsHitOnlyOnItsCells) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(SetText("abc\rd"));
  const DTPoint under_c{G(2)->GetCentre().x, G(4)->GetPosition().y - 10.0f};
  const DTPoint on_b{G(1)->GetCentre().x, G(1)->GetPosition().y - 10.0f};
  struct Case {
    uint8_t style;
    DTPoint p;
    bool hit;
  };
  const Case cases[] = {
      {0, under_c, true},
      {2, under_c, false},
      {2, on_b, true},
      {0, on_b, true},
  };
  for (const Case& c : cases) {
    owner_.style = c.style;
    EXPECT_EQ(placement_->ContainsPoint(c.p), c.hit) << int(c.style) << " " << c.p.x;
  }
}

TEST_F(PlacementTest, BentTextIsHitWhereItsBoxLies) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  curve_.SetMode(kCurveModeBend);
  owner_.style = 3;
  ASSERT_TRUE(SetText("abc"));
  // The middle of the text, bent up along the default curve's arch.
  const DTPoint mid =
      placement_->MapPoint(G(1)->GetCentre() - DTPoint{0.0f, 10.0f}, placement_->Origin());
  EXPECT_TRUE(placement_->ContainsPoint(mid));
  // Where the same layout point would lie unbent.
  EXPECT_FALSE(placement_->ContainsPoint(DTPoint{mid.x, mid.y + 60.0f}));
}

TEST_F(PlacementTest, ASelectionOfLineBreaksDrawsNothing) {
  placement_->SetOrigin(DTPoint{10.0f, 40.0f});
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(SetText("a\r\rb"));
  struct Case {
    uint32_t from;
    uint32_t to;
    bool draws;
  };
  for (const Case& c : {Case{1, 3, false}, Case{0, 1, true}, Case{3, 4, true}}) {
    Canvas canvas(80, 140);
    placement_->SetSelection(c.from, c.to);
    ASSERT_TRUE(placement_->DrawSelection(canvas.view, canvas.Clip(), Scale(1.0f)));
    EXPECT_EQ(canvas.Changed() > 0, c.draws) << c.from << "-" << c.to;
  }
  EXPECT_TRUE(float_rect_is_empty(placement_->GetRangeBounds(1, 3)));
  EXPECT_TRUE(float_rect_is_empty(placement_->GetRangeBounds(2, 2)));
  const DTRect a = placement_->GetRangeBounds(0, 1);
  EXPECT_FLOAT_EQ(a.left, 10.0f);
  EXPECT_FLOAT_EQ(a.top, 40.0f - 27.0f);
  EXPECT_FLOAT_EQ(a.bottom, 40.0f + 9.0f);
}

TEST_F(PlacementTest, TheCaretHidesInItsBlinkPhaseButKeepsItsBounds) {
  placement_->SetOrigin(DTPoint{20.0f, 40.0f});
  ASSERT_TRUE(SetText("ab"));
  for (uint8_t shown : {uint8_t{1}, uint8_t{0}}) {
    Canvas canvas(80, 60);
    placement_->SetCaretShown(shown);
    ASSERT_TRUE(placement_->DrawSelection(canvas.view, canvas.Clip(), Scale(1.0f)));
    EXPECT_EQ(canvas.Changed() > 0, shown == 1);
  }
  const DTRect r = placement_->GetCaretBounds();
  EXPECT_FLOAT_EQ(r.top, 40.0f - 27.0f);
  EXPECT_FLOAT_EQ(r.bottom, 40.0f + 9.0f);
  // In a view at 200 % the bounds take half a picture pixel each side.
  owner_.has_display = true;
  owner_.display = Scale(2.0f);
  EXPECT_FLOAT_EQ(placement_->GetCaretBounds().top, 40.0f - 27.0f - 0.5f);
}

TEST_F(PlacementTest, TheOriginCrossKeepsItsScreenSize) {
  placement_->SetOrigin(DTPoint{20.0f, 20.0f});
  int32_t first = -1;
  for (float zoom : {1.0f, 2.0f, 3.0f}) {
    Canvas canvas(120, 120);
    ASSERT_TRUE(placement_->DrawOriginMarker(canvas.view, canvas.Clip(), Scale(zoom)));
    if (first < 0) first = canvas.Changed();
    EXPECT_GT(canvas.Changed(), 8);
    EXPECT_NEAR(canvas.Changed(), first, 4) << zoom;
  }
  // Its bounds scale with the leading: 0.15 x 36 units each way.
  const DTRect r = placement_->GetOriginMarkerBounds();
  EXPECT_FLOAT_EQ(r.right - r.left, 2.0f * 0.15f * 36.0f);

  // Edited in a view at any zoom, what it draws lies inside its bounds.
  for (float zoom : {0.5f, 1.0f, 2.0f}) {
    owner_.has_display = true;
    owner_.display = Scale(zoom);
    Canvas canvas(120, 120);
    ASSERT_TRUE(placement_->DrawOriginMarker(canvas.view, canvas.Clip(), owner_.display));
    DTRect bounds = placement_->GetOriginMarkerBounds();
    dt_matrix_apply_rect(owner_.display, &bounds);
    const IntRect b = dt_rect_round_out(bounds);
    int32_t outside = 0;
    for (int32_t y = 0; y < canvas.h; ++y)
      for (int32_t x = 0; x < canvas.w; ++x)
        if ((canvas.At(x, y) & 0xFFFFFF) != kWhite &&
            (x < b.left || x >= b.right || y < b.top || y >= b.bottom))
          ++outside;
    EXPECT_EQ(outside, 0) << zoom;
  }
}

TEST_F(PlacementTest, TheFrameOutlinesTheLayoutBox) {
  placement_->SetOrigin(DTPoint{40.0f, 50.0f});
  ASSERT_TRUE(SetText("ab"));
  Canvas canvas(100, 100);
  ASSERT_TRUE(placement_->DrawTextFrame(canvas.view, canvas.Clip(), Scale(1.0f)));
  const DTRect box = placement_->GetFrameBounds(nullptr);
  // A strip one screen pixel wide just inside the box's left edge, in the
  // frame colour: its two partly covered pixels add up to one full one.
  const auto left = int32_t(std::floor(box.left));
  const int32_t mid_y = 40;
  auto red_taken = [&](int32_t x) { return 255 - int32_t((canvas.At(x, mid_y) >> 16) & 0xFF); };
  EXPECT_NEAR(red_taken(left) + red_taken(left + 1), 255 - 0x80, 3);
  EXPECT_EQ(canvas.At(left, mid_y) & 0xFF, 0xFFu);
  EXPECT_EQ(canvas.At(left + 3, mid_y) & 0xFFFFFF, kWhite);
  EXPECT_EQ(canvas.At(left - 1, mid_y) & 0xFFFFFF, kWhite);
}

// What the frame draws stays inside its bounds in every style, so
// invalidating the bounds clears it.
TEST_F(PlacementTest, TheFrameDrawsWithinItsBounds) {
  curve_.Translate(DTPoint{30.0f, 120.0f});
  placement_->SetOrigin(DTPoint{0.0f, 0.0f});
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(SetText("abc"));
  const uint8_t modes[] = {kCurveModeNone, kCurveModeRigid, kCurveModeBend, kCurveModeSkew};
  for (uint8_t style : modes) {
    curve_.SetMode(style);
    owner_.style = style;
    placement_->ResetGlyphBounds();
    Canvas canvas(260, 200);
    ASSERT_TRUE(placement_->DrawTextFrame(canvas.view, canvas.Clip(), Scale(1.0f)));
    const IntRect b = dt_rect_round_out(placement_->GetFrameBounds(nullptr));
    int32_t outside = 0;
    for (int32_t y = 0; y < canvas.h; ++y)
      for (int32_t x = 0; x < canvas.w; ++x)
        if ((canvas.At(x, y) & 0xFFFFFF) != kWhite &&
            (x < b.left || x >= b.right || y < b.top || y >= b.bottom))
          ++outside;
    EXPECT_GT(canvas.Changed(), 20) << int(style);
    EXPECT_EQ(outside, 0) << int(style);
  }
}

}  // namespace text_edit_display_test
