#include "app/tools/VanishingGridTool.h"

#include <cstdlib>

#include "app/document/model/DocumentCursor.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/ToolHostSeams.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr int16_t kGridPointCursor = 216;
constexpr int16_t kGridNothingCursor = 160;

bool GridNear(int32_t a, int32_t b) {
  return std::abs(a - b) <= kGridHitTolerance;
}

}  // namespace

int16_t hit_test_perspective_grid(int32_t h, int32_t v) {
  const GridSettings& g = grid_settings();
  if (!g.shown || !g.perspective) return kGridHitNothing;
  const PerspectiveGridSettings& p = perspective_grid_settings();
  const int32_t ah = p.vanishing_h, av = p.horizon, bh = p.wall_h, bv = p.ground;
  if (GridNear(h, bh) && GridNear(v, bv)) return kGridHitPointB;
  if (GridNear(h, ah) && GridNear(v, av)) return kGridHitPointA;
  if (GridNear(h, bh)) return kGridHitLineBVertical;
  if (GridNear(v, bv)) return kGridHitLineBHorizontal;
  if (GridNear(h, ah)) return kGridHitLineAVertical;
  return kGridHitNothing;
}

int16_t perspective_grid_cursor(int16_t hit) {
  switch (hit) {
    case kGridHitPointA:
    case kGridHitPointB:
      return kGridPointCursor;
    case kGridHitLineBVertical:
    case kGridHitLineAVertical:
      return kCursorResizeVertical;
    case kGridHitLineBHorizontal:
      return kCursorResizeHorizontal;
    default:
      return kGridNothingCursor;
  }
}

bool move_perspective_grid(int16_t hit, int32_t h, int32_t v) {
  PerspectiveGridSettings& p = perspective_grid_settings();
  switch (hit) {
    case kGridHitPointB:
      p.wall_h = int16_t(h);
      p.ground = int16_t(v);
      return true;
    case kGridHitPointA:
      p.vanishing_h = int16_t(h);
      p.horizon = int16_t(v);
      return true;
    case kGridHitLineBVertical:
      p.wall_h = int16_t(h);
      return true;
    case kGridHitLineBHorizontal:
      p.ground = int16_t(v);
      return true;
    case kGridHitLineAVertical:
      p.vanishing_h = int16_t(h);
      return true;
    default:
      return false;
  }
}

}  // namespace Quarn::Brushwerk::Tools

namespace tools = Quarn::Brushwerk::Tools;

void CPerspectiveGridTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  DocEventContext e = event;
  QDPoint p = tools::tool_event_picture_point(e);
  const int16_t hit = tools::hit_test_perspective_grid(p.h, p.v);
  set_document_cursor(tools::perspective_grid_cursor(hit));
  auto next = tool_view_services().track_mouse_location;
  if (next == nullptr) return;
  DocEventPosition where = e.where;
  DocEventPosition last = where;
  while (next(&where)) {
    if (where.h == last.h && where.v == last.v) continue;
    last = where;
    e.where = where;
    p = tools::tool_event_picture_point(e);
    if (tools::move_perspective_grid(hit, p.h, p.v)) {
      view_invalidated(e.view, nullptr, true);
    }
  }
}

void CPerspectiveGridTool::AdjustCursor(const DocEventContext& event) {
  const QDPoint p = tools::tool_event_picture_point(event);
  set_document_cursor(tools::perspective_grid_cursor(tools::hit_test_perspective_grid(p.h, p.v)));
}
