#include "app/effects/dialogs/AutoClone.h"

#include <algorithm>
#include <cstring>

#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PaintContext.h"
#include "app/brushes/CloneState.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ToolModes.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeChecks.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "rip/Random.h"
#include "rip/Tiles.h"

namespace bw::effectsdialogs {
namespace auto_clone_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using Quarn::Brushwerk::Tools::current_paint_target;
using Quarn::Brushwerk::Tools::finish_paint_undo;
using Quarn::Brushwerk::Tools::push_paint_undo;
using Quarn::Brushwerk::Tools::resolve_stroke_target;

constexpr int32_t kTileSide = 240;
constexpr uint32_t kRefreshTicks = 60;
// The classic dab types; the others (bristles, models) cannot be plotted
// one dab at a time.
constexpr int32_t kLastPlottedDabType = 4;
// "the brush can clone automatically"
constexpr int16_t kConditionCloneBrushMode = 74;
// "the current variant is painted by a brush model" (not one dab at a time)
constexpr int16_t kConditionBrushModelVariant = 77;
constexpr int16_t kAlertNoStrokeTarget = 606;
// A watercolour variant over a layer of another kind, and another variant
// over a watercolour layer.
constexpr int16_t kAlertWatercolourOnly = 51;
constexpr int16_t kAlertNotWatercolourLayer = 130;

AutoCloneLimits g_limits;

int64_t tile_memory_limit() {
  return g_limits.tile_memory > 0 ? g_limits.tile_memory : GetTileMemoryLimit();
}

int32_t tiles_spanned(int32_t from, int32_t to) {
  if (to <= from) return 0;
  return (to - 1) / kTileSide - from / kTileSide;
}

int64_t tile_count(const QDRect& r) {
  if (r.bottom <= r.top || r.right <= r.left) return 0;
  return int64_t(tiles_spanned(r.top, r.bottom) + 1) * (tiles_spanned(r.left, r.right) + 1);
}

QDRect intersect(const QDRect& a, const QDRect& b) {
  QDRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
  if (r.bottom <= r.top || r.right <= r.left) return QDRect{0, 0, 0, 0};
  return r;
}

QDRect offset(const QDRect& r, int32_t dh, int32_t dv) {
  return {int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv), int16_t(r.right + dh)};
}

brush_variant* variant() {
  return engine_current_variant();
}

bool variant_clones() {
  const brush_variant* v = variant();
  return v != nullptr && bw::effectsclassic::clone_source_available() && v->clone_sample != 0;
}

// The paint target's size and its origin on the canvas.
struct Target {
  picture* plane = nullptr;
  int32_t h = 0, v = 0;
};

Target paint_target() {
  Target t;
  t.plane = current_paint_target();
  if (auto* l = dynamic_cast<layer*>(t.plane)) {
    t.h = l->origin_h;
    t.v = l->origin_v;
  }
  return t;
}

int32_t random_coordinate(int32_t low, int32_t high) {
  const int64_t span = (int64_t(high) << 16) - (int64_t(low) << 16);
  return int32_t((int64_t(low) << 16) + int64_t(random16()) * span / 65536);
}

void refresh(canvas* document, const QDRect& r) {
  add_view_update_rect(document, &r, nullptr);
}

// One dab at a random place of `piece` (target coordinates).
void paint_dab(const QDRect& piece) {
  const int32_t x = random_coordinate(piece.left, piece.right);
  const int32_t y = random_coordinate(piece.top, piece.bottom);
  plot_dab_values values;
  values.size = random16();
  values.angle = random16();
  values.rank[0] = random16();
  values.rank[1] = random16();
  values.rank[2] = random16();
  values.grain = 0x10000;
  values.opacity = 0x10000;
  QDRect painted{};
  plot_dab(engine_paint_context(), x, y, &painted, values, nullptr);
}

// Paints `piece` until the stop rule says so; answers the dabs painted.
// `quota` > 0 paints exactly that many; otherwise until `until_tick` (when
// non-zero) or a click.
int32_t paint_piece(canvas* document, const QDRect& piece, const QDRect& update, int32_t quota,
                    uint32_t until_tick) {
  int32_t count = 0;
  uint32_t next_refresh = TickCount() + kRefreshTicks;
  for (;;) {
    if (quota > 0 && count >= quota) break;
    paint_dab(piece);
    ++count;
    if (TickCount() >= next_refresh) {
      refresh(document, update);
      next_refresh = TickCount() + kRefreshTicks;
    }
    if (quota > 0) continue;
    if (until_tick != 0 && TickCount() >= until_tick) break;
    if (mouse_down_pending() || user_cancelled()) break;
  }
  return count;
}

QDRect piece_of(const QDRect& area, const AutoClonePieces& p, int32_t row, int32_t column) {
  const int32_t h = (area.bottom - area.top) / p.rows;
  const int32_t w = (area.right - area.left) / p.columns;
  QDRect r{int16_t(area.top + row * h), int16_t(area.left + column * w),
           int16_t(row == p.rows - 1 ? area.bottom : area.top + (row + 1) * h),
           int16_t(column == p.columns - 1 ? area.right : area.left + (column + 1) * w)};
  return r;
}

bool all_fit(const QDRect& area, const AutoClonePieces& p, bool (*fits)(const QDRect&, QDRect*)) {
  for (int32_t row = 0; row < p.rows; ++row)
    for (int32_t column = 0; column < p.columns; ++column) {
      QDRect grown;
      if (!fits(piece_of(area, p, row, column), &grown)) return false;
    }
  return true;
}

// The selection's bounds on the canvas, or the whole canvas without one.
QDRect painted_area(canvas* document) {
  const QDRect whole{0, 0, document->height, document->width};
  // A document without a view (a script played headless) has no target
  // rectangle worked out: its selection's bounds, else all of it.
  if (document->edit_area == nullptr) {
    const QDRect& m = document->marquee_rect;
    return m.bottom > m.top && m.right > m.left ? intersect(m, whole) : whole;
  }
  const PaintTargetArea a = get_paint_target_area(document, false);
  auto* l = a.on_layer ? dynamic_cast<layer*>(document->current_floater) : nullptr;
  const QDRect r =
      l != nullptr ? offset(l->paint_target_rect, l->origin_h, l->origin_v) : document->target_rect;
  return intersect(r, whole);
}

void record_auto_clone(int32_t count) {
  uint8_t payload[4];
  bp::StoreBE32(payload, uint32_t(count));
  bw::effectsclassic::write_effect_record(kRecordAutoClone, payload, sizeof payload);
}

// After a run: what it painted shown, the document changed, the menus
// again.
void finish_run(canvas* document, const QDRect& update, int32_t count) {
  if (count <= 0) return;
  record_auto_clone(count);
  inval_picture_rect(document, update);
  MarkDocumentChanged(document, true);
  menus::update_menus();
}

bool play_auto_clone(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 12) return false;
  const auto n = int32_t(bp::LoadBE32(bytes + 8));
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  QDRect update{0, 0, 0, 0};
  const int32_t count = auto_clone_paint(painted_area(document), &update, true, n);
  finish_run(document, update, count);
  return true;
}

constexpr ScriptField kFields[] = {
    {.type = ScriptFieldType::kInt32, .label = 96, .shown_minimum = 1, .shown_maximum = 1e9},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordAutoClone, kFields, {.play = &play_auto_clone});

// A layer that draws itself (a plug-in, a shape, a placed picture still
// shown through its transform) would draw over whatever dabs put on it: it
// becomes pixels first.
bool draws_itself(const cruiser* f) {
  if (f->kind == kFloaterPlugin || f->kind == kFloaterShape) return true;
  const auto* l = dynamic_cast<const layer*>(f);
  return f->kind == kFloaterPixel && l != nullptr && l->reference != 0 && l->reference_kind > 0;
}

// The current layer made ready for dabs. A group takes none: the run ends
// without a word, as the menu rule lets it start. A layer that draws itself
// is converted (asked, unless replaying) or the run does not start. A mask
// being edited takes the dabs, not the layer. False ends the run.
bool layer_ready_for_dabs(canvas* document, bool replaying) {
  cruiser* f = document->current_floater;
  if (f == nullptr) return true;
  if (const int16_t channel = current_channel_kind(document); channel >= 2 && channel <= 4)
    return true;
  if (f->kind == kFloaterGroup) return false;
  if (!draws_itself(f)) return true;
  if (document_plugin_host_services().commit_dynamic_layers == nullptr) {
    // Nothing in this process can convert it: saying so beats a silent no.
    show_alert(bw::effectsclassic::kAlertLayerNotConverted);
    return false;
  }
  Status status;
  if (bw::effectsclassic::convert_floater_for_effect(document, !replaying, &status,
                                                     "\"" + f->name.UTF8String() + "\""))
    return true;
  if (!status.ok()) show_status(status);
  return false;
}

}  // namespace auto_clone_detail

namespace acd = auto_clone_detail;
using namespace Quarn::Brushwerk::Tools;

AutoCloneLimits& auto_clone_limits() {
  return acd::g_limits;
}

bool fits_in_tile_memory(const QDRect& r, QDRect* out) {
  QDRect e{0, 0, 0, 0};
  pen_grid_bounds(&e);
  *out = QDRect{int16_t(r.top + e.top - 1), int16_t(r.left + e.left - 1),
                int16_t(r.bottom + e.bottom + 1), int16_t(r.right + e.right + 1)};
  const acd::Target t = acd::paint_target();
  int64_t count = 0;
  if (t.plane != nullptr) {
    const QDRect bounds{0, 0, t.plane->height, t.plane->width};
    count = acd::tile_count(acd::intersect(acd::offset(*out, -t.h, -t.v), bounds));
  }
  canvas* document = get_current_picture();
  if (acd::variant_clones() && document != nullptr) {
    const engine_host_globals& g = engine_state().globals;
    const int32_t dh = g.clone_offset_x != nullptr ? *g.clone_offset_x : 0;
    const int32_t dv = g.clone_offset_y != nullptr ? *g.clone_offset_y : 0;
    const QDRect source{0, 0, document->height, document->width};
    count += acd::tile_count(acd::intersect(acd::offset(*out, dh, dv), source));
  }
  return count * kAutoCloneTileBytes <= acd::tile_memory_limit();
}

AutoClonePieces auto_clone_pieces(const QDRect& area, int32_t tiles_across, int32_t tiles_down,
                                  bool (*fits)(const QDRect&, QDRect*)) {
  AutoClonePieces p;
  while (!acd::all_fit(area, p, fits)) {
    const QDRect piece = acd::piece_of(area, p, 0, 0);
    const bool wide = piece.right - piece.left > piece.bottom - piece.top;
    const bool more_columns = p.columns < tiles_across, more_rows = p.rows < tiles_down;
    if (wide ? more_columns : !more_rows && more_columns)
      ++p.columns;
    else if (more_rows)
      ++p.rows;
    else
      break;
  }
  return p;
}

int32_t auto_clone_paint(const QDRect& area, QDRect* update, bool replaying, int32_t n) {
  *update = QDRect{0, 0, 0, 0};
  canvas* document = get_current_picture();
  if (document == nullptr || (replaying && n <= 0)) return 0;
  // Watercolour dabs go on a watercolour layer, and nothing else does.
  if (const brush_variant* v = acd::variant(); v != nullptr) {
    const cruiser* layer = document->current_floater;
    const bool on_watercolour = layer != nullptr && layer->kind == kFloaterWaterColour;
    if (needs_watercolor_layer(*v) != on_watercolour) {
      show_alert(on_watercolour ? acd::kAlertNotWatercolourLayer : acd::kAlertWatercolourOnly);
      return 0;
    }
  }
  if (!acd::layer_ready_for_dabs(document, replaying)) return 0;
  if (!resolve_stroke_target()) {
    show_alert(acd::kAlertNoStrokeTarget);
    return 0;
  }
  // An image hose needs its nozzle (the user may load one now).
  if (!Quarn::Brushwerk::Tools::ensure_nozzle_loaded()) return 0;
  if (acd::variant_clones()) {
    engine_host_globals& g = engine_state().globals;
    if (tool_modes().clone_type == 0) {
      if (g.clone_offset_x != nullptr) *g.clone_offset_x = 0;
      if (g.clone_offset_y != nullptr) *g.clone_offset_y = 0;
    } else if (clone_dest_points_pending() > 0) {
      // The map from the destination is not complete: nothing to clone by.
      return 0;
    }
  }
  set_wait_cursor();
  acd::menus::disable_menus(true);
  // A layer converted for the run undoes with its dabs, as one step.
  const bool joined = bw::effectsclassic::join_pending_conversion(document);
  push_paint_undo(kAutoCloneUndoKind);
  const acd::Target t = acd::paint_target();
  const QDRect piece_area = acd::offset(area, -t.h, -t.v);
  QDRect grown;
  int32_t total = 0;
  if (fits_in_tile_memory(area, &grown)) {
    *update = grown;
    total = acd::paint_piece(document, piece_area, grown, replaying ? n : 0, 0);
  } else {
    const int32_t across = t.plane != nullptr ? (t.plane->width + 239) / 240 : 1;
    const int32_t down = t.plane != nullptr ? (t.plane->height + 239) / 240 : 1;
    const AutoClonePieces p = auto_clone_pieces(area, across, down, &fits_in_tile_memory);
    *update = grown;
    const int32_t quota = replaying ? n / (p.rows * p.columns) : 0;
    int32_t per_piece = quota;
    bool first = true, stop = replaying && quota == 0;
    while (!stop) {
      for (int32_t row = 0; row < p.rows && !stop; ++row)
        for (int32_t column = 0; column < p.columns && !stop; ++column) {
          const QDRect piece = acd::piece_of(area, p, row, column);
          QDRect piece_update;
          fits_in_tile_memory(piece, &piece_update);
          const int32_t painted =
              first ? acd::paint_piece(document, acd::offset(piece, -t.h, -t.v), piece_update,
                                       quota, replaying ? 0 : TickCount() + acd::kRefreshTicks)
                    : acd::paint_piece(document, acd::offset(piece, -t.h, -t.v), piece_update,
                                       std::max(per_piece, 1), 0);
          if (first) per_piece = painted;
          first = false;
          total += painted;
          acd::refresh(document, piece_update);
          if (!replaying && (mouse_down_pending() || user_cancelled())) stop = true;
        }
      if (replaying) stop = true;
    }
  }
  // The group is closed before the entry: only the undo list's top is what
  // finish_undo_entry works on.
  if (joined) close_undo_group(document, true);
  finish_paint_undo();
  acd::menus::disable_menus(false);
  set_arrow_cursor();
  clear_user_cancelled();
  return total;
}

Status auto_clone_command() {
  canvas* document = get_current_picture();
  const brush_variant* v = acd::variant();
  if (document == nullptr || v == nullptr || v->dab_type > acd::kLastPlottedDabType)
    return Status::success();
  QDRect update{0, 0, 0, 0};
  const int32_t count = auto_clone_paint(acd::painted_area(document), &update, false, 0);
  // A refused run is no command: recording "auto_clone 0" would replay as
  // nothing at best.
  acd::finish_run(document, update, count);
  return Status::success();
}

void register_auto_clone() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("auto_clone_command", [](const menus::EffectArguments&) {
    const Status done = auto_clone_command();
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  menus::set_condition_provider(acd::kConditionCloneBrushMode, []() -> int16_t {
    const brush_variant* v = acd::variant();
    return get_current_picture() != nullptr && v != nullptr &&
                   v->dab_type <= acd::kLastPlottedDabType
               ? 1
               : 0;
  });
  // Auto Clone's menu rule also asks this; nothing else answered it, and
  // unanswered it would keep the item disabled.
  menus::set_condition_provider(acd::kConditionBrushModelVariant, []() -> int16_t {
    const brush_variant* v = acd::variant();
    return v != nullptr && is_brush_model_dab_type(v->dab_type) ? 1 : 0;
  });
  bw::scriptcore::register_script_command_decl(acd::kCommand);
}

void reset_auto_clone_for_tests() {
  acd::g_limits = AutoCloneLimits{};
}

}  // namespace bw::effectsdialogs
