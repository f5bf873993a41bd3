// The rulers, the guides and their drag feedback as drawn into an edit
// area's window surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/picture_fixture.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/render/RulerTracking.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view_fixture.h"
#include "platform/toolbox/surface.h"

namespace ruler_drawing_test {

constexpr int16_t kSide = 200;
constexpr uint32_t kPaper = 0x00C0C0C0;

using FakeDrag = doctest::ScriptedDrag;

bool black(uint32_t p) {
  return (p & 0x00FFFFFF) == 0;
}
bool white(uint32_t p) {
  return (p & 0x00FFFFFF) == 0x00FFFFFF;
}

class RulerDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    begin_view_fixture(200);
    reset_rulers_for_tests();
    doc_ = make_view_fixture_canvas(kSide, kPaper, &area_, &surface_);
    doc_->resolution = 72;
    doc_->ruler_settings = new RulerSettings();
    doc_->guides = new GuideSettings();
    doc_->ruler_settings->shown = 1;
  }
  void TearDown() override {
    // The view fixture's canvas is no document, which would free these.
    free_guide_lists(doc_->guides);
    delete doc_->guides;
    delete doc_->ruler_settings;
    doc_->guides = nullptr;
    doc_->ruler_settings = nullptr;
    end_view_fixture(doc_);
    reset_rulers_for_tests();
  }
  // Zoom and where picture point (0, 0) shows in the view.
  void View(int32_t zoom, int32_t h, int32_t v) {
    doc_->view_scale = zoom;
    doc_->view_matrix[0] = doc_->view_matrix[3] = zoom;
    doc_->picture_centre = LongPoint{0, 0};
    doc_->view_origin = LongPoint{h << 16, v << 16};
    set_canvas_view_transform(doc_);
  }
  // Rows [top, bottom) of a column of the horizontal ruler are all black.
  bool ColumnBlack(int32_t x, int32_t top, int32_t bottom) const {
    for (int32_t y = top; y < bottom; ++y)
      if (!black(surface_.pixel(x, y))) return false;
    return true;
  }
  bool RowBlack(int32_t y, int32_t left, int32_t right) const {
    for (int32_t x = left; x < right; ++x)
      if (!black(surface_.pixel(x, y))) return false;
    return true;
  }
  int Inked(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    int n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) n += white(surface_.pixel(x, y)) ? 0 : 1;
    return n;
  }
  std::vector<uint32_t> Pixels() const {
    return std::vector<uint32_t>(surface_.pixels(), surface_.pixels() + kSide * kSide);
  }

  bw::platform::Surface surface_{kSide, kSide};
  EditArea area_;
  canvas* doc_ = nullptr;
};

// A tick of the horizontal ruler: its column and length from the inner edge
// (row 14); 15 is a major tick across the whole ruler.
struct TickCase {
  const char* name;
  int16_t unit;
  int32_t zoom;
  int32_t origin;  // view h of picture x 0
  std::vector<std::pair<int32_t, int32_t>> ticks;
  std::vector<int32_t> bare;    // columns with no tick at all
  std::vector<int32_t> labels;  // label starts (major + 2)
};

TEST_F(RulerDrawingTest, HorizontalRulerTicksFollowUnitZoomAndScroll) {
  const std::vector<TickCase> cases = {
      // 72 px per inch: majors every 72, sixteenths (4.5 px) drawn; the
      // interval from the origin before the ruler's start still shows its
      // half (36).
      {"inches",
       kUnitInches,
       0x10000,
       0,
       {{72, 15}, {144, 15}, {36, 7}, {108, 7}, {90, 5}, {99, 4}, {94, 2}},
       {73, 97},
       {74, 146}},
      // Pixels at 200 %: 50 pixels span 100 view pixels, ticks every 10.
      {"pixels at 200%",
       kUnitPixels,
       0x20000,
       0,
       {{100, 15}, {130, 4}, {190, 4}},
       {105, 55},
       {102}},
      // Scrolled 30 pixels: everything moves with the origin, and the ticks
      // left of it count backwards from it.
      {"inches scrolled",
       kUnitInches,
       0x10000,
       30,
       {{30, 15}, {102, 15}, {174, 15}, {66, 7}, {21, 4}},
       {72, 144},
       {32, 104}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    surface_ = bw::platform::Surface(kSide, kSide);
    doc_->ruler_settings->unit = c.unit;
    View(c.zoom, c.origin, 0);
    draw_ruler_origin(&area_);
    EXPECT_TRUE(RowBlack(14, 15, kSide)) << "inner edge";
    for (auto [x, length] : c.ticks) {
      const int32_t top = length == 15 ? 0 : 14 - length;
      EXPECT_TRUE(ColumnBlack(x, top, 15)) << "tick at " << x;
      if (length != 15) {
        EXPECT_TRUE(white(surface_.pixel(x, top - 1))) << "tick at " << x;
      }
    }
    for (int32_t x : c.bare) EXPECT_TRUE(white(surface_.pixel(x, 11))) << "no tick at " << x;
    for (int32_t x : c.labels) EXPECT_GT(Inked(x, 0, x + 8, 10), 0) << "label at " << x;
  }
}

TEST_F(RulerDrawingTest, VerticalRulerAndCornerBox) {
  View(0x10000, 0, 0);
  doc_->ruler_settings->unit = kUnitInches;
  draw_ruler_origin(&area_);
  // Inner edge in column 14, the major tick at 72 across, a quarter at 90
  // pointing 5 pixels out, the label's first digit under the major tick.
  for (int32_t y = 15; y < kSide; ++y) ASSERT_TRUE(black(surface_.pixel(14, y))) << y;
  EXPECT_TRUE(RowBlack(72, 0, 15));
  EXPECT_TRUE(RowBlack(90, 9, 15));
  EXPECT_TRUE(white(surface_.pixel(8, 90)));
  EXPECT_GT(Inked(2, 73, 10, 82), 0);
  // The corner box: white with its crosshair and the rulers' inner edges.
  EXPECT_TRUE(black(surface_.pixel(7, 7)));
  EXPECT_TRUE(black(surface_.pixel(7, 3)));
  EXPECT_TRUE(white(surface_.pixel(1, 1)));
  EXPECT_TRUE(black(surface_.pixel(14, 2)));
  EXPECT_TRUE(black(surface_.pixel(2, 14)));
  // Hidden rulers are not drawn over the picture.
  surface_ = bw::platform::Surface(kSide, kSide);
  doc_->ruler_settings->shown = 0;
  draw_ruler_origin(&area_);
  EXPECT_EQ(Inked(0, 0, kSide, kSide), 0);
}

TEST_F(RulerDrawingTest, GuidesAreDrawnInTheirColourOverThePictureOnly) {
  View(0x10000, 0, 0);
  doc_->guides->shown = 1;
  add_guide(doc_, 100 << 16, true)->colour = 0x00FF0000;
  add_guide(doc_, 60 << 16, false)->colour = 0x0000FF00;
  // The view drawing draws the picture, then the guides.
  draw_picture_view(&area_, nullptr, nullptr);
  EXPECT_EQ(surface_.pixel(100, 30), 0x00FF0000u);
  EXPECT_EQ(surface_.pixel(100, 199), 0x00FF0000u);
  EXPECT_EQ(surface_.pixel(150, 60), 0x0000FF00u);
  EXPECT_EQ(surface_.pixel(101, 30), kPaper);
  // Not over the rulers' strips.
  EXPECT_EQ(surface_.pixel(100, 5), kPaper);
  EXPECT_EQ(surface_.pixel(5, 60), kPaper);
  // The markers: triangles in the ruler pointing at the picture.
  draw_ruler_origin(&area_);
  EXPECT_EQ(surface_.pixel(96, 7), 0x00FF0000u);
  EXPECT_EQ(surface_.pixel(104, 7), 0x00FF0000u);
  EXPECT_EQ(surface_.pixel(100, 11), 0x00FF0000u);
  EXPECT_NE(surface_.pixel(95, 7), 0x00FF0000u);
  EXPECT_NE(surface_.pixel(99, 11), 0x00FF0000u);
  EXPECT_EQ(surface_.pixel(7, 60), 0x0000FF00u);
  EXPECT_EQ(surface_.pixel(11, 60), 0x0000FF00u);
  EXPECT_NE(surface_.pixel(12, 60), 0x0000FF00u);
  // Hidden guides draw nothing.
  surface_ = bw::platform::Surface(kSide, kSide);
  doc_->guides->shown = 0;
  draw_guides(&area_);
  EXPECT_EQ(Inked(0, 0, kSide, kSide), 0);
}

TEST_F(RulerDrawingTest, DragFeedbackDrawnTwiceLeavesTheWindowAsItWas) {
  View(0x10000, 0, 0);
  doc_->guides->shown = 1;
  Guide* g = add_guide(doc_, 100 << 16, true);
  g->colour = 0x000000FF;
  draw_picture_view(&area_, nullptr, nullptr);
  draw_ruler_origin(&area_);
  const std::vector<uint32_t> before = Pixels();
  xor_guide(doc_, g, true);
  EXPECT_EQ(surface_.pixel(100, 50), 0x00FFFF00u);             // the blue line inverted
  EXPECT_NE(surface_.pixel(100, 9), before[9 * kSide + 100]);  // and its marker
  xor_guide(doc_, g, true);
  EXPECT_EQ(Pixels(), before);
  xor_origin_crosshair(doc_, LongPoint{40 << 16, 50 << 16});
  EXPECT_EQ(surface_.pixel(40, 120), kPaper ^ 0x00FFFFFFu);
  EXPECT_EQ(surface_.pixel(150, 50), kPaper ^ 0x00FFFFFFu);
  EXPECT_EQ(surface_.pixel(40, 5), before[5 * kSide + 40]);  // not over the ruler
  xor_origin_crosshair(doc_, LongPoint{40 << 16, 50 << 16});
  EXPECT_EQ(Pixels(), before);
}

// A drag whose release comes at another place than the last move erases
// the feedback where it was drawn; a drag with no samples at all ends where
// it began. Either way only the new guide and its marker are left drawn.
TEST_F(RulerDrawingTest, GuideDragsLeaveOnlyTheNewGuide) {
  View(0x10000, 0, 0);
  draw_picture_view(&area_, nullptr, nullptr);
  draw_ruler_origin(&area_);
  const std::vector<uint32_t> before = Pixels();
  // Pixels changed from `then` outside the band of 4 pixels about `at`.
  const auto changed_outside = [&](const std::vector<uint32_t>& then, bool vertical, int32_t at) {
    int n = 0;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        if (std::abs((vertical ? x : y) - at) > 4 && surface_.pixel(x, y) != then[y * kSide + x])
          ++n;
    return n;
  };
  FakeDrag drag;
  drag.samples = {{{8, 60}, 10, true}, {{8, 80}, 12, false}};
  ASSERT_TRUE(ruler_mouse_down(doc_, doc_->view_bounds, QDPoint{8, 50}, 1, 0, &drag));
  ASSERT_EQ(guide_count(doc_), 1);
  EXPECT_EQ(guide_of(doc_->guides->vertical.next)->position, 80 << 16);
  EXPECT_EQ(changed_outside(before, true, 80), 0);
  EXPECT_TRUE(ColumnBlack(80, 15, kSide));  // the new black guide
  EXPECT_TRUE(ColumnBlack(80, 7, 12));      // and its marker

  draw_picture_view(&area_, nullptr, nullptr);
  draw_ruler_origin(&area_);
  const std::vector<uint32_t> again = Pixels();
  FakeDrag none;
  ASSERT_TRUE(ruler_mouse_down(doc_, doc_->view_bounds, QDPoint{40, 8}, 500, 0, &none));
  ASSERT_EQ(guide_count(doc_), 2);
  EXPECT_EQ(guide_of(doc_->guides->horizontal.next)->position, 40 << 16);
  EXPECT_EQ(changed_outside(again, false, 40), 0);
  EXPECT_TRUE(RowBlack(40, 15, kSide));
}

}  // namespace ruler_drawing_test
