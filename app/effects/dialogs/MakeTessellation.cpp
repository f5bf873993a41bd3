#include "app/effects/dialogs/MakeTessellation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "BrushEngine/dabs/ColourVariability.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/MosaicGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/VlrStore.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/DelegateSpaceBar.h"
#include "app/effects/dialogs/MosaicLaying.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/EventDelegate.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Random.h"

namespace bw::effectsdialogs {
namespace tessellation_detail {

namespace fx = bw::effectsclassic;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using fx::DelaunayMode;
using fx::DelaunayPoint;

TessellationState g_state;

// The tiles made here: width 10, length 8, pressure 0.5, grout 2, cut angle
// 0.25, length and width variation 1/16, grout variation 0.3125.
constexpr int32_t kTessellationStyle[kTileStyleValues] = {0xA0000, 0x80000, 0x8000, 0x20000,
                                                          0x4000,  0x1000,  0x1000, 0x5000};
constexpr uint32_t kTriangleColour = 0x800000;
constexpr uint32_t kCellColour = 0x000080;

void corners(int32_t w, int32_t h, DelaunayPoint out[3]) {
  out[0] = {1.7 * w, -0.2 * h};
  out[1] = {-0.7 * w, -0.2 * h};
  out[2] = {0.5 * w, 2.5 * h};
}

bool new_subdivision() {
  TessellationState& s = g_state;
  if (s.table != nullptr) vlr_destroy_table(s.table);
  s.subdivision = nullptr;
  s.point_count = 0;
  s.table = vlr_create_table(kMosaicPageBytes, kMosaicPageDescriptors);
  if (s.table == nullptr) return false;
  DelaunayPoint c[3];
  corners(s.width, s.height, c);
  s.subdivision = fx::subdivision_new(s.table, c[0], c[1], c[2]);
  return s.subdivision != nullptr;
}

bool inside_triangle(const DelaunayPoint& p) {
  DelaunayPoint c[3];
  corners(g_state.width, g_state.height, c);
  return fx::ccw(c[0], c[1], p) && fx::ccw(c[1], c[2], p) && fx::ccw(c[2], c[0], p);
}

DelaunayPoint candidate() {
  const int64_t r1 = random16(), r2 = random16();
  constexpr int64_t kMargin = int64_t(20) << 16;
  return {double(int64_t(g_state.width + 40) * r1 - kMargin) / 65536.0,
          double(int64_t(g_state.height + 40) * r2 - kMargin) / 65536.0};
}

// The smallest squared distance from p to the corners of its triangle; false
// when it cannot be located.
bool nearest_distance(const DelaunayPoint& p, double* out) {
  fx::QuadEdge* e = fx::subdivision_locate(g_state.subdivision, p);
  if (e == nullptr) return false;
  const DelaunayPoint a = fx::Org(e), b = fx::Dest(e), c = fx::Dest(fx::Onext(e));
  auto d2 = [&](const DelaunayPoint& q) {
    return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
  };
  *out = std::min({d2(a), d2(b), d2(c)});
  return true;
}

bool insert_counted(const DelaunayPoint& p) {
  fx::DelaunayBox box;
  if (!fx::subdivision_insert_site(g_state.subdivision, p, &box)) return false;
  ++g_state.point_count;
  return true;
}

// The clone source's lightness 0..1 at a picture point, false without one.
bool clone_lightness(const DelaunayPoint& p, double* out) {
  if (!menus::clone_source_usable_now()) return false;
  EnginePixel px = 0xFF000000u;
  FetchCanvasSourceRow(int16_t(std::lround(p.y)), int16_t(std::lround(p.x)), 1, &px);
  *out = (0.3 * ((px >> 16) & 0xFF) + 0.59 * ((px >> 8) & 0xFF) + 0.11 * (px & 0xFF)) / 255.0;
  return true;
}

int32_t spaced_points(TessellationAction action) {
  const bool by_clone = action != TessellationAction::kEven;
  if (by_clone && !menus::clone_source_usable_now()) return 0;
  const double area = 0.6 * (g_state.width + 40) * double(g_state.height + 40);
  int32_t added = 0;
  for (int32_t i = 0; i < kTessellationMostCandidates && added < kTessellationCandidates; ++i) {
    const DelaunayPoint p = candidate();
    if (!inside_triangle(p)) continue;
    double nearest = 0;
    if (!nearest_distance(p, &nearest)) continue;
    double limit = g_state.point_count > 0 ? area / g_state.point_count : 0;
    if (by_clone) {
      double l = 0;
      if (!clone_lightness(p, &l)) continue;
      if (action == TessellationAction::kBrightDense) l = 1 - l;
      limit *= 0.1 + 0.9 * l;
    }
    if (i > 0 && limit > nearest) continue;
    if (insert_counted(p)) ++added;
  }
  return added;
}

// The walk of a drag: the last point placed from, and how far along the
// next segment the next point is.
struct Walk {
  DelaunayPoint last;
  double remaining = 0;
  bool pairs = false;
  void place(const DelaunayPoint& p, double dx, double dy) {
    if (!pairs) {
      voronoi_add_site(int32_t(p.x * 65536), int32_t(p.y * 65536));
      return;
    }
    const double half = g_state.pair_width / 65536.0 / 2;
    const double length = std::hypot(dx, dy);
    const double nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 1;
    voronoi_add_site(int32_t((p.x + nx * half) * 65536), int32_t((p.y + ny * half) * 65536));
    voronoi_add_site(int32_t((p.x - nx * half) * 65536), int32_t((p.y - ny * half) * 65536));
  }
  void advance(const DelaunayPoint& to) {
    const double spacing = g_state.point_spacing / 65536.0;
    const double dx = to.x - last.x, dy = to.y - last.y;
    const double d = std::hypot(dx, dy);
    double at = remaining;
    while (at <= d && spacing > 0) {
      place({last.x + dx * at / d, last.y + dy * at / d}, dx, dy);
      at += spacing;
    }
    remaining = at - d;
    last = to;
  }
};

DelaunayPoint point_of(TilePoint p) {
  return {p.x / 65536.0, p.y / 65536.0};
}

// --- The overlay -------------------------------------------------------------------

void draw_overlay(canvas* c, void* record, PreciseLine line) {
  const TessellationState& s = g_state;
  if (!s.overlay_active || s.subdivision == nullptr || c == nullptr || c->width != s.width ||
      c->height != s.height)
    return;
  const uint32_t colour =
      s.display_mode == DelaunayMode::kTriangles ? kTriangleColour : kCellColour;
  fx::subdivision_overlay_lines(
      s.subdivision, s.display_mode, [&](const DelaunayPoint& a, const DelaunayPoint& b) {
        line(record, DoublePoint{a.x, a.y}, DoublePoint{b.x, b.y}, colour, 0x10000);
      });
}

void redraw(canvas* c) {
  if (c != nullptr) inval_picture_rect(c, QDRect{0, 0, c->height, c->width});
}

// --- The dialog ----------------------------------------------------------------------

constexpr int16_t kCountItem = 2;
constexpr int16_t kDisplayItem = 4;
constexpr int16_t kActionItem = 5;

class VoronoiEventDelegate : public IEventDelegate {
 public:
  void HandleEvent(const DocEventContext& context) override;
};

void VoronoiEventDelegate::HandleEvent(const DocEventContext& context) {
  BwrkEditArea* area = edit_area();
  if (area == nullptr) return;
  // The space bar held: the press zooms or scrolls the view.
  if (bw::effectsclassic::space_bar_view_press(GetEditAreaDocument(*area), context)) return;
  set_arrow_cursor();
  const bool pairs = (context.modifiers & bp::kModifierCommand) != 0;
  const int32_t dh = context.global_where.h - context.where.h;
  const int32_t dv = context.global_where.v - context.where.v;
  std::vector<VoronoiSample> samples;
  auto sample = [&](QDPoint global) {
    const LongPoint p =
        EditAreaViewToPictureFx(*area, QDPoint{int16_t(global.v - dv), int16_t(global.h - dh)});
    samples.push_back({TilePoint{p.x, p.y}, 3});
  };
  sample(QDPoint{int16_t(context.global_where.v), int16_t(context.global_where.h)});
  QDPoint at{};
  while (bp::StillDown()) {
    bp::GetGlobalMouse(&at);
    sample(at);
  }
  voronoi_track_points(samples, pairs);
  redraw(GetEditAreaDocument(*area));
}

struct DialogState {
  VoronoiEventDelegate* delegate = nullptr;
  canvas* document = nullptr;
};

void show_count(bp::ModalDialog& dialog) {
  if (bp::DialogItem* item = dialog.Find(kCountItem))
    item->text = std::to_string(g_state.point_count);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (item == kDisplayItem) {
    if (const bp::DialogChoice* c = dialog.FindChoice(kDisplayItem); c != nullptr && c->chosen >= 0)
      g_state.display_mode = DelaunayMode(c->chosen + 1);
    redraw(state->document);
  }
  if (item == kActionItem) {
    bp::DialogChoice* c = dialog.FindChoice(kActionItem);
    if (c != nullptr && c->chosen >= 0) {
      run_tessellation_action(TessellationAction(c->chosen + 1));
      c->chosen = -1;
      redraw(state->document);
    }
  }
  show_count(dialog);
}

// Document presses go to the delegate; Escape presses the count, which does
// nothing, so that only OK ends the dialog.
bool filter(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event, int16_t* item) {
  auto* state = static_cast<DialogState*>(data);
  if (event.what == bp::kNullEvent) {
    bw::effectsclassic::set_delegate_cursor(state->document, event, kArrowCursorId);
    return false;
  }
  if (event.what == bp::kKeyDownEvent) {
    const auto key = char(event.message & 0xFF);
    if (key == 27 || (key == '.' && (event.modifiers & bp::kModifierCommand) != 0)) {
      *item = 0;
      return true;
    }
    return false;
  }
  IEventDelegate* delegate = state->delegate;
  if (!DeliverDocumentPress(delegate, event)) return false;
  show_count(dialog);
  *item = 0;
  return true;
}

bool run_dialog(canvas* document) {
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kTessellationDialog, &dialog)) return false;
  bp::DialogChoice display;
  display.number = kDisplayItem;
  display.texts = {localized_string_or(1, 481, "Triangles").ToStdString(),
                   localized_string_or(1, 482, "Voronoi cells").ToStdString(),
                   localized_string_or(1, 483, "Centroid cells").ToStdString()};
  display.chosen = int32_t(g_state.display_mode) - 1;
  bp::DialogChoice actions;
  actions.number = kActionItem;
  actions.texts = {localized_string_or(1, 484, "Clear").ToStdString(),
                   localized_string_or(1, 485, "Random points").ToStdString(),
                   localized_string_or(1, 486, "Evenly spaced points").ToStdString(),
                   localized_string_or(1, 487, "Dense where the clone is dark").ToStdString(),
                   localized_string_or(1, 488, "Dense where the clone is bright").ToStdString()};
  const bool clone = menus::clone_source_usable_now();
  actions.enabled = {true, true, true, clone, clone};
  dialog.choices = {display, actions};
  for (bp::DialogItem& item : dialog.items)
    if (item.number == kDisplayItem || item.number == kActionItem)
      item.kind = bp::DialogItemKind::kUserItem;
  VoronoiEventDelegate delegate;
  DialogState state{&delegate, document};
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &state;
  dialog.filter = &filter;
  show_count(dialog);
  delegate.Attach(AsBwrkEditArea(document->edit_area), reinterpret_cast<uintptr_t>(&dialog));
  set_arrow_cursor();
  menus::disable_menus(true);
  // The dialog has no Cancel: however its loop ends, the points placed are
  // made into tiles.
  bp::RunModalDialog(dialog);
  menus::disable_menus(false);
  delegate.Attach(nullptr, 0);
  return true;
}

// Wholly outside the canvas, in whole pixels.
bool outside_canvas(const canvas* c, const TilePolygon* p) {
  const int32_t* b = p->bounds;  // xmin, ymin, xmax, ymax
  return (b[1] >> 16) >= c->height || (b[0] >> 16) >= c->width || ((b[3] + 0xFFFF) >> 16) <= 0 ||
         ((b[2] + 0xFFFF) >> 16) <= 0;
}

MosaicTile* make_tile(canvas* c, std::span<const DelaunayPoint> polygon, const DelaunayPoint& at,
                      int16_t style, bool from_clone, bool* out_of_store) {
  uint32_t colour = current_colour_slot().rgb & 0x00FFFFFFu;
  if (from_clone) {
    EnginePixel px = 0xFF000000u | colour;
    FetchCanvasSourceRow(int16_t(at.y), int16_t(at.x), 1, &px);
    colour = px & 0x00FFFFFFu;
  }
  colour = tile_colour_variation(colour);
  TilePolygon* raw = vlr_new_polygon(int16_t(polygon.size()));
  MosaicTile* tile = raw != nullptr ? vlr_new_record() : nullptr;
  if (tile == nullptr) {
    if (raw != nullptr) mosaic_free(raw);
    *out_of_store = true;
    return nullptr;
  }
  tile->colour = colour;
  tile->style_id = style;
  TilePoint* v = tile_vertices(raw);
  for (size_t i = 0; i < polygon.size(); ++i)
    v[i] = TilePoint{int32_t(std::trunc(polygon[i].x * 65536 + 0.5)),
                     int32_t(std::trunc(polygon[i].y * 65536 + 0.5))};
  v[polygon.size()] = v[0];
  polygon_compute_bounds(raw);
  const int32_t grout = mosaic_settings().values[kStyleGrout];
  TilePolygon* shape = outside_canvas(c, raw) ? nullptr : inset_polygon(raw, -grout / 2);
  mosaic_free(raw);
  // A cell that reaches the canvas only with the grout it loses would be a
  // tile nobody sees, recorded and undone all the same.
  if (shape != nullptr) {
    polygon_compute_bounds(shape);
    if (outside_canvas(c, shape)) {
      mosaic_free(shape);
      shape = nullptr;
    }
  }
  if (shape == nullptr) {
    vlr_free_record(tile);
    return nullptr;
  }
  tile->shape = shape;
  TilePolygon* copy = copy_tile_polygon(shape);
  TilePolygon* outline = nullptr;
  if (copy != nullptr) {
    polygon_orient(copy, 0);
    polygon_orient(shape, 1);
    outline = offset_polygon(copy, grout);
    mosaic_free(copy);
  }
  if (outline == nullptr) {
    vlr_free_record(tile);
    *out_of_store = true;
    return nullptr;
  }
  polygon_compute_bounds(outline);
  polygon_orient(outline, 1);
  tile->outline = outline;
  return tile;
}

}  // namespace tessellation_detail

namespace td = tessellation_detail;

TessellationState& tessellation_state() {
  return td::g_state;
}

bool tessellation_begin(int32_t width, int32_t height) {
  td::g_state.width = width;
  td::g_state.height = height;
  td::g_state.display_mode = bw::effectsclassic::DelaunayMode::kCentroidCells;
  random_state_a = {kRandomFallbackSeed, 1};
  return td::new_subdivision();
}

void tessellation_end() {
  TessellationState& s = td::g_state;
  if (s.table != nullptr) vlr_destroy_table(s.table);
  s.table = nullptr;
  s.subdivision = nullptr;
  s.overlay_active = false;
}

bool voronoi_add_site(int32_t x, int32_t y) {
  const TessellationState& s = td::g_state;
  if (s.subdivision == nullptr || x < 0 || y < 0 || x >= (s.width << 16) || y >= (s.height << 16))
    return false;
  return td::insert_counted({x / 65536.0, y / 65536.0});
}

int32_t run_tessellation_action(TessellationAction action) {
  if (td::g_state.subdivision == nullptr) return 0;
  switch (action) {
    case TessellationAction::kClear:
      td::new_subdivision();
      return 0;
    case TessellationAction::kRandom: {
      int32_t added = 0;
      for (int32_t i = 0; i < kTessellationCandidates; ++i) {
        const bw::effectsclassic::DelaunayPoint p = td::candidate();
        if (td::inside_triangle(p) && td::insert_counted(p)) ++added;
      }
      return added;
    }
    case TessellationAction::kEven:
    case TessellationAction::kDarkDense:
    case TessellationAction::kBrightDense:
      return td::spaced_points(action);
  }
  return 0;
}

void voronoi_track_points(const std::vector<VoronoiSample>& samples, bool pairs) {
  if (samples.empty()) return;
  td::Walk walk;
  walk.pairs = pairs;
  walk.last = td::point_of(samples[0].at);
  walk.remaining = td::g_state.point_spacing / 65536.0;
  if (!pairs) voronoi_add_site(samples[0].at.x, samples[0].at.y);
  std::vector<bw::effectsclassic::DelaunayPoint> ring{walk.last};
  bw::effectsclassic::DelaunayPoint newest = walk.last;
  for (size_t i = 1; i < samples.size(); ++i) {
    const bw::effectsclassic::DelaunayPoint p = td::point_of(samples[i].at);
    const double d2 = (p.x - ring.back().x) * (p.x - ring.back().x) +
                      (p.y - ring.back().y) * (p.y - ring.back().y);
    if (d2 <= (samples[i].ticks > 2 ? 1.0 : 9.0)) continue;
    ring.push_back(p);
    newest = p;
    if (ring.size() > 4) ring.erase(ring.begin());
    if (ring.size() == 4) {
      bw::effectsclassic::DelaunayPoint& mid = ring[2];
      const bw::effectsclassic::DelaunayPoint &a = ring[1], &b = ring[3];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const double off =
          len > 0 ? std::fabs((b.x - a.x) * (a.y - mid.y) - (a.x - mid.x) * (b.y - a.y)) / len : 0;
      if (off < 5) mid = {(a.x + 2 * mid.x + b.x) / 4, (a.y + 2 * mid.y + b.y) / 4};
      walk.advance(mid);
    }
  }
  walk.advance(newest);
}

int32_t tessellate_to_tiles(canvas* c, bw::effectsclassic::DelaunaySubdivision* s,
                            bw::effectsclassic::DelaunayMode mode) {
  if (c == nullptr || s == nullptr) return 0;
  begin_progress(localized_string_or(1, kTessellationProgressEntry, "Making tiles"));
  const int16_t style = find_or_add_tile_style(c, td::kTessellationStyle);
  const bool from_clone =
      Quarn::Brushwerk::Tools::engine_clone_colour_active() && td::menus::clone_source_usable_now();
  std::vector<MosaicTile*> made;
  bool out_of_store = style < 0;
  const int32_t records = std::max(s->record_count, 1);
  int32_t visited = 0;
  bw::effectsclassic::subdivision_tile_polygons(
      s, mode,
      [&](std::span<const bw::effectsclassic::DelaunayPoint> polygon,
          const bw::effectsclassic::DelaunayPoint& at) {
        if (out_of_store) return false;
        update_progress_clamped(int32_t(int64_t(++visited) * 65536 / records), true);
        MosaicTile* tile = td::make_tile(c, polygon, at, style, from_clone, &out_of_store);
        if (tile == nullptr) return !out_of_store;
        add_made_tile(c, tile);
        made.push_back(tile);
        return true;
      });
  end_progress();
  // A cancel during the progress has no further effect.
  clear_user_cancelled();
  if (out_of_store) show_alert(kAlertOutOfMemory);
  MarkDocumentChanged(c, true);
  // No tiles is still a tessellation: its record says so (and there is
  // nothing to undo).
  if (made.empty())
    write_lay_tiles_record(c, made);
  else
    record_laid_tiles(c, made);
  return int32_t(made.size());
}

Status finish_tessellation(canvas* c) {
  clear_user_cancelled();
  const QDRect whole{0, 0, c->height, c->width};
  if (push_undo_entry(c, kUndoMosaicInit, bw::scriptcore::kRecordInitMosaic, false))
    add_rect_to_undo_entry(c, whole, false);
  if (!init_mosaic(c)) {
    finish_undo_entry();
    undo_command(true);
    tessellation_end();
    return Status::alert(kAlertMosaicNotStarted, kVXErrNoMemory);
  }
  alloc_tile_renderer(c);
  if (count_tiles(c) > 0) clear_tiles_into_undo(c);
  mosaic_options().respect_edge = false;
  forget_edge_tiles();
  fill_canvas_with_grout(c, false);
  MarkDocumentChanged(c, true);
  td::redraw(c);
  write_plain_mosaic_record(bw::scriptcore::kRecordResetMosaic);
  tessellate_to_tiles(c, td::g_state.subdivision, td::g_state.display_mode);
  rerender_all_tiles(c, true);
  tessellation_end();
  td::menus::update_menus();
  finish_undo_entry();
  td::redraw(c);
  return Status::success();
}

Status make_tessellation() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->edit_area == nullptr) return Status::success();
  if (!tessellation_begin(document->width, document->height))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  td::g_state.overlay_active = true;
  effect_overlay_drawing.connect(&td::draw_overlay);
  const bool shown = td::run_dialog(document);
  effect_overlay_drawing.disconnect(&td::draw_overlay);
  td::g_state.overlay_active = false;
  if (!shown) {
    tessellation_end();
    return Status::alert(kAlertDialogNotLoaded, kVXErrGeneral);
  }
  return finish_tessellation(document);
}

void register_make_tessellation() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point(
      "make_tessellation_command", [](const menus::EffectArguments&) {
        const Status done = make_tessellation();
        if (!done.ok() && !done.cancelled()) show_status(done);
        return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
      });
}

void reset_make_tessellation_for_tests() {
  tessellation_end();
  td::g_state = TessellationState{};
}

}  // namespace bw::effectsdialogs
