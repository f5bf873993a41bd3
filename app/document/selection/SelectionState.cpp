#include "app/document/selection/SelectionState.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "rip/PicDB.h"
#include "rip/PictureRowTopBytes.h"

using namespace bw::scriptcore;

namespace {

constexpr int16_t kShowMarqueeCondition = 19;
constexpr int32_t kMaskModeSource = 223;
constexpr int16_t kPathAdjusterTool = 10;

bool any_frisket(const ListLinks* list, uint16_t flag) {
  if (list == nullptr || list->next == nullptr) return false;
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    const frisket* f = frisket_of(l);
    if (f->flags & flag) return true;
    if (f->group && any_frisket(&f->children, flag)) return true;
  }
  return false;
}

QDRect view_rect_of(const canvas* c, const QDRect& r) {
  QDRect v = picture_rect_to_view(c->view_transform, r);
  if (c->edit_area != nullptr) v = qd_rect_intersect(v, c->edit_area->visible);
  return v;
}

QDRect grown(const QDRect& r, int16_t by) {
  return QDRect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by),
                int16_t(r.right + by)};
}

void invalidate_view_rect(canvas* c, const QDRect& picture_rect, int16_t margin) {
  if (c->edit_area == nullptr) return;
  const QDRect v = grown(picture_rect_to_view(c->view_transform, picture_rect), margin);
  view_invalidated(c->edit_area, &v, false);
}

bool transform_pending(const cruiser* f) {
  const auto* l = dynamic_cast<const layer*>(f);
  return l != nullptr && f->kind == kFloaterPixel && l->transform_flag != 0 &&
         l->transform_state >= 1;
}

void copy_local_rect(canvas* c, cruiser* target) {
  QDRect local = c->target_rect;
  if (target != nullptr) local = qd_rect_offset(local, -target->origin_h, -target->origin_v);
  c->paint_target_rect = local;
  if (target == nullptr) return;
  const int16_t k = target->kind;
  if (k != kFloaterPixel && k != kFloaterWaterColour && k != kFloaterLiquidInk) return;
  if (auto* p = dynamic_cast<picture*>(target)) p->paint_target_rect = local;
}

bool marquee_selection(const canvas* c) {
  return c->has_marquee != 0 || has_selected_frisket(c);
}

// A pixel layer's pieces are its children; the last one is the newest.
bool drop_pending_piece(canvas* c, cruiser** target) {
  cruiser* current = *target;
  if (current->kind != kFloaterPixel) return false;
  auto* holder = dynamic_cast<cruiser_group*>(current);
  if (holder != nullptr && !list_is_empty(&holder->children)) {
    report_failure(drop_layer(c, floater_of(holder->children.previous), false).status());
    return true;
  }
  cruiser* parent = find_layer_parent(c, current);
  if (parent == nullptr || parent == c || parent->kind != kFloaterPixel) return false;
  report_failure(drop_layer(c, current, false).status());
  // The drop made the holder current when it took the piece.
  if (c->current_floater == parent) *target = parent;
  return true;
}

}  // namespace

canvas* document_canvas(picture* p) {
  if (p == nullptr || p->kind != kFloaterPixel || p->is_document == 0) return nullptr;
  return dynamic_cast<canvas*>(p);
}
const canvas* document_canvas(const picture* p) {
  return document_canvas(const_cast<picture*>(p));
}

PaintTargetArea get_paint_target_area(picture* p, bool keep_pieces) {
  PaintTargetArea t;
  canvas* c = document_canvas(p);
  if (c == nullptr || c->edit_area == nullptr) return t;
  const int16_t channel = current_channel_kind(c);
  cruiser* target = nullptr;
  if (channel == kChannelMask) {
    t.into_mask = true;
  } else if (c->current_floater != nullptr) {
    target = c->current_floater;
    if (!keep_pieces) drop_pending_piece(c, &target);
    t.on_layer = true;
    if (channel == kChannelLayerMask || channel == kChannelLayerBound) t.into_mask = true;
  }
  const bool active = c->selection_active != 0;
  if (target != nullptr) {
    if (active && c->rect_selection != 0) {
      copy_local_rect(c, target);
      t.rect_only = true;
      return t;
    }
    if (active && marquee_selection(c)) {
      c->target_rect = c->marquee_rect;
      copy_local_rect(c, target);
      c->marquee_view_rect = view_rect_of(c, c->target_rect);
      return t;
    }
    c->target_rect = target->bounds;
    copy_local_rect(c, target);
    c->marquee_view_rect = view_rect_of(c, c->target_rect);
    t.rect_only = true;
    t.whole_area = target->kind == kFloaterPixel && !transform_pending(target);
    return t;
  }
  if (active && c->rect_selection != 0) {
    c->paint_target_rect = c->target_rect;
    t.rect_only = true;
    return t;
  }
  if (active && marquee_selection(c)) {
    c->target_rect = c->paint_target_rect = c->marquee_rect;
    c->marquee_view_rect = view_rect_of(c, c->target_rect);
    return t;
  }
  t.whole_area = true;
  c->target_rect = c->paint_target_rect = QDRect{0, 0, c->height, c->width};
  c->marquee_view_rect = view_rect_of(c, c->target_rect);
  t.rect_only = true;
  return t;
}

bool draw_limited(const canvas* c) {
  return c != nullptr && c->selection_draw_mode != 0;
}

SelectionPaintSide selection_paint_side(const canvas* c) {
  if (!draw_limited(c)) return SelectionPaintSide::anywhere;
  return c->draw_inside != 0 ? SelectionPaintSide::inside : SelectionPaintSide::outside;
}

void apply_frisket_draw_mode(canvas* c, int16_t mode) {
  if (c == nullptr) return;
  if (mode >= 0 && mode <= 2) {
    c->selection_draw_mode = uint8_t(mode);
    if (mode == 1 || mode == 2) {
      c->selection_active = 1;
      c->draw_inside = mode == 2 ? 1 : 0;
      if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, true);
    }
    // The stroke set-up reads the limit when the plotting procedures are
    // chosen, so they are chosen again for the new one.
    SelectDabMethod();
    if (c->edit_area != nullptr) view_invalidated(c->edit_area, nullptr, false);
  }
  const int16_t shown = c->selection_draw_mode == 0 ? 0 : c->draw_inside != 0 ? 2 : 1;
  set_layer_data_source(kMaskModeSource, shown);
}

bool has_selected_frisket(const picture* p) {
  return p != nullptr && any_frisket(&p->friskets, kFrisketSelected);
}
bool has_flagged_frisket(const picture* p) {
  return p != nullptr && any_frisket(&p->friskets, kFrisketActive);
}

bool has_active_selection(const picture* p, bool* is_rect) {
  if (is_rect != nullptr) *is_rect = false;
  const canvas* c = document_canvas(p);
  if (c == nullptr || c->selection_active == 0) return false;
  if (c->rect_selection != 0) {
    if (is_rect != nullptr) *is_rect = true;
    return true;
  }
  return marquee_selection(c);
}

int16_t selection_kind() {
  canvas* c = get_current_picture();
  bool is_rect = false;
  if (!has_active_selection(c, &is_rect)) return 0;
  return is_rect ? 1 : 2;
}

void update_selection_info(bool live) {
  const int16_t kind = selection_kind();
  InfoRect info;
  if (kind != 0) {
    canvas* c = get_current_picture();
    const QDRect& r = kind == 1 ? c->target_rect : c->marquee_rect;
    info = InfoRect{r.top, r.left, r.bottom, r.right};
  }
  selection_info_changed(info, live);
}

void set_marquee_visible(EditArea* view, bool shown) {
  if (view == nullptr || view->document == nullptr) return;
  canvas* c = view->document;
  const bool was = c->marquee_shown != 0;
  c->marquee_shown = shown ? 1 : 0;
  command_switch_changed(kShowMarqueeCondition, shown ? 1 : 0);
  if (was == shown) return;
  if (shown) {
    if (c->marquee_outline.next == nullptr && c->marquee_outline.previous == nullptr) {
      init_marquee_lists(c);
      update_marquee_bounds(c, nullptr);
    }
    if (get_current_tool_id() == kPathAdjusterTool && c->selection_active != 0)
      show_frisket_outlines(view, true);
    return;
  }
  show_frisket_outlines(view, false);
  invalidate_view_rect(c, c->marquee_rect, 6);
}

void clear_mask_rect(canvas* c, const QDRect& rect) {
  if (c == nullptr) return;
  TilePicture* plane = c->colour_plane.GetPicture();
  const QDRect r = qd_rect_intersect(rect, QDRect{0, 0, c->height, c->width});
  if (plane == nullptr || qd_rect_empty(r)) return;
  const std::vector<uint32_t> unselected(size_t(r.right - r.left), 0xFF000000u);
  for (int32_t y = r.top; y < r.bottom; ++y)
    put_picture_row_top_bytes(plane, y, r.left, r.right - r.left, unselected.data());
}

void clear_marquee_and_friskets(picture* p) {
  canvas* c = document_canvas(p);
  if (c == nullptr) return;
  if (c->has_marquee != 0 || c->marquee_drawn != 0) invalidate_view_rect(c, c->marquee_rect, 1);
  clear_mask_rect(c, c->marquee_rect);
  c->marquee_drawn = 0;
  c->has_marquee = 0;
  c->rect_selection = 0;
  c->marquee_rect = QDRect{0, 0, 0, 0};
  clear_document_shapes(c);
  update_document_menus();
}

void update_marquee_bounds(canvas* c, const QDRect* rect) {
  if (c == nullptr) return;
  release_marquee_outline(c);
  Status traced;
  if (rect == nullptr) {
    c->has_marquee = 0;
    c->marquee_rect = compute_marquee_outline(c, QDRect{0, 0, c->height, c->width}, &traced);
  } else {
    c->marquee_rect =
        qd_rect_empty(c->marquee_rect) ? *rect : qd_rect_union(c->marquee_rect, *rect);
    compute_marquee_outline(c, c->marquee_rect, &traced);
  }
  // The selection itself is made; only its outline is missing. Whoever
  // changed the selection tells it (or, with no one to ask, it is shown).
  report_failure(traced);
  if (!qd_rect_empty(c->marquee_rect)) {
    c->has_marquee = 1;
    c->marquee_drawn = 0;
  }
}

void deselect_document(picture* p) {
  canvas* c = document_canvas(p);
  if (!has_active_selection(c, nullptr)) return;
  c->selection_active = 0;
  if (c->edit_area != nullptr) {
    set_marquee_visible(c->edit_area, false);
    show_frisket_outlines(c->edit_area, false);
  }
  apply_frisket_draw_mode(c, 0);
  update_document_menus();
  update_selection_info(false);
  write_script_record_header(kRecordDeselect, 1, 8);
}

bool point_in_selection(const picture* p, QDPoint pixel, bool* is_rect) {
  if (is_rect != nullptr) *is_rect = false;
  const canvas* c = document_canvas(p);
  if (c == nullptr) return false;
  if (draw_limited(c) && c->rect_selection != 0) {
    if (is_rect != nullptr) *is_rect = true;
    const QDRect& r = c->target_rect;
    return pixel.h >= r.left && pixel.h < r.right && pixel.v >= r.top && pixel.v < r.bottom;
  }
  if (c->selection_active == 0 || !marquee_selection(c)) return false;
  if (pixel.h < 0 || pixel.v < 0 || pixel.h >= c->width || pixel.v >= c->height) return false;
  TilePicture* plane = const_cast<canvas*>(c)->colour_plane.GetPicture();
  if (plane == nullptr) return false;
  return (GetPicturePixel(plane, pixel.v, pixel.h) >> 24) < 128;
}

void point_from_long(int32_t packed, int32_t* v, int32_t* h) {
  const auto bits = uint32_t(packed);
  *v = int16_t(uint16_t(bits >> 16));
  *h = int16_t(uint16_t(bits & 0xFFFF));
}

int32_t view_pixels_per_screen_pixel(const canvas* c) {
  const int32_t s = c->view_scale;
  if (s >= 65536 || s <= 0) return 1;
  return int32_t((int64_t(std::trunc((65536.0 / s) * 65536.0)) + 32768) >> 16);
}

int32_t view_screen_pixels_per_pixel(const canvas* c) {
  const int32_t s = c->view_scale;
  return s > 65536 ? (s + 32768) >> 16 : 1;
}

bool picture_rect_to_view_bounds(const EditArea* view, const cruiser* floater, QDRect* out) {
  if (view == nullptr || view->document == nullptr || floater == nullptr) return false;
  const ViewTransformPair& t = view->document->view_transform;
  const QDRect& b = floater->bounds;
  const LongPoint corners[4] = {{b.left << 16, b.top << 16},
                                {b.right << 16, b.top << 16},
                                {b.left << 16, b.bottom << 16},
                                {b.right << 16, b.bottom << 16}};
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const LongPoint& corner : corners) {
    const LongPoint v = picture_fixed_to_view(t, corner);
    left = std::min(left, v.x);
    top = std::min(top, v.y);
    right = std::max(right, v.x);
    bottom = std::max(bottom, v.y);
  }
  const int16_t k = floater->kind;
  const int16_t margin =
      k == kFloaterShape || k == kFloaterGroup || k == kFloaterPlugin || transform_pending(floater)
          ? 4
          : 2;
  // Whole pixels outwards: floor of the top-left, ceiling of the bottom-right.
  *out = grown(QDRect{int16_t(top >> 16), int16_t(left >> 16), int16_t((bottom + 0xFFFF) >> 16),
                      int16_t((right + 0xFFFF) >> 16)},
               margin);
  return true;
}
