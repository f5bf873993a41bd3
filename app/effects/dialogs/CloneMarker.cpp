#include "app/effects/dialogs/CloneMarker.h"

#include <algorithm>

#include "BrushEngine/host/EngineState.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "platform/toolbox/surface.h"

namespace bw::effectsdialogs {
namespace clone_marker_detail {

struct MarkerState {
  int16_t x = 0, y = 0;  // in the source picture
};
MarkerState g_marker;

constexpr int32_t kArm = 8;

// The edit area showing the clone source, when it is a document shown in a
// window that shows something.
EditArea* source_area() {
  canvas* c = document_canvas(static_cast<picture*>(picture_globals().clone_source));
  if (c == nullptr) return nullptr;
  EditArea* area = c->edit_area;
  if (area == nullptr || area->surface == nullptr) return nullptr;
  const QDRect& d = area->drawing;
  return d.right > d.left && d.bottom > d.top ? area : nullptr;
}

void draw(EditArea* area) {
  if (area == nullptr || area->surface == nullptr || area->document == nullptr) return;
  const QDPoint p = canvas_picture_to_view(area->document, QDPoint{g_marker.y, g_marker.x});
  const int32_t v = p.v, h = p.h;
  const QDRect& d = area->drawing;
  if (v + kArm < d.top || v - kArm >= d.bottom || h + kArm < d.left || h - kArm >= d.right) return;
  bw::platform::Surface* s = area->surface;
  s->SetClip(d.left, d.top, d.right, d.bottom);
  if (h >= d.left && h < d.right)
    s->XorLine(h, std::max<int32_t>(d.top, v - kArm), h,
               std::min<int32_t>(d.bottom, v + kArm + 1) - 1, bw::platform::kBlackPattern);
  if (v >= d.top && v < d.bottom)
    s->XorLine(std::max<int32_t>(d.left, h - kArm), v, std::min<int32_t>(d.right, h + kArm + 1) - 1,
               v, bw::platform::kBlackPattern);
  s->ClearClip();
  s->Flush();
}

// The engine's form: x in the high 16 bits, y in the low.
void update_from_engine(uint32_t position) {
  show_clone_source_marker(int16_t(position >> 16), int16_t(position & 0xFFFF));
}

}  // namespace clone_marker_detail

void show_clone_source_marker(int16_t x, int16_t y) {
  namespace cm = clone_marker_detail;
  EditArea* area = cm::source_area();
  if (area == nullptr) return;
  if (area->clone_marker_shown) cm::draw(area);
  area->clone_marker_shown = true;
  cm::g_marker = cm::MarkerState{x, y};
  cm::draw(area);
}

void hide_clone_source_marker() {
  namespace cm = clone_marker_detail;
  EditArea* area = cm::source_area();
  if (area == nullptr || !area->clone_marker_shown) return;
  cm::draw(area);
  area->clone_marker_shown = false;
}

void toggle_clone_marker(EditArea* area) {
  if (area != nullptr && area->clone_marker_shown) clone_marker_detail::draw(area);
}

void install_clone_marker() {
  engine_state().callbacks.update_clone_source_marker = &clone_marker_detail::update_from_engine;
}

void reset_clone_marker_for_tests() {
  clone_marker_detail::g_marker = {};
}

}  // namespace bw::effectsdialogs
