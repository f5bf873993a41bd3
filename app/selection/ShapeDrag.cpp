#include "app/selection/ShapeDrag.h"

#include <algorithm>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/selectionops/PressTracking.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"

namespace {
constexpr int16_t kShapeDragCursor = 2;
}  // namespace

bool drag_shape_layer(EditArea* view, const AdjusterPress& press, int16_t kind, bool constrain) {
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  set_document_cursor(kShapeDragCursor);
  // Picture pixels per screen pixel: more than one only when zoomed out.
  const int32_t per_pixel =
      view->inverse_zoom > 0x10000 ? std::max((view->inverse_zoom + 0x8000) >> 16, 1) : 1;
  // A point kept inside the picture, with room for one screen pixel; a
  // tracked point goes onto a guide near it first.
  auto pixel = [&](LongPoint view_point, bool tracked) {
    LongPoint p = edit_area_view_to_picture_fx(*view, view_point);
    if (tracked) snap_point_to_guides(c, &p);
    const int32_t h = std::clamp(p.x >> 16, 0, std::max(c->width - per_pixel, 0));
    const int32_t v = std::clamp(p.y >> 16, 0, std::max(c->height - per_pixel, 0));
    return QDPoint{int16_t(v), int16_t(h)};
  };
  const int16_t outline = kind == kShapeKindOval ? kOutlineViewOval : kOutlineViewRect;
  const QDPoint start = pixel(press.view_point, false);
  QDPoint last = start;
  QDRect rect{0, 0, 0, 0};
  bool shown = false;
  auto follow = [&](LongPoint view_point) {
    const QDPoint now = pixel(view_point, true);
    if (now == last) return;
    last = now;
    rect = shape_drag_rect(start, now, constrain, per_pixel, c->width, c->height);
    draw_drag_outline(view, rect, false, outline);
    layer_info_bounds_changed(InfoRect{rect.top, rect.left, rect.bottom, rect.right}, true);
    shown = true;
  };
  PointerTrack track(press);
  LongPoint now{};
  while (track.next(&now)) follow(now);
  follow(track.release());
  draw_drag_outline(view, rect, true, outline);
  set_document_cursor(kArrowCursor);
  if (!shown || (rect.bottom - rect.top <= 1 && rect.right - rect.left <= 1)) {
    deselect_layers(c, true);
    return false;
  }
  deselect_document(c);
  deselect_layers(c, false);
  return create_shape_layer(c, rect, kind) != nullptr;
}
