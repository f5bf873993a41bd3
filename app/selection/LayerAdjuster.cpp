#include "app/selection/LayerAdjuster.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/PressTracking.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/clock.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/LayerPixels.h"
#include "rip/PicDB.h"

namespace layer_adjuster {
namespace {

namespace bp = bw::platform;

constexpr int16_t kFloaterAdjusterTool = 2;
constexpr int16_t kCursorAdjuster = 224;
constexpr int16_t kCursorDuplicate = 402;
constexpr int16_t kCursorBusy = 4;
// The pointer must leave this square around the press before anything moves.
constexpr int32_t kMoveSlop = 5;
// Two clicks this close (each coordinate) can make a double click.
constexpr int32_t kDoubleClickSlop = 4;

// A layer made by the click (floated or duplicated) is a row the lists do
// not have yet: the idle refresh after the release rebuilds them rather
// than only redrawing their rows.
void layer_rows_changed() {
  thumbnail_refresh_pending().rebuild_lists = 1;
}
// A rubber band narrower and lower than this (view pixels) selects nothing.
constexpr int32_t kBandMinimum = 3;
// The pick menu's last item.
constexpr int16_t kPickMenuStrings = 400;
constexpr int16_t kPickMenuLastItem = 123;
// The script writer's field kind of 16-bit values, swapped into script
// byte order.
constexpr int16_t kSwapInt16Field = 1;

struct LastClick {
  bool known = false;
  uint32_t when = 0;
  LongPoint where{0, 0};
};

struct DragShared {
  DocumentDragState drop;
  bool dragging = false;
};
DragShared& drag_shared() {
  static DragShared d;
  return d;
}

LastClick& last_click() {
  static LastClick c;
  return c;
}

QDPoint to_pixel(canvas* document, LongPoint view_point) {
  const QDPoint v{int16_t(std::clamp(view_point.y, -32767, 32767)),
                  int16_t(std::clamp(view_point.x, -32767, 32767))};
  const LongPoint p = canvas_view_to_picture_fixed(document, v);
  return QDPoint{int16_t(std::clamp(p.y >> 16, -32767, 32767)),
                 int16_t(std::clamp(p.x >> 16, -32767, 32767))};
}

// The pointer's pixel, onto the guides while they are shown and snap.
QDPoint snapped_pixel(canvas* document, LongPoint view_point) {
  const QDPoint v{int16_t(std::clamp(view_point.y, -32767, 32767)),
                  int16_t(std::clamp(view_point.x, -32767, 32767))};
  LongPoint p = canvas_view_to_picture_fixed(document, v);
  snap_point_to_guides(document, &p);
  return QDPoint{int16_t(std::clamp(p.y >> 16, -32767, 32767)),
                 int16_t(std::clamp(p.x >> 16, -32767, 32767))};
}

bool locked(const cruiser* f) {
  return (f->flags & kFloaterLocked) != 0;
}

bool in_bounds(const cruiser* f, QDPoint p) {
  return p.h >= f->bounds.left && p.h < f->bounds.right && p.v >= f->bounds.top &&
         p.v < f->bounds.bottom;
}

// A shape is hit inside its fill, on its stroke, or (neither filled nor
// stroked) on its path as the view draws it, within two view pixels; a
// pass whose opacity is 0 cannot be hit. The point is the pixel's centre.
bool shape_hit(canvas* document, shape* s, QDPoint p) {
  const LongPoint centre{int32_t(p.h) * 0x10000 + 0x8000, int32_t(p.v) * 0x10000 + 0x8000};
  const bool filled = (s->flags & kFloaterShapeFilled) != 0;
  const bool stroked = (s->flags & kFloaterShapeStroked) != 0;
  ShapeKind& kind = shape_kind();
  if (filled && s->fill_opacity != 0 && kind.fill_contains_point(centre, s)) return true;
  if (stroked && s->stroke_opacity != 0 && kind.stroke_contains_point(centre, s)) return true;
  if (filled || stroked || s->fill_opacity == 0 || s->stroke_opacity == 0) return false;
  const EditArea* view = document != nullptr ? document->edit_area : nullptr;
  const int32_t z = view != nullptr ? view->inverse_zoom : 0x10000;
  return kind.outline_hit(s, centre, int32_t(std::min<int64_t>(2 * int64_t(z), INT32_MAX)));
}

// A layer limited to one side of the selection is not hit on the other:
// drawn inside (mode 2) where the canvas mask is 255 (unselected), drawn
// outside (mode 1) where it is 0 (selected). A layer keeps its side in its
// own drawing mode, as the canvas's `draw_inside` follows the canvas's.
// Off the canvas every pixel counts as unselected.
bool limited_away(canvas* document, const layer* l, QDPoint p) {
  if (l->selection_draw_mode == 0) return false;
  uint32_t mask = 255;
  if (p.h >= 0 && p.v >= 0 && p.h < document->width && p.v < document->height) {
    if (TilePicture* plane = document->colour_plane.GetPicture())
      mask = GetPicturePixel(plane, p.v, p.h) >> 24;
  }
  return l->selection_draw_mode == 2 ? mask == 255 : mask == 0;
}

// The per-kind test of a layer whose bounds hold the point.
bool layer_hit(canvas* document, cruiser* f, QDPoint p) {
  if (f->kind == kFloaterShape) {
    auto* s = dynamic_cast<shape*>(f);
    return s != nullptr && shape_hit(document, s, p);
  }
  if (f->kind == kFloaterText) {
    // Where the text or its shadow is drawn, not its whole bounds.
    auto* t = dynamic_cast<text_cruiser*>(f);
    uint8_t text = 0;
    uint8_t shadow = 0;
    if (t != nullptr) text_kind().coverage_at(t, p, &text, &shadow);
    return text != 0 || shadow != 0;
  }
  auto* l = dynamic_cast<layer*>(f);
  if (l == nullptr || l->layer_opacity == 0) return false;
  if (f->kind == kFloaterPlugin || l->masking_options[1] == 0) return true;
  const SampleLayer v = sample_layer_of(l);
  const uint32_t t =
      get_layer_color_pixel(&v, int16_t(p.h - l->origin_h), int16_t(p.v - l->origin_v)) >> 24;
  if (l->masking_options[0] != 0 ? t == 0 : t == 255) return false;
  return !limited_away(document, l, p);
}

// From the top of the list down (a pixel layer's pieces lie above it),
// every layer hit until `take` answers true with the layer and the entry
// the layer selection takes; answers whether it did.
template <class Take>
bool hits_in_list(canvas* document, ListLinks* head, QDPoint p, cruiser* closed_group,
                  const Take& take) {
  for (ListLinks* l = head->previous; l != head; l = l->previous) {
    cruiser* f = floater_of(l);
    if (floater_hidden(f) || locked(f)) continue;
    cruiser* entry = closed_group;
    if (f->kind == kFloaterGroup) {
      if (entry == nullptr && f->expanded == 0) entry = f;
      if (hits_in_list(document, child_list(f), p, entry, take)) return true;
      continue;
    }
    if (ListLinks* pieces = child_list(f); pieces != nullptr && !list_is_empty(pieces)) {
      if (hits_in_list(document, pieces, p, entry, take)) return true;
    }
    if (in_bounds(f, p) && layer_hit(document, f, p) && take(f, entry != nullptr ? entry : f))
      return true;
  }
  return false;
}

cruiser* hit_in_list(canvas* document, ListLinks* head, QDPoint p, cruiser** item) {
  cruiser* hit = nullptr;
  hits_in_list(document, head, p, nullptr, [&](cruiser* f, cruiser* entry) {
    hit = f;
    if (item != nullptr) *item = entry;
    return true;
  });
  return hit;
}

std::vector<cruiser*> selected_layers(canvas* document) {
  std::vector<cruiser*> out;
  walk_selected_layers(document, false, [&](cruiser* f) { out.push_back(f); });
  return out;
}

void record_offset(int16_t dh, int16_t dv) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordLayerOffset, 0, 12);
  const int16_t payload[2] = {dh, dv};
  write(payload, 4, kSwapInt16Field);
}

void move_selected(canvas* document, int16_t dh, int16_t dv, bool with_undo, bool record) {
  const std::vector<cruiser*> layers = selected_layers(document);
  if (layers.empty()) return;
  if (with_undo && prepare_undo(kUndoLayerMove, document) == nullptr) return;
  for (cruiser* f : layers) {
    invalidate_layer(document, f);
    offset_layer(f, dv, dh);
    update_parent_group_bounds(f);
    if (with_undo) new_undo_shape_record(f, dh, dv);
    invalidate_layer(document, f);
  }
  MarkDocumentChanged(document, true);
  if (record) record_offset(dh, dv);
  update_layer_info(false);
}

// While the layers are dragged the display draws the selected layers moved
// by the drag offsets; they go back to 0 however the drag ends, so no later
// drawing shows the layers where they are not.
struct LiveOffset {
  explicit LiveOffset(canvas* document) : document_(document) {
    walk_selected_layers(document, false, [&](cruiser* f) {
      bounds_ = empty_ ? f->bounds : qd_rect_union(bounds_, f->bounds);
      empty_ = false;
    });
    const EditArea* view = document->edit_area;
    const int64_t z = view != nullptr ? view->inverse_zoom : 0x10000;
    margin_ = int32_t(std::min<int64_t>((4 * z + 0x8000) >> 16, 32767));
  }
  ~LiveOffset() {
    CompositeGlobals& g = composite_globals();
    const bool shown = g.drag_offset_h != 0 || g.drag_offset_v != 0;
    g.drag_offset_h = 0;
    g.drag_offset_v = 0;
    if (shown) redraw(shown_);
  }
  LiveOffset(const LiveOffset&) = delete;
  LiveOffset& operator=(const LiveOffset&) = delete;

  // Shows the layers moved by `offset`: the Info read-out takes their moved
  // bounds and the old and new places are drawn again.
  void show(QDPoint offset) {
    if (empty_ || offset == shown_) return;
    CompositeGlobals& g = composite_globals();
    g.drag_offset_h = offset.h;
    g.drag_offset_v = offset.v;
    const QDRect now = qd_rect_offset(bounds_, offset.h, offset.v);
    publish_info_rectangle(InfoRect{now.top, now.left, now.bottom, now.right}, true);
    const QDPoint before = shown_;
    shown_ = offset;
    redraw(before);
  }

 private:
  // The union of the layers' place at `other` and at the shown offset.
  void redraw(QDPoint other) {
    const QDRect r = qd_rect_outset(qd_rect_union(qd_rect_offset(bounds_, other.h, other.v),
                                                  qd_rect_offset(bounds_, shown_.h, shown_.v)),
                                    margin_);
    merge_view_update_rect(document_, &r, nullptr);
  }

  canvas* document_;
  QDRect bounds_{0, 0, 0, 0};
  bool empty_ = true;
  int32_t margin_ = 4;
  QDPoint shown_{0, 0};
};

// The layers leave their window: the rest of the drag is a drag session
// of one sender-only layer item, which the document windows' drop handlers
// take (a move back on this window, a copy on another).
void start_layer_drag_session(canvas* document, const LayerAdjusterClick& click) {
  DocumentDragState& state = drag_shared().drop;
  state.source = document;
  state.start_h = click.global_point.x;
  state.start_v = click.global_point.y;
  state.source_area =
      document->edit_area != nullptr ? document->edit_area->visible : QDRect{0, 0, 0, 0};
  bp::DragRef drag = nullptr;
  if (bp::NewDrag(&drag) != bp::kNoErr) {
    state = DocumentDragState{};
    return;
  }
  if (bp::AddDragItemFlavor(drag, 1, kLayerDragFlavor, nullptr, 0, bp::kFlavorSenderOnly) ==
      bp::kNoErr) {
    // The press itself starts the drag, so its window is the sender's;
    // the pointer's queue takes it on from where it is now.
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    press.h = click.global_point.x;
    press.v = click.global_point.y;
    press.when = bp::TickCount();
    press.modifiers = uint16_t(click.modifiers);
    bp::TrackDrag(drag, &press, nullptr);
  }
  bp::DisposeDrag(drag);
  // A drop elsewhere (or none) leaves nothing for a later one to misread.
  state = DocumentDragState{};
}

// The drag of the selected layers from the press to the release; answers
// the offset in picture pixels (0, 0 while the pointer stayed near the
// press). The layers are shown at the offset all along.
QDPoint drag_layers(canvas* document, const LayerAdjusterClick& click) {
  AdjusterPress press;
  press.view_point = click.view_point;
  press.global_point = click.global_point;
  press.modifiers = click.modifiers;
  PointerTrack track(press);
  LiveOffset live(document);
  const QDPoint start = to_pixel(document, click.view_point);
  const auto clamp_to_picture = [&](QDPoint p) {
    return QDPoint{int16_t(std::clamp<int32_t>(p.v, 0, document->height)),
                   int16_t(std::clamp<int32_t>(p.h, 0, document->width))};
  };
  bool moved = false;
  QDPoint offset{0, 0};
  const auto follow = [&](LongPoint at) {
    if (!moved && std::abs(at.x - click.view_point.x) <= kMoveSlop &&
        std::abs(at.y - click.view_point.y) <= kMoveSlop)
      return;
    moved = true;
    const QDPoint a = clamp_to_picture(start);
    const QDPoint b = clamp_to_picture(snapped_pixel(document, at));
    offset = QDPoint{int16_t(b.v - a.v), int16_t(b.h - a.h)};
    live.show(offset);
  };
  auto* window = static_cast<bp::WindowRef>(
      document->edit_area != nullptr ? document->edit_area->window : nullptr);
  const auto outside_window = [&](LongPoint at) {
    if (window == nullptr) return false;
    const int32_t h = at.x + click.global_point.x - click.view_point.x;
    const int32_t v = at.y + click.global_point.y - click.view_point.y;
    const bp::RegionRect& b = window->bounds;
    return h < b.left || h >= b.right || v < b.top || v >= b.bottom;
  };
  drag_shared().dragging = true;
  LongPoint at{};
  while (track.next(&at)) {
    if (outside_window(at)) {
      drag_shared().dragging = false;
      start_layer_drag_session(document, click);
      return QDPoint{0, 0};  // the drop moved or copied them
    }
    follow(at);
  }
  drag_shared().dragging = false;
  follow(track.release());
  return offset;
}

void track_layer_marquee(canvas* document, const LayerAdjusterClick& click) {
  AdjusterPress press;
  press.view_point = click.view_point;
  press.global_point = click.global_point;
  press.modifiers = click.modifiers;
  PointerTrack track(press);
  LongPoint at{};
  while (track.next(&at)) {
  }
  const LongPoint end = track.release();
  if (std::abs(end.x - click.view_point.x) < kBandMinimum &&
      std::abs(end.y - click.view_point.y) < kBandMinimum) {
    update_document_menus();
    return;
  }
  const QDPoint a = to_pixel(document, click.view_point);
  const QDPoint b = to_pixel(document, end);
  const QDRect band{std::min(a.v, b.v), std::min(a.h, b.h), int16_t(std::max(a.v, b.v) + 1),
                    int16_t(std::max(a.h, b.h) + 1)};
  select_layers_in_rect(document, child_list(document), band,
                        (click.modifiers & bp::kModifierShift) != 0);
}

bool double_click(const LayerAdjusterClick& click) {
  LastClick& last = last_click();
  const bool is_double = last.known && click.when - last.when <= bp::GetDblTime() &&
                         std::abs(click.view_point.x - last.where.x) <= kDoubleClickSlop &&
                         std::abs(click.view_point.y - last.where.y) <= kDoubleClickSlop;
  if (is_double) {
    last.known = false;
  } else {
    last = LastClick{true, click.when, click.view_point};
  }
  return is_double;
}

void select_in(canvas* document, ListLinks* head, const QDRect& r, bool toggle) {
  for (ListLinks* l = head->next; l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (floater_hidden(f) || locked(f)) continue;
    if (f->kind == kFloaterGroup && f->expanded != 0) {
      select_in(document, child_list(f), r, toggle);
      continue;
    }
    const QDRect& b = f->bounds;
    if (b.left >= r.right || r.left >= b.right || b.top >= r.bottom || r.top >= b.bottom) continue;
    f->selected = toggle ? uint8_t(f->selected == 0 ? 1 : 0) : uint8_t(1);
    invalidate_layer(document, f);
  }
}

}  // namespace
}  // namespace layer_adjuster

namespace bp = bw::platform;

cruiser* find_layer_at_point(canvas* document, QDPoint pixel, cruiser** group_item) {
  if (group_item != nullptr) *group_item = nullptr;
  if (document == nullptr) return nullptr;
  return layer_adjuster::hit_in_list(document, child_list(document), pixel, group_item);
}

std::vector<cruiser*> build_layer_pick_menu(bp::MenuRef menu, canvas* document, QDPoint pixel,
                                            uint32_t first_command) {
  std::vector<cruiser*> picked;
  if (menu == nullptr) return picked;
  if (document != nullptr) {
    layer_adjuster::hits_in_list(document, child_list(document), pixel, nullptr,
                                 [&](cruiser* f, cruiser*) {
                                   picked.push_back(f);
                                   return false;
                                 });
  }
  uint32_t command = first_command;
  // The names go in as Unicode texts, so no character of a name is read as
  // a menu meta-character.
  for (cruiser* f : picked)
    bp::AppendMenuItemTextWithCFString(menu, f->name.ToWString(), 0, command++, nullptr);
  TVXStringUTF8 last;
  localized_string(layer_adjuster::kPickMenuStrings, layer_adjuster::kPickMenuLastItem, &last);
  bp::AppendMenuItemTextWithCFString(menu, last.ToWString(), 0, command, nullptr);
  bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
  return picked;
}

cruiser* find_layer_by_name(canvas* document, std::string_view name) {
  if (document == nullptr) return nullptr;
  cruiser* found = nullptr;
  const auto look = [&](auto&& self, ListLinks* head) -> bool {
    for (ListLinks* l = head->previous; l != head; l = l->previous) {
      cruiser* f = floater_of(l);
      if (floater_hidden(f) || layer_adjuster::locked(f)) continue;
      ListLinks* members = child_list(f);
      if (members != nullptr && !list_is_empty(members) && self(self, members)) return true;
      if (f->kind != kFloaterGroup && f->name.UTF8String() == name) {
        found = f;
        return true;
      }
    }
    return false;
  };
  look(look, child_list(document));
  return found;
}

void draw_moving_layer_outline(EditArea* view, const cruiser* f, QDPoint offset) {
  if (view == nullptr || f == nullptr) return;
  const int32_t dx = int32_t(offset.h) * 0x10000, dy = int32_t(offset.v) * 0x10000;
  const bool pixels =
      f->kind == kFloaterPixel || f->kind == kFloaterWaterColour || f->kind == kFloaterLiquidInk;
  auto* l = const_cast<layer*>(dynamic_cast<const layer*>(f));
  if (pixels && l != nullptr && l->masking_options[1] != 0 && l->friskets.next != nullptr &&
      !list_is_empty(&l->friskets)) {
    draw_frisket_outlines_offset(view, &l->friskets, int32_t(l->origin_h) * 0x10000 + dx,
                                 int32_t(l->origin_v) * 0x10000 + dy);
    return;
  }
  const QDRect& b = f->bounds;
  const int32_t inside = view->inverse_zoom > 0 ? view->inverse_zoom : 0x10000;
  const int32_t left = int32_t(b.left) * 0x10000 + dx, top = int32_t(b.top) * 0x10000 + dy;
  const int32_t right = int32_t(b.right) * 0x10000 + dx - inside;
  const int32_t bottom = int32_t(b.bottom) * 0x10000 + dy - inside;
  const LongPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  draw_polygon_outline(view, corners, 4);
}

void select_layers_in_rect(canvas* document, ListLinks* layers, const QDRect& rect, bool toggle) {
  if (document == nullptr || layers == nullptr) return;
  layer_adjuster::select_in(document, layers, rect, toggle);
  cruiser* first = nullptr;
  walk_selected_layers(document, false, [&](cruiser* f) {
    if (first == nullptr) first = f;
  });
  SetCurrentFloater(document, first);
  update_layer_info(false);
  update_document_menus();
}

void move_selected_layers(canvas* document, int16_t dh, int16_t dv, bool record) {
  if (document == nullptr || (dh == 0 && dv == 0)) return;
  layer_adjuster::move_selected(document, dh, dv, record, record);
}

bool layer_adjuster_click(canvas* document, const LayerAdjusterClick& click) {
  if (document == nullptr) return false;
  const bool shift = (click.modifiers & bp::kModifierShift) != 0;
  if (!click.use_current)
    set_document_cursor(click.duplicate ? layer_adjuster::kCursorDuplicate
                                        : layer_adjuster::kCursorAdjuster);

  if (layer_adjuster::double_click(click)) {
    if (document->current_floater != nullptr && document->current_floater->kind == kFloaterShape) {
      if (auto choose = document_tool_services().choose_tool) choose(kDirectSelectionTool);
    }
    update_document_menus();
    return true;
  }

  QDPoint pixel = layer_adjuster::to_pixel(document, click.view_point);
  bool duplicated = false;
  if (click.inside || point_in_selection(document, pixel, nullptr)) {
    bool is_rect = false;
    point_in_selection(document, pixel, &is_rect);
    picture* source = document;
    if (auto* l = dynamic_cast<layer*>(document->current_floater);
        l != nullptr && l->kind == kFloaterPixel)
      source = l;
    deselect_all_layers(document);
    if (const Status floated =
            float_selection_to_layer(document, source, is_rect, click.duplicate, true, true);
        !floated.ok()) {
      report_unless_cancelled(floated);
      update_document_menus();
      return true;
    }
    deselect_document(document);
    duplicated = click.duplicate;
    layer_adjuster::layer_rows_changed();
  }

  cruiser* item = nullptr;
  cruiser* hit =
      click.use_current ? document->current_floater : find_layer_at_point(document, pixel, &item);
  if (hit == nullptr) {
    if (document->current_floater != nullptr && !shift) deselect_layer(document, true);
    layer_adjuster::track_layer_marquee(document, click);
    return true;
  }
  if (item == nullptr) item = hit;
  cruiser* holder = find_layer_parent(document, hit);
  if (layer_adjuster::locked(hit) || (holder != nullptr && layer_adjuster::locked(holder)))
    return true;

  select_layer(document, item, get_current_tool_id() == layer_adjuster::kFloaterAdjusterTool, shift,
               true);
  if (item->selected == 0) {
    invalidate_layer(document, item);
    return true;
  }

  if (click.duplicate && !duplicated) {
    set_document_cursor(layer_adjuster::kCursorBusy);
    if (holder != nullptr && holder != document && holder->kind == kFloaterPixel &&
        hit->kind == kFloaterPixel) {
      // A piece leaves a merged copy in its holder and is dragged itself.
      drop_layer(document, hit, true);
    } else if (!duplicate_selected_layers(document)) {
      return true;
    }
    duplicated = true;
    layer_adjuster::layer_rows_changed();
  }
  if (!click.use_current) set_document_cursor(layer_adjuster::kCursorAdjuster);
  if (click.use_current) {
    update_document_menus();
    return true;
  }

  const QDPoint offset = layer_adjuster::drag_layers(document, click);
  if (offset.h != 0 || offset.v != 0) {
    // A fresh duplicate's entry takes it back whole, so the move needs none.
    layer_adjuster::move_selected(document, offset.h, offset.v, !duplicated, true);
  }
  update_layer_info(false);
  update_document_menus();
  return true;
}

DocumentDragState& document_drag_state() {
  return layer_adjuster::drag_shared().drop;
}

bool layer_adjuster_dragging_layers() {
  return layer_adjuster::drag_shared().dragging;
}

bool context_menu_floater_click(canvas* document, LayerAdjusterClick click) {
  if (document == nullptr) return false;
  const QDPoint press{int16_t(click.view_point.y), int16_t(click.view_point.x)};
  if (point_in_selection(document, view_int_to_picture_int(document->view_transform, press),
                         nullptr))
    show_frisket_outlines(current_edit_area(), false);
  click.use_current = true;
  click.inside = true;
  return layer_adjuster_click(document, click);
}

void reset_layer_adjuster_for_tests() {
  layer_adjuster::last_click() = layer_adjuster::LastClick{};
  layer_adjuster::drag_shared() = layer_adjuster::DragShared{};
}
