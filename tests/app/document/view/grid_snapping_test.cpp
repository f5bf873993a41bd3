#include <gtest/gtest.h>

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

}  // namespace
