#include <gtest/gtest.h>

#include <utility>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/ViewOverlays.h"

namespace {

TEST(GridSnapping, NearestLineTiesTowardZeroOnTheConstrainedAxes) {
  int32_t x = 7 * 65536, y = 0;
  // Not shown: nothing moves.
  snap_point_to_grid(&x, &y);
  EXPECT_EQ(x, 7 * 65536);
  grid_settings().shown = 1;
  struct Case {
    int32_t v;
    int32_t snapped;
  };
  // Spacing 12: 5 -> 0, 7 -> 12, 6 (a tie) -> 0, -6 -> 0, and -7 -> -12
  // rounded by adding one half and truncating (one unit above -12.0).
  for (const Case& k :
       {Case{5, 0}, Case{7, 12 * 65536}, Case{6, 0}, Case{-6, 0}, Case{-7, -12 * 65536 + 1}}) {
    x = k.v * 65536;
    y = k.v * 65536;
    snap_point_to_grid(&x, &y);
    EXPECT_EQ(x, k.snapped) << k.v;
    EXPECT_EQ(y, k.snapped) << k.v;
  }
  // Fractions: a tie (1.5 spacings) goes toward zero, just past it away.
  for (const auto& [v, snapped] :
       {std::pair{14.75, 12}, std::pair{18.0, 12}, std::pair{18.01, 24}, std::pair{-18.01, -24}}) {
    x = int32_t(v * 65536);
    y = 0;
    snap_point_to_grid(&x, &y);
    EXPECT_NEAR(x, snapped * 65536, 1) << v;
  }
  // Vertical lines only: y stays; the origin moves the lines.
  grid_settings().type = kGridVertical;
  grid_settings().origin_h = 2.5f;
  x = 10 * 65536;
  y = 10 * 65536;
  snap_point_to_grid(&x, &y);
  EXPECT_EQ(x, int32_t(14.5 * 65536));
  EXPECT_EQ(y, 10 * 65536);
  set_snap_to_grid(false);
  x = 1;
  snap_point_to_grid(&x, &y);
  EXPECT_EQ(x, 1);
}

// A point tracked in a view lands on the grid while the grid is shown and
// snapping is on, and the view point follows it.
TEST(GridSnapping, TrackedViewPointsSnapToTheGrid) {
  canvas c;
  c.view_scale = 2 * 65536;
  c.view_matrix[0] = c.view_matrix[3] = 65536;
  set_canvas_view_transform(&c);
  const QDPoint view{17, 29};
  const LongPoint raw = canvas_view_to_picture_fixed(&c, view);
  LongPoint p{};
  QDPoint shown{};
  canvas_track_point(&c, view, &p, &shown);
  EXPECT_EQ(p.x, raw.x);  // no grid shown
  EXPECT_EQ(p.y, raw.y);
  grid_settings().shown = 1;
  LongPoint expected = raw;
  snap_point_to_grid(&expected.x, &expected.y);
  ASSERT_NE(expected.x, raw.x);
  canvas_track_point(&c, view, &p, &shown);
  EXPECT_EQ(p.x, expected.x);
  EXPECT_EQ(p.y, expected.y);
  EXPECT_EQ(shown.h, canvas_picture_fixed_to_view(&c, expected).h);
  EXPECT_EQ(shown.v, canvas_picture_fixed_to_view(&c, expected).v);
  grid_settings() = GridSettings{};
}

}  // namespace
