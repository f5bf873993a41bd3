#include "app/views/DocRedraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/BrushGhost.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/selection/LayerAdjuster.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeSelection.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolManager.h"
#include "app/tools/VariantSwap.h"
#include "app/views/DocButtons.h"
#include "app/views/DocWindow.h"
#include "app/views/WindowRegistry.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/os/clock.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;
namespace menus = Quarn::Brushwerk::Menus;

// Inverts one pixel of the area's surface, inside its visible rectangle
// only, so the marks never spill onto the rulers or the scroll bars.
void invert_pixel(BwrkEditArea& area, int32_t h, int32_t v) {
  bp::Surface* s = area.surface;
  if (s == nullptr) return;
  const QDRect& clip = area.visible;
  if (h < clip.left || h >= clip.right || v < clip.top || v >= clip.bottom) return;
  if (h < 0 || v < 0 || h >= s->width() || v >= s->height()) return;
  s->pixels()[size_t(v) * size_t(s->width()) + size_t(h)] ^= 0x00FFFFFFu;
}

namespace {

constexpr int32_t kSixteenOne = 0x10000;
constexpr int16_t kRulerRoom = 15;
// General preferences fields the cursor reads.
constexpr size_t kPrefCursorShape = 2;
constexpr size_t kPrefCursorColour = 692;
// Data sources told about the tracing paper.
constexpr int32_t kSourceTracingPaperShown = 474;
constexpr int32_t kSourceCloneSourceChanged = 471;

constexpr std::array<int32_t, kBrushCursorShapes> kInitialCursorIds = {128, 213, 132, 130, 135,
                                                                       129, 134, 131, 133};

// A view's updates held while a script plays: the picture rectangle they
// cover, or the whole window (an exposure, or a region reaching the
// surround).
struct HeldUpdate {
  BwrkEditArea* area = nullptr;
  QDRect picture{0, 0, 0, 0};
  bool whole = false;
};

struct RedrawState {
  RedrawSwitches switches;
  std::array<int32_t, kBrushCursorShapes> cursor_ids = kInitialCursorIds;
  BrushSizeFeedback feedback;
  // The loop paces a playing script's display; the tick of its last show.
  bool script_display = false;
  uint32_t last_script_display = 0;
  std::vector<HeldUpdate> held;
};

RedrawState& state() {
  static RedrawState s;
  return s;
}

int16_t clamp_view(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

bool rect_holds(const QDRect& outer, const QDRect& inner) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

void invert_hline(BwrkEditArea& area, int32_t left, int32_t right, int32_t v) {
  for (int32_t h = left; h < right; ++h) invert_pixel(area, h, v);
}

void invert_vline(BwrkEditArea& area, int32_t h, int32_t top, int32_t bottom) {
  for (int32_t v = top; v < bottom; ++v) invert_pixel(area, h, v);
}

bool is_shape_or_shape_group(cruiser* f) {
  if (f->kind == kFloaterShape) return true;
  if (f->kind != kFloaterGroup) return false;
  ListLinks* head = child_list(f);
  if (head == nullptr || head->next == head) return false;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next)
    if (!is_shape_or_shape_group(floater_of(l))) return false;
  return true;
}

// A pixel layer whose transform is under way: marked with handles on the
// corners of its pixels as the transform places them.
bool transform_pending(cruiser* f) {
  const auto* l = dynamic_cast<const layer*>(f);
  return l != nullptr && is_pixel_kind(f) && l->transform_flag != 0 && l->transform_state >= 1;
}

// The four corners of the mark (top-left, top-right, bottom-left,
// bottom-right) in the view.
std::array<LongPoint, 4> mark_corners(BwrkEditArea& area, cruiser* f) {
  if (transform_pending(f)) {
    const auto* l = static_cast<const layer*>(f);
    const QDRect& b = f->bounds;
    std::array<LongPoint, 4> c = {LongPoint{b.left, b.top}, LongPoint{b.right, b.top},
                                  LongPoint{b.left, b.bottom}, LongPoint{b.right, b.bottom}};
    for (LongPoint& p : c) {
      LongPoint fx{p.x * kSixteenOne, p.y * kSixteenOne};
      transform_point(l->transform, &fx);
      p = edit_area_picture_fx_to_view(area, fx);
    }
    return c;
  }
  const QDRect box = EditAreaPictureRectToVisibleView(area, &f->bounds);
  return {LongPoint{box.left, box.top}, LongPoint{box.right, box.top},
          LongPoint{box.left, box.bottom}, LongPoint{box.right, box.bottom}};
}

void mark_layer(BwrkEditArea& area, cruiser* f, int32_t selected_count) {
  if (f->selected == 0 || floater_hidden(f)) return;
  const bool shapes = is_shape_or_shape_group(f);
  const bool transformed = transform_pending(f);
  if (shapes) {
    if (!shape_marquee_shown()) return;
  } else if (transformed) {
    // With more selected the whole selection moves, not this transform.
    if (selected_count >= 2) return;
  } else if (layer_switches().show_layer_indicators == 0) {
    return;
  }
  const bool handles = f->kind == kFloaterText || transformed || shapes;
  std::array<LongPoint, 4> c = mark_corners(area, f);
  if (!handles) {
    draw_corner_brackets(
        area, QDRect{int16_t(c[0].y), int16_t(c[0].x), int16_t(c[3].y), int16_t(c[3].x)});
    return;
  }
  // The top corners go up and the left corners left by a pixel, so the
  // handles sit on the box's outline rather than inside it.
  c[0].y -= 1;
  c[1].y -= 1;
  c[0].x -= 1;
  c[2].x -= 1;
  for (const LongPoint& p : c) draw_handle(area, p.x, p.y);
  const auto mid = [&](const LongPoint& a, const LongPoint& b) {
    draw_handle(area, (a.x + b.x) / 2, (a.y + b.y) / 2);
  };
  mid(c[0], c[1]);
  mid(c[2], c[3]);
  mid(c[0], c[2]);
  mid(c[1], c[3]);
}

void mark_layers_in(BwrkEditArea& area, cruiser* parent, int32_t selected_count) {
  ListLinks* head = child_list(parent);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->kind == kFloaterGroup && f->expanded != 0) {
      mark_layers_in(area, f, selected_count);
      continue;
    }
    if (is_pixel_kind(f) && is_container(f)) mark_layers_in(area, f, selected_count);
    mark_layer(area, f, selected_count);
  }
}

void hold_update(BwrkEditArea& area, const QDRect* picture_rect) {
  std::vector<HeldUpdate>& held = state().held;
  auto it =
      std::find_if(held.begin(), held.end(), [&](const HeldUpdate& h) { return h.area == &area; });
  if (it == held.end()) {
    held.push_back(HeldUpdate{&area});
    it = held.end() - 1;
    if (picture_rect != nullptr) {
      it->picture = *picture_rect;
      return;
    }
  }
  if (picture_rect == nullptr)
    it->whole = true;
  else if (qd_rect_empty(it->picture))
    it->picture = *picture_rect;
  else if (!qd_rect_empty(*picture_rect))
    it->picture = qd_rect_union(it->picture, *picture_rect);
}

// Draws what each open view held. An area is reached only through an open
// document, so a view closed while held is never touched.
void show_held_updates() {
  std::vector<HeldUpdate> held;
  held.swap(state().held);
  if (held.empty()) return;
  for (int32_t i = 0; i < bw::views::open_document_count(); ++i) {
    canvas* d = bw::views::document_at(i);
    BwrkEditArea* area = d != nullptr ? AsBwrkEditArea(d->edit_area) : nullptr;
    if (area == nullptr) continue;
    const auto it =
        std::find_if(held.begin(), held.end(), [&](const HeldUpdate& h) { return h.area == area; });
    if (it == held.end()) continue;
    if (it->whole) {
      draw_document_window(*area);
      continue;
    }
    // The picture may have been made smaller since.
    const QDRect r =
        qd_rect_intersect(it->picture, QDRect{0, 0, int16_t(d->height), int16_t(d->width)});
    if (!qd_rect_empty(r)) merge_view_update_rect(d, &r, nullptr);
  }
}

tools::CTool* current_tool() {
  return tools::GetToolManager().GetCurrentTool();
}

int16_t current_tool_id() {
  const tools::CTool* tool = current_tool();
  return tool != nullptr ? tool->tool_id : int16_t(0);
}

}  // namespace

RedrawSwitches& redraw_switches() {
  return state().switches;
}

std::array<int32_t, kBrushCursorShapes>& brush_cursor_ids() {
  return state().cursor_ids;
}

BrushSizeFeedback& brush_size_feedback() {
  return state().feedback;
}

void reset_doc_redraw_for_tests() {
  state() = RedrawState{};
}

QDRect get_edit_area_rect(const BwrkEditArea& area) {
  QDRect r = area.visible;
  const canvas* c = area.document;
  if (c != nullptr && c->ruler_settings != nullptr && c->ruler_settings->shown != 0) {
    r.top = int16_t(r.top + kRulerRoom);
    r.left = int16_t(r.left + kRulerRoom);
  }
  return r;
}

void draw_handle(BwrkEditArea& area, int32_t h, int32_t v) {
  // The frame of {v - 3, h - 3, v + 4, h + 4}: a 7-pixel square outline.
  const int32_t top = v - 3, left = h - 3, bottom = v + 4, right = h + 4;
  invert_hline(area, left, right, top);
  invert_hline(area, left, right, bottom - 1);
  invert_vline(area, left, top + 1, bottom - 1);
  invert_vline(area, right - 1, top + 1, bottom - 1);
}

void draw_corner_brackets(BwrkEditArea& area, const QDRect& box) {
  // Each L is 7 pixels each way, 2 pixels outside the box; its corner pixel
  // is inverted once.
  const int32_t top = box.top - 2, left = box.left - 2;
  const int32_t bottom = box.bottom + 1, right = box.right + 1;
  invert_hline(area, left, left + 7, top);
  invert_vline(area, left, top + 1, top + 7);
  invert_hline(area, right - 6, right + 1, top);
  invert_vline(area, right, top + 1, top + 7);
  invert_hline(area, left, left + 7, bottom);
  invert_vline(area, left, bottom - 6, bottom);
  invert_hline(area, right - 6, right + 1, bottom);
  invert_vline(area, right, bottom - 6, bottom);
}

void draw_mosaic_outlines(BwrkEditArea& area) {
  canvas* d = area.document;
  bp::Surface* s = area.surface;
  if (d == nullptr || s == nullptr || d->mosaic_lists[kMosaicTileRing].next == nullptr) return;
  const QDRect& clip = area.visible;
  const auto plot = [&](int32_t h, int32_t v) {
    if (h < clip.left || h >= clip.right || v < clip.top || v >= clip.bottom) return;
    if (h < 0 || v < 0 || h >= s->width() || v >= s->height()) return;
    s->pixels()[size_t(v) * size_t(s->width()) + size_t(h)] = 0xFFFF0000u;
  };
  ListLinks* head = &d->mosaic_lists[kMosaicTileRing];
  for (ListLinks* l = head->next; l != head; l = l->next) {
    const MosaicTile* t = tile_of(l);
    if ((t->flags & 1) == 0 || t->shape == nullptr) continue;
    const TilePoint* v = tile_vertices(t->shape);
    for (int16_t i = 0; i < t->shape->n; ++i) {
      const QDPoint a = canvas_picture_fixed_to_view(d, LongPoint{v[i].x, v[i].y});
      const QDPoint b = canvas_picture_fixed_to_view(d, LongPoint{v[i + 1].x, v[i + 1].y});
      // Bresenham from a to b, both ends drawn.
      int32_t x = a.h, y = a.v;
      const int32_t dx = std::abs(b.h - a.h), dy = -std::abs(b.v - a.v);
      const int32_t sx = a.h < b.h ? 1 : -1, sy = a.v < b.v ? 1 : -1;
      for (int32_t err = dx + dy;;) {
        plot(x, y);
        if (x == b.h && y == b.v) break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          x += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y += sy;
        }
      }
    }
  }
}

void draw_layer_boxes(BwrkEditArea& area, cruiser* parent) {
  // The layers the adjuster drags are drawn where they go at the release.
  if (parent == nullptr || layer_adjuster_dragging_layers()) return;
  int32_t selected = 0;
  if (area.document != nullptr)
    walk_selected_layers(area.document, false, [&](cruiser*) { ++selected; });
  mark_layers_in(area, parent, selected);
}

void draw_document_window(BwrkEditArea& area) {
  canvas* d = area.document;
  if (d == nullptr) return;
  tools::CTool* tool = current_tool();
  if (tool != nullptr && IsCurrentEditArea(&area)) tool->HideFeedback(&area, false);
  area.DrawBackground();
  if (tool == nullptr || tool->UsesRegionRedraw()) {
    if (!state().switches.immediate) {
      // While auto-painting batches the updates, what waits is drawn by a
      // later update, and the overlays come with it.
      const QDRect whole{0, 0, int16_t(d->height), int16_t(d->width)};
      merge_view_update_rect(d, &whole, nullptr);
      if (!pending_view_updates().rects.empty()) {
        area.Invalidate();
        if (BwrkDocWindow* w = FindViewDocWindow(area)) DrawDocWindowControls(*w);
        return;
      }
    } else {
      draw_picture_view(&area, nullptr, nullptr);
    }
  } else {
    draw_picture_view(&area, nullptr, nullptr);
  }
  draw_mosaic_outlines(area);
  if (get_current_picture() == d) {
    // The handles are drawn only on the current document's view, and the
    // whole picture just drawn covers them; left counted as shown, the
    // show below would do nothing and they would stay away.
    forget_frisket_handles_shown();
    d->view_layout.marked_rect_in_view =
        EditAreaPictureRectToVisibleView(area, &d->view_layout.marked_rect);
    if (d->current_floater != nullptr && current_tool_id() == tools::kFloaterAdjusterTool)
      draw_layer_boxes(area, d);
    // A path-editing tool shows the outlines and handles of the selected
    // shapes over the picture just drawn.
    if (is_shape_point_tool_active(true)) draw_picture_shape_outlines(&area);
    if (current_tool_id() == tools::kPathAdjusterTool && has_active_selection(d, nullptr)) {
      show_frisket_outlines(&area, true);
    }
  }
  // The guides came with the picture (merge_view_update_rect draws them).
  // The rulers and the box where they meet, over the picture's edge.
  draw_ruler_origin(&area);
  d->view_layout.redraw_ruler_origin = 0;
  // The window's own controls (buttons, zoom slider) stand beside the view.
  if (BwrkDocWindow* w = FindViewDocWindow(area)) DrawDocWindowControls(*w);
}

void redraw_document_window(BwrkEditArea& area) {
  area.Invalidate();
  const bool was = state().switches.immediate;
  state().switches.immediate = true;
  draw_document_window(area);
  state().switches.immediate = was;
}

bool DocWindowUpdate(bp::WindowRef window) {
  return DocWindowUpdate(window, bp::Region());
}

bool DocWindowUpdate(bp::WindowRef window, const bp::Region& invalid) {
  BwrkEditArea* area = AsBwrkEditArea(FindViewOfWindow(window));
  if (area == nullptr || area->document == nullptr) return false;
  const bool held = script_display_held();
  if (invalid.empty() || window == nullptr) {
    if (held)
      hold_update(*area, nullptr);
    else
      draw_document_window(*area);
    return true;
  }
  const bp::RegionRect b = invalid.bounds();
  const QDRect local{
      clamp_view(b.top - window->bounds.top), clamp_view(b.left - window->bounds.left),
      clamp_view(b.bottom - window->bounds.top), clamp_view(b.right - window->bounds.left)};
  const QDRect shown = EditAreaPictureRectToVisibleView(*area, nullptr);
  if (!rect_holds(shown, local)) {
    if (held)
      hold_update(*area, nullptr);
    else
      draw_document_window(*area);
    return true;
  }
  const QDRect picture_rect = EditAreaViewRectToPicture(*area, local);
  if (held)
    hold_update(*area, &picture_rect);
  else
    merge_view_update_rect(area->document, &picture_rect, nullptr);
  return true;
}

bool script_display_held() {
  return state().script_display && script_is_playing();
}

bool pace_script_display(bool playing) {
  RedrawState& s = state();
  const uint32_t now = TickCount();
  if (playing) {
    if (!s.script_display) {
      s.script_display = true;
      s.last_script_display = now;
      return false;
    }
    if (now - s.last_script_display < kScriptDisplayTicks) return false;
  } else {
    if (!s.script_display) return false;
    s.script_display = false;
  }
  s.last_script_display = now;
  show_held_updates();
  return true;
}

void update_document_window_now(BwrkEditArea& area) {
  bp::WindowRef w = area.platform_window();
  if (w == nullptr || w->update_region.empty()) return;
  const bp::Region invalid = w->update_region;
  bp::BeginUpdate(w);
  bp::EndUpdate(w);
  DocWindowUpdate(w, invalid);
}

void invalidate_picture_in_views(canvas* document, const QDRect& picture_rect) {
  if (document == nullptr) return;
  BwrkEditArea* area = AsBwrkEditArea(document->edit_area);
  if (area == nullptr || qd_rect_empty(picture_rect)) return;
  InvalidateViewRect(*area, EditAreaPictureRectToVisibleView(*area, &picture_rect));
}

void invalidate_view(EditArea* record, const QDRect* view_rect, bool now) {
  BwrkEditArea* area = AsBwrkEditArea(record);
  if (area == nullptr) return;
  if (view_rect != nullptr)
    InvalidateViewRect(*area, *view_rect);
  else
    area->Invalidate();
  if (now) update_document_window_now(*area);
}

void show_stroke_rect(const QDRect* picture_rect) {
  canvas* document = tools::paint_stroke_state().stroke_picture;
  if (picture_rect == nullptr || document == nullptr) return;
  BwrkEditArea* area = AsBwrkEditArea(document->edit_area);
  if (area == nullptr) return;
  invalidate_picture_in_views(document, *picture_rect);
  update_document_window_now(*area);
}

void inval_all_document_views() {
  for (int32_t i = 0; i < bw::views::open_document_count(); ++i)
    inval_picture_view(bw::views::document_at(i));
}

void toggle_tracing_paper(bool force) {
  if (!force && picture_globals().clone_source == nullptr) return;
  const bool on = !tracing_paper_shown();
  set_tracing_paper_shown(on);
  menus::UpdateCommandControls(menus::kConditionTracingPaperControls,
                               on ? menus::kConditionHolds : menus::kConditionFails);
  menus::UpdateCommandControls(menus::kConditionTracingPaper,
                               on ? menus::kConditionHolds : menus::kConditionFails);
  notify_data_source_state(kSourceTracingPaperShown, on, true);
  notify_data_source_state(kSourceCloneSourceChanged, false, true);
  GridSettings& grid = grid_settings();
  if (on && grid.perspective != 0 && grid.shown != 0) {
    grid.shown = 0;
    menus::UpdateCommandControls(menus::kConditionGridLabel, menus::kConditionFails);
    menus::UpdateCommandControls(menus::kConditionPerspectiveGridLabel, menus::kConditionFails);
  }
  inval_all_document_views();
}

bool toggle_impasto_display() {
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  canvas* d = area != nullptr ? area->document : nullptr;
  if (d == nullptr) return false;
  const bool existed = d->emap != nullptr;
  if (const Status mapped = ensure_impasto_map(d); !mapped.ok()) {
    report_failure(mapped);
    return false;
  }
  const bool on = d->impasto_shown == 0;
  d->impasto_shown = on ? 1 : 0;
  write_impasto_toggle_record(on ? 1 : 0);
  // A fresh map holds a flat depth, which shows nothing to draw again.
  if (existed) inval_picture_view(d);
  // The window's impasto button shows the new state whoever toggled it.
  if (BwrkDocWindow* w = FindViewDocWindow(*area)) {
    for (BwrkView* child : w->children())
      if (auto* button = dynamic_cast<BwrkImpastoButton*>(child)) button->UpdateState();
    DrawDocWindowControls(*w);
  }
  menus::UpdateCommandControls(menus::kConditionImpastoShown,
                               on ? menus::kConditionFails : menus::kConditionHolds);
  return true;
}

void set_brush_cursor(EditArea* area) {
  GeneralPreferences& prefs = general_preferences();
  int16_t shape = prefs.i16(kPrefCursorShape);
  if (shape < 0 || shape >= kBrushCursorShapes) {
    shape = 0;
    prefs.set_i16(kPrefCursorShape, 0);
  }
  // The ghost's own cursor only where the ghost shows the brush: where it
  // cannot be shown (a wet layer, no image) the user keeps the brush
  // cursor, not a pointer that draws no brush at all.
  const CBrushGhost* ghost = GetBrushGhost(area);
  if (prefs.u8(gp::kEnhancedBrushGhost) != 0 && ghost != nullptr && ghost->IsShown()) {
    SetCursorById(kBrushGhostCursor, true, nullptr);
    return;
  }
  const uint32_t colour = uint32_t(prefs.i32(kPrefCursorColour)) & 0xFFFFFFu;
  SetCursorById(state().cursor_ids[size_t(shape)], true, &colour);
}

void draw_brush_size_circle(BwrkEditArea& area, const QDRect& r) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // A pixel is on the outline when its centre is inside the oval and one of
  // its four neighbours' is not: each outline pixel is inverted once.
  const double a = w / 2.0, b = h / 2.0;
  const double ch = r.left + a, cv = r.top + b;
  const auto inside = [&](int32_t x, int32_t y) {
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
    const double dx = (x + 0.5 - ch) / a, dy = (y + 0.5 - cv) / b;
    return dx * dx + dy * dy <= 1.0;
  };
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (inside(x, y) &&
          (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
        invert_pixel(area, x, y);
}

void resize_brush_feedback() {
  BrushSizeFeedback& fb = state().feedback;
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  tools::variant_swap_state& swap = tools::get_variant_swap();
  brush_variant* variant = tools::variant_swap_variant_or_current(swap);
  if (area == nullptr || variant == nullptr) return;
  // The circle is drawn by inverting pixels: drawn again it is gone.
  if (fb.shown) draw_brush_size_circle(*area, fb.circle);
  float size =
      fb.radius_change * float(EditAreaInverseZoom(*area)) / float(kSixteenOne) + variant->radius;
  // A missing largest radius (read as 0) is no limit: the clamp would set
  // every dragged size to 0.
  const float max = Quarn::Brushwerk::GetMaxBrushRadius();
  if (max > 0.0f && size >= max)
    size = Quarn::Brushwerk::GetMaxBrushRadiusClamp();
  else
    size = std::max(size, 1.0f);
  const auto fixed = [](float v) { return int32_t(std::trunc(double(v) * kSixteenOne + 0.5)); };
  set_variant_size(fixed(size), tools::variant_swap_effective_variant(swap) != nullptr);
  record_brush_parameter32(kParameterMaxSizeSlider, fixed(current_brush_variant().radius));
  build_brush_if_needed(false);
  fb.shown = false;
}
