#include "app/document/render/RulerTracking.h"

#include <new>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"

namespace {

// The guide's position from a view coordinate across the ruler.
int32_t guide_position_at(const canvas* c, QDPoint where, bool vertical) {
  LongPoint p = view_fixed_to_picture(
      c->view_transform, LongPoint{int32_t(where.h) * 65536, int32_t(where.v) * 65536});
  snap_to_ruler_ticks(c, &p);
  return vertical ? p.x : p.y;
}

void track_guide(canvas* c, Guide* g, bool vertical, MouseEventSource* drag) {
  set_document_cursor(vertical ? 149 : 150);
  xor_guide(c, g, vertical);
  // A source with nothing to give counts as a release where the guide is.
  MouseSample s{QDPoint{0, 0}, 0, true};
  while (drag != nullptr && drag->next(&s) && s.button_down) {
    const int32_t pos = guide_position_at(c, s.where, vertical);
    if (pos == g->position) continue;
    xor_guide(c, g, vertical);
    g->position = pos;
    xor_guide(c, g, vertical);
  }
  // The line goes where it was drawn, before the release may move the guide.
  xor_guide(c, g, vertical);
  if (!s.button_down) g->position = guide_position_at(c, s.where, vertical);
  set_document_cursor(kArrowCursor);
}

}  // namespace

bool ruler_mouse_down(canvas* c, const QDRect& view, QDPoint where, uint32_t ticks,
                      uint16_t modifiers, MouseEventSource* drag) {
  if (c == nullptr || c->ruler_settings == nullptr || c->guides == nullptr ||
      c->ruler_settings->shown == 0)
    return false;
  const bool in_top = where.v >= view.top && where.v < view.top + kRulerThickness;
  const bool in_left = where.h >= view.left && where.h < view.left + kRulerThickness;
  if (!in_top && !in_left) return false;
  const bool dbl = ruler_click_is_double(ticks, where);
  RulerSettings& r = *c->ruler_settings;

  if (in_top && in_left) {  // the corner box
    if (dbl) {
      r.origin_h = r.origin_v = 0;
      inval_picture_view(c);
      return true;
    }
    set_document_cursor(216);
    bool shown = false;
    MouseSample s{where, ticks, true};
    while (drag != nullptr && drag->next(&s) && s.button_down) {
      if (s.ticks - ticks < 30) continue;
      if (shown) xor_origin_crosshair(c, LongPoint{r.origin_h, r.origin_v});
      const LongPoint p = view_fixed_to_picture(
          c->view_transform, LongPoint{int32_t(s.where.h) * 65536, int32_t(s.where.v) * 65536});
      r.origin_h = p.x;
      r.origin_v = p.y;
      xor_origin_crosshair(c, p);
      shown = true;
    }
    if (shown) xor_origin_crosshair(c, LongPoint{r.origin_h, r.origin_v});
    set_document_cursor(kArrowCursor);
    inval_picture_view(c);
    return true;
  }

  if ((modifiers & 0x800) != 0) {
    run_ruler_options_dialog(c);
    inval_picture_view(c);
    return true;
  }

  // Guides crossing this ruler: vertical guides in the top ruler.
  const bool vertical = in_top;
  ListLinks* head = guide_list(c->guides, vertical);
  const int16_t inner =
      vertical ? int16_t(view.top + kRulerThickness) : int16_t(view.left + kRulerThickness);
  const int16_t across = vertical ? where.v : where.h;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    Guide* g = guide_of(l);
    const LongPoint gp = vertical ? LongPoint{g->position, 0} : LongPoint{0, g->position};
    const QDPoint gv = picture_fixed_to_view_int(c->view_transform, gp);
    const int16_t along = vertical ? gv.h : gv.v;
    const int16_t mine = vertical ? where.h : where.v;
    if (mine < along - 6 || mine > along + 6 || across < inner - 14 || across > inner - 3) continue;
    if (dbl) {
      run_guide_dialog(c, g, vertical);
      inval_picture_view(c);
      return true;
    }
    if (g->locked != 0) return true;
    track_guide(c, g, vertical, drag);
    finish_guide_drag(c, g, vertical);
    mark_document_changed(c);
    update_document_menus();
    inval_picture_view(c);
    return true;
  }

  // A new guide dragged out of the ruler.
  if (guide_count(c) == 0) c->guides->shown = 1;
  if (c->guides->shown == 0) return true;
  auto* g = new (std::nothrow) Guide();
  if (g == nullptr) return true;
  g->position = guide_position_at(c, where, vertical);
  track_guide(c, g, vertical, drag);
  if (finish_guide_drag(c, g, vertical)) {
    inval_picture_view(c);
  } else if (c->edit_area != nullptr && c->edit_area->document == c) {
    draw_guide(c->edit_area, g, vertical);
    draw_guide_marker(c->edit_area, g, vertical,
                      vertical ? horizontal_ruler_rect(c) : vertical_ruler_rect(c));
  }
  mark_document_changed(c);
  return true;
}
