// The perspective grid tool (id 25): drags the grid's two control points and
// their lines. Point A is the vanishing point on the horizon (vanishing_h,
// horizon); point B is where the ground line meets the wall (wall_h,
// ground) of the grid settings (app/document/view/ViewOverlays.h). Our grid
// record always uses both points, since the floor grid needs the ground
// line.
//
// Clicks are converted to picture pixels before they are compared with the
// points, which are stored in picture pixels, so the handles are hit at any
// zoom. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/Tool.h"

namespace Quarn::Brushwerk::Tools {

enum PerspectiveGridHit : int16_t {
  kGridHitPointB = 1,
  kGridHitPointA = 2,
  kGridHitLineBVertical = 3,    // moves B's horizontal position
  kGridHitLineBHorizontal = 4,  // moves B's vertical position
  kGridHitLineAVertical = 5,    // moves A's horizontal position
  kGridHitNothing = 6,
};
inline constexpr int32_t kGridHitTolerance = 10;

// The hit of a picture point; kGridHitNothing unless the grid is shown as a
// perspective grid.
int16_t hit_test_perspective_grid(int32_t h, int32_t v);
// The cursor of a hit: 216 the points, 119 / 118 the lines, 160 nothing.
int16_t perspective_grid_cursor(int16_t hit);
// Moves what the hit holds to the picture point; false for kGridHitNothing.
bool move_perspective_grid(int16_t hit, int32_t h, int32_t v);

}  // namespace Quarn::Brushwerk::Tools

class CPerspectiveGridTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};
