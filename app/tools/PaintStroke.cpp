#include "app/tools/PaintStroke.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/WetDiffusion.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "BrushEngine/stroke/StrokeEnd.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/StrokeChecks.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorStep.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr uint32_t kCancelInterval = 15;  // ticks between cancel checks
// The plotted rectangles of a point that one reading of the clock judges.
// A point paints between its rectangles; the damage of runs painted behind
// is reported after their painting, with nothing between but the refresh,
// which reads the clock itself.
constexpr int32_t kRectsPerClockRead = 4;
constexpr int32_t kBurstRectsPerClockRead = INT32_MAX;
constexpr int32_t kSourceBrushCautionIcon = 21;
constexpr uint16_t kDrawDepthBit = 0x2;  // z-drawing-mask "DrawDepth"

PaintStrokeState& StrokeStore() {
  static PaintStrokeState state;
  return state;
}

void GrowRect(QDRect* r, bool* empty, const QDRect& add) {
  if (add.bottom <= add.top || add.right <= add.left) return;
  if (*empty) {
    *r = add;
    *empty = false;
    return;
  }
  r->top = std::min(r->top, add.top);
  r->left = std::min(r->left, add.left);
  r->bottom = std::max(r->bottom, add.bottom);
  r->right = std::max(r->right, add.right);
}

// The target's origin on the canvas (0 for the canvas itself).
void TargetOrigin(const PaintStrokeState& s, int32_t* h, int32_t* v) {
  *h = *v = 0;
  if (s.target == nullptr || s.target == s.stroke_picture) return;
  *h = paint_origin_h(s.target, engine_host_store().stroke_channel);
  *v = paint_origin_v(s.target, engine_host_store().stroke_channel);
}

stroke_point IntoTarget(const PaintStrokeState& s, stroke_point p) {
  int32_t h = 0, v = 0;
  TargetOrigin(s, &h, &v);
  p.x = static_cast<int32_t>(uint32_t(p.x) - uint32_t(h) * 65536u);
  p.y = static_cast<int32_t>(uint32_t(p.y) - uint32_t(v) * 65536u);
  return p;
}

// The target when it is a watercolour layer (painted as one), else null.
water_color_layer* WatercolourTarget(const PaintStrokeState& s) {
  if (s.target == nullptr || s.target == s.stroke_picture) return nullptr;
  auto* l = dynamic_cast<water_color_layer*>(s.target);
  return l != nullptr && l->kind == kFloaterWaterColour ? l : nullptr;
}

liquid_ink_layer_record* LiquidInkTarget(const PaintStrokeState& s) {
  if (s.target == nullptr || s.target == s.stroke_picture) return nullptr;
  return as_liquid_ink_layer(dynamic_cast<cruiser*>(s.target));
}

// A rectangle of the target's coordinates on the canvas.
QDRect StrokeRectOnCanvas(const PaintStrokeState& s, QDRect r) {
  int32_t h = 0, v = 0;
  TargetOrigin(s, &h, &v);
  r.top = static_cast<int16_t>(r.top + v);
  r.bottom = static_cast<int16_t>(r.bottom + v);
  r.left = static_cast<int16_t>(r.left + h);
  r.right = static_cast<int16_t>(r.right + h);
  return r;
}

// Every time step is recorded as its own record, and a played script plays
// those records: while a script plays, the stroke leaves the steps to them
// (running its own as well would spread the water twice).
bool TimeStepsArePlayedBack() {
  const auto playing = document_script_services().script_playing;
  return playing != nullptr && playing();
}

// A wet watercolour layer's display update: with delayed diffusion the
// layer only notes the time (the water spreads later), without it one time
// step runs and what it changed joins the rectangle to redraw.
void StepWetWatercolour(water_color_layer* l, QDRect* r, bool* empty) {
  if (l->dry != 0) return;
  if (watercolor_delays_diffusion(l)) {
    l->time_stamp = TickCount();
    return;
  }
  if (TimeStepsArePlayedBack()) return;
  QDRect out{0, 0, 0, 0};
  if (watercolor_step(l, &out) != 0) GrowRect(r, empty, out);
}

// Queues the pending rectangle (canvas pixels) for redrawing, after a
// wet-media target's display has been brought up to date over it (a wet
// watercolour layer taking its time step first unless `stepped`).
void Refresh(PaintStrokeState& s, bool stepped = false) {
  if (!s.pending_empty) {
    // The display reads the layer: dabs still painting come first.
    finish_painting_behind();
    if (water_color_layer* wl = WatercolourTarget(s)) {
      if (!stepped) StepWetWatercolour(wl, &s.pending, &s.pending_empty);
      update_watercolor_rect(wl, &s.pending, true);
    } else if (liquid_ink_layer_record* li = LiquidInkTarget(s)) {
      shade_liquid_ink_rect(li, &s.pending);
    }
    QDRect r = StrokeRectOnCanvas(s, s.pending);
    stroke_rect_painted(&r);
    GrowRect(&s.total, &s.total_empty, s.pending);
    s.pending_empty = true;
  }
  s.last_refresh = TickCount();
  if (s.clock_scopes > 0) {
    s.point_tick = s.last_refresh;
    s.point_tick_known = true;
    s.point_tick_rects = 0;
  }
}

// The clock for judging a plotted rectangle: inside a point, the point's
// reading while it is fresh (a few rectangles), otherwise read now.
uint32_t RectTick(PaintStrokeState& s) {
  if (s.clock_scopes == 0) return TickCount();
  if (!s.point_tick_known || s.point_tick_rects >= s.rects_per_reading) {
    s.point_tick = TickCount();
    s.point_tick_known = true;
    s.point_tick_rects = 0;
  }
  ++s.point_tick_rects;
  return s.point_tick;
}

// The cancel check at `now`: the user is asked again once the last answer
// is kCancelInterval ticks old.
bool CancelledAt(PaintStrokeState& s, uint32_t now) {
  if (s.cancel_known && now >= s.cancel_tick && now - s.cancel_tick < kCancelInterval)
    return s.cancel_answer;
  s.cancel_answer = user_cancelled();
  s.cancel_tick = now;
  s.cancel_known = true;
  return s.cancel_answer;
}

void ArmDeferredRefresh(PaintStrokeState& s);

void DeferredRefreshFired(void*) {
  PaintStrokeState& s = StrokeStore();
  s.deferred_refresh_timer = 0;
  if (!s.live_display || !s.in_progress || s.pending_empty) return;
  if (TickCount() > s.last_refresh + 1)
    Refresh(s);
  else
    ArmDeferredRefresh(s);
}

// Due a tick after the rule allows a refresh. A pen that goes on sends its
// next sample within that tick, and its dab refreshes with the paint held
// back, so the sample just after the refresh does not wait two ticks for
// the next; the timer shows the paint of a pen that stopped.
void ArmDeferredRefresh(PaintStrokeState& s) {
  if (s.deferred_refresh_timer != 0) return;
  const uint32_t due = s.last_refresh + 3, now = TickCount();
  const uint32_t ticks = due > now ? due - now : 0;
  s.deferred_refresh_timer =
      bw::platform::InstallEventLoopTimer(ticks / 60.0, &DeferredRefreshFired, nullptr);
}

void DisarmDeferredRefresh(PaintStrokeState& s) {
  bw::platform::RemoveEventLoopTimer(s.deferred_refresh_timer);
  s.deferred_refresh_timer = 0;
}

// The end of a stroke that laid digital-wet paint: its post-diffusion over
// what the stroke changed, and the paint's record marked wet there, so that
// the display and every composite show it until it is dried.
void FinishDigitalWetPaint(PaintStrokeState& s) {
  PaintTarget* target = s.paint.target;
  if (target == nullptr || s.stroke_empty) return;
  WetPaintRecord* record = target->wet_paint_record();
  if (record == nullptr || record->pending == 0) return;
  QDRect changed = s.stroke;
  finish_wet_stroke(record, target, s.paint.document, &changed, true, true);
}

// The end of a stroke on a wet watercolour layer without delayed
// diffusion: one more time step, shown.
void FlushWetWatercolour(PaintStrokeState& s) {
  water_color_layer* wl = WatercolourTarget(s);
  if (wl == nullptr || wl->dry != 0 || watercolor_delays_diffusion(wl) || TimeStepsArePlayedBack())
    return;
  QDRect out{0, 0, 0, 0};
  if (watercolor_step(wl, &out) == 0) return;
  GrowRect(&s.pending, &s.pending_empty, out);
  Refresh(s, true);
}

// Water put down by the stroke: a dry layer takes the painted rectangle as
// its wet rectangle and becomes wet, a wet one unites it in (clipped to the
// layer's planes).
void WetTheWatercolourTarget(const PaintStrokeState& s, const QDRect& rect) {
  // The variant first: a dry one needs no look at the target's type.
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || (v->wet == 0 && !is_watercolor_dab_type(*v))) return;
  water_color_layer* wl = WatercolourTarget(s);
  if (wl == nullptr) return;
  QDRect r{std::max<int16_t>(rect.top, 0), std::max<int16_t>(rect.left, 0),
           static_cast<int16_t>(std::min<int32_t>(rect.bottom, wl->height)),
           static_cast<int16_t>(std::min<int32_t>(rect.right, wl->width))};
  if (r.bottom <= r.top || r.right <= r.left) return;
  if (wl->dry != 0) {
    wl->wet_rect = r;
    wl->dry = 0;
    return;
  }
  QDRect& w = wl->wet_rect;
  w.top = std::min(w.top, r.top);
  w.left = std::min(w.left, r.left);
  w.bottom = std::max(w.bottom, r.bottom);
  w.right = std::max(w.right, r.right);
}

// Whether the stroke just ended left paint a watercolour target did not
// take: the layer stayed dry though the stroke painted, or the stroke
// reached more than 10 pixels past the layer's water on some side (the
// wet rectangle holds every painted rectangle clipped to the layer's
// planes, so that paint fell beside the layer). Only for a stroke that
// puts down water, not for the mask methods ("Frisket" to "Linoleum"), and
// not while a script plays, whose strokes go by without feedback.
bool WatercolourRefusedPaint(const PaintStrokeState& s) {
  const water_color_layer* wl = WatercolourTarget(s);
  const brush_variant* v = engine_current_variant();
  if (wl == nullptr || v == nullptr || s.stroke_empty) return false;
  if (v->wet == 0 && !is_watercolor_dab_type(*v)) return false;
  if (v->pen_type >= kPenFrisket && v->pen_type <= kPenLinoleum) return false;
  if (TimeStepsArePlayedBack()) return false;
  if (wl->dry != 0) return true;
  constexpr int32_t kSlack = 10;
  const QDRect& w = wl->wet_rect;
  const QDRect& r = s.stroke;
  return r.top < w.top - kSlack || r.left < w.left - kSlack || r.bottom > w.bottom + kSlack ||
         r.right > w.right + kSlack;
}

bool StrokeOnMaskEntry(int16_t kind) {
  return kind >= 2 && kind <= 4;
}

// A variant that draws depth: the canvas gets its lighting map, the target
// its depth plane, the impasto is shown, and a layer composited without
// depth takes the first depth method. Without the map or the plane the
// stroke would paint depth nowhere: it does not start.
Status PrepareImpasto(canvas* document, picture* target) {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || (v->z_drawing_mask & kDrawDepthBit) == 0) return Status::success();
  if (Status mapped = ensure_impasto_map(document); !mapped.ok()) return mapped;
  if (!ensure_depth_plane(target)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  if (document->impasto_shown == 0) set_impasto_shown(document, true);
  auto* l = dynamic_cast<layer*>(target);
  if (l != nullptr && target != document && l->depth_method == 0) {
    l->depth_method = 1;
    set_layer_depth_composite_method(1);
  }
  return Status::success();
}

// With the use-stroke-data option on, a stroke takes its pressure, tilt,
// bearing, wheel and rotation from the captured list, point by point (not
// while the list itself is replayed); past the list's end the pressure is 0
// and the rest stay the last point's.
void BorrowStrokeData(PaintStrokeState& s, stroke_point* p, bool first) {
  const CapturedPointList& list = captured_point_list();
  if (!stroke_library_state().use_stroke_data || s.replay_in_progress || list.count <= 0) return;
  if (first) s.borrow_index = 0;
  const int32_t n = list.count;
  const bool past = s.borrow_index >= n;
  const StrokePoint& from = list.points[size_t(past ? n - 1 : s.borrow_index)];
  p->pressure = past ? 0 : from.pressure;
  p->tilt = from.tilt;
  p->bearing = from.bearing;
  p->wheel = from.wheel;
  p->rotation = from.rotation;
  if (!past) ++s.borrow_index;
}

struct PaintPreferences {
  std::string dialog_folder;
};
PaintPreferences& Preferences() {
  static PaintPreferences p;
  return p;
}

layer* CurrentLayer(canvas* document) {
  if (document == nullptr || document->current_floater == nullptr) return nullptr;
  return dynamic_cast<layer*>(document->current_floater);
}

}  // namespace

PaintStrokeState& paint_stroke_state() {
  return StrokeStore();
}

bool resolve_stroke_target() {
  PaintStrokeState& s = StrokeStore();
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  s.stroke_picture = document;
  s.channel_kind = current_channel_entry_kind(nullptr);
  s.channel_entry = current_channel_object(document);
  cruiser* floater = document->current_floater;
  bool ok = true;
  if (StrokeOnMaskEntry(s.channel_kind)) {
    // The mask being edited takes the paint: the canvas holds a mask
    // channel, a layer its layer-bound entries.
    s.target = current_paint_target();
  } else if (floater == nullptr) {
    s.target = document;
  } else if (layer* l = CurrentLayer(document)) {
    // A layer is painted as it stands: it is never merged into another to
    // become the target.
    s.target = l;
    ok = (l->flags & kFloaterLocked) == 0;
  } else {
    // A floater without pixels (a shape, a group) takes no paint.
    s.target = nullptr;
    ok = false;
  }
  engine_host_variables& h = engine_host_store();
  h.stroke_canvas = document;
  h.stroke_layer = s.target;
  h.stroke_channel = s.channel_entry;
  // The engine saves each tile for undo before a dab changes it only while
  // this flag is up; left down, Undo after a stroke had nothing to put back.
  h.stroke_plane_flag = ok && s.target != nullptr ? 1 : 0;
  if (!ok || s.target == nullptr) return false;
  if (const Status prepared = PrepareImpasto(document, s.target); !prepared.ok()) {
    h.stroke_plane_flag = 0;
    report_failure(prepared);
    return false;
  }
  // A layer keeps its transparency, or paints it, and may pick up the
  // colour beneath, as the layer switches say; the canvas does neither.
  const bool on_layer = s.target != document;
  h.keep_mask_byte = on_layer && layer_switches().preserve_transparency != 0 ? 1 : 0;
  h.sample_below_pref = on_layer && layer_switches().pick_up_underlying_color != 0 ? 1 : 0;
  return true;
}

bool paint_target_locked() {
  canvas* document = get_current_picture();
  if (document == nullptr) return true;
  if (StrokeOnMaskEntry(current_channel_entry_kind(nullptr))) return false;
  const cruiser* floater = document->current_floater;
  return floater != nullptr && (floater->flags & kFloaterLocked) != 0;
}

picture* current_paint_target() {
  canvas* document = get_current_picture();
  if (document == nullptr) return nullptr;
  const int16_t channel = current_channel_entry_kind(nullptr);
  if (channel == 2) return document;
  layer* l = CurrentLayer(document);
  if (channel == 3) return l != nullptr ? static_cast<picture*>(l) : document;
  if (channel == 4) {
    // A layer mask on a layer without pixels of its own (a group, a shape,
    // text) is painted on what holds that layer: the canvas.
    const cruiser* f = document->current_floater;
    const bool holder = f == nullptr || f->kind == kFloaterGroup || f->kind == kFloaterShape ||
                        f->kind == kFloaterText || l == nullptr;
    return holder ? static_cast<picture*>(document) : l;
  }
  if (document->current_floater == nullptr) return document;
  return l;
}

void finish_stroke_on(const canvas* document) {
  const PaintStrokeState& s = StrokeStore();
  if (document != nullptr && s.in_progress && s.stroke_picture == document) finish_paint_stroke();
}

void clear_stroke_target() {
  PaintStrokeState& s = StrokeStore();
  s.stroke_picture = nullptr;
  s.target = nullptr;
  s.channel_entry = nullptr;
  s.channel_kind = 0;
  // The engine reads its slots between strokes too (choosing a variant
  // asks whether the stroke layer has depth): left set, they pointed into
  // the closed document's freed layers.
  engine_host_variables& h = engine_host_store();
  h.stroke_canvas = nullptr;
  h.stroke_layer = nullptr;
  h.stroke_channel = nullptr;
  h.stroke_plane_flag = 0;
}

bool push_paint_undo(int16_t kind) {
  PaintStrokeState& s = StrokeStore();
  if (s.stroke_picture == nullptr || s.target == nullptr) return false;
  bool pushed = false;
  // While a mask is edited the entry keeps the mask's pixels.
  const bool mask = StrokeOnMaskEntry(s.channel_kind);
  void* channel = mask ? s.channel_entry : nullptr;
  if (s.target == s.stroke_picture) {
    pushed = push_undo_entry_kind(s.stroke_picture, mask, kind, channel);
  } else if (auto* l = dynamic_cast<layer*>(s.target)) {
    pushed = push_floater_undo_entry(s.stroke_picture, l, mask, kind, channel);
  }
  s.undo_pushed = pushed;
  return pushed;
}

bool play_first_point(const stroke_point& point, bool undo_prepared) {
  PaintStrokeState& s = StrokeStore();
  if (!resolve_stroke_target()) return false;
  stroke_point p = IntoTarget(s, point);
  record_stroke_start();
  record_stroke_point(p);
  s.live_display = true;
  // The stroke that record-next-stroke waits for is captured as it paints.
  s.capture = record_next_stroke_on();
  s.capture_only = false;
  if (s.capture) {
    clear_point_list();
    append_point_list(p);
  }
  s.replay_position = stroke_context{};
  s.replay_position.undo_prepared = undo_prepared ? 1 : 0;
  begin_stroke_playback(p);
  return true;
}

namespace {

// Calls the engine for the stroke, keeping what it reports on the stroke:
// the first report only, the rest being repeats of it dab after dab or what
// follows from it.
template <class Call>
void HoldingEngineReports(PaintStrokeState& s, Call&& call) {
  FailureScope scope;
  call();
  if (!scope.failed()) return;  // nothing kept: nothing to take
  Status first = scope.take();
  if (s.stroke_failure.ok()) s.stroke_failure = std::move(first);
}

// The image hose stamps from the current nozzle; other strokes never read it.
nozzle_record* stroke_nozzle() {
  const auto current = tool_material_services().current_nozzle;
  return current != nullptr ? current() : nullptr;
}

// The stroke's owner tells its failure, once (to the script player's scope
// when the stroke is played).
void TellStrokeFailure(PaintStrokeState& s) {
  const Status failure = std::exchange(s.stroke_failure, Status{});
  report_failure(failure);
}

}  // namespace

void begin_stroke_playback(const stroke_point& point) {
  PaintStrokeState& s = StrokeStore();
  s.aborted = false;
  s.finished = false;
  s.undo_pushed = false;
  s.in_progress = true;
  s.stroke_empty = true;
  s.pending_empty = true;
  s.last_refresh = TickCount();
  stroke_point p = point;
  BorrowStrokeData(s, &p, true);
  s.paint = engine_paint_context();
  HoldingEngineReports(
      s, [&] { begin_dab_stroke(s.paint, &p, &s.replay_position, stroke_nozzle(), 0); });
}

void play_next_point(const stroke_point& point) {
  PaintStrokeState& s = StrokeStore();
  if (!s.in_progress) return;
  const stroke_point p = IntoTarget(s, point);
  record_stroke_point(p);
  if (s.capture) append_point_list(p);
  stroke_step(p, true);
}

bool stroke_step(const stroke_point& point, bool check_cancel) {
  PaintStrokeState& s = StrokeStore();
  if (s.aborted) return false;
  s.point_tick_known = false;
  if (check_cancel) {
    // The point's rectangles are judged by this reading too.
    s.point_tick = TickCount();
    s.point_tick_known = true;
    s.point_tick_rects = 0;
    if (CancelledAt(s, s.point_tick)) {
      s.aborted = true;
      if (CTool* tool = get_current_tool_object()) tool->EndInteraction();
      return false;
    }
  }
  stroke_point p = point;
  BorrowStrokeData(s, &p, false);
  if (s.clock_scopes++ == 0) s.rects_per_reading = kRectsPerClockRead;
  HoldingEngineReports(
      s, [&] { stroke_to_point(s.paint, &p, &s.replay_position, stroke_nozzle(), 0); });
  --s.clock_scopes;
  return true;
}

void finish_paint_stroke() {
  PaintStrokeState& s = StrokeStore();
  if (!s.in_progress) return;
  record_stroke_end();
  HoldingEngineReports(s, [&] {
    finish_stroke(s.paint);
    FinishDigitalWetPaint(s);
  });
  TellStrokeFailure(s);
  DisarmDeferredRefresh(s);
  // Judged before the display update's time step moves the water.
  const bool refused = WatercolourRefusedPaint(s);
  Refresh(s);
  if (refused) show_document_alert(kAlertWetPaintRefused);
  FlushWetWatercolour(s);
  // The stroke changed the document: its changed mark and the painted
  // layer's thumbnail follow. Nothing else tells them for a layer, and a
  // played stroke, with no button to wait for, left the thumbnail the lists
  // had made before its paint.
  if (!s.stroke_empty && s.stroke_picture != nullptr) mark_document_changed(s.stroke_picture);
  s.total_empty = true;
  s.in_progress = false;
  s.live_display = false;
  s.finished = true;
  if (s.capture) {
    // The captured stroke is ready for playback; the mode has done its work.
    centre_point_list();
    set_record_next_stroke(false);
  }
  s.capture = false;
  // A stroke with an undo entry of its own closes it; an operation that
  // holds one entry for many strokes closes it at its own end.
  if (s.undo_pushed) finish_paint_undo();
}

void finish_paint_undo() {
  if (undo_failure_count() > 0) show_document_alert(kAlertStrokeUndoIncomplete);
  finish_undo_entry();
}

void finish_replay_display() {
  PaintStrokeState& s = StrokeStore();
  // A replayed stroke ends here, not through finish_paint_stroke.
  HoldingEngineReports(s, [&] { FinishDigitalWetPaint(s); });
  DisarmDeferredRefresh(s);
  Refresh(s);
  s.in_progress = false;
  TellStrokeFailure(s);
}

void stroke_dab_plotted(const QDRect& rect, bool force) {
  PaintStrokeState& s = StrokeStore();
  WetTheWatercolourTarget(s, rect);
  GrowRect(&s.stroke, &s.stroke_empty, rect);
  GrowRect(&s.pending, &s.pending_empty, rect);
  if (!s.live_display) return;
  if (!force && RectTick(s) <= s.last_refresh + 1)
    ArmDeferredRefresh(s);
  else if (!force && s.refresh_holds > 0)
    s.refresh_due = true;
  else
    Refresh(s);
}

namespace {

// Runs `f` as one scope of the refresh rule's clock (a reading taken
// inside an enclosing scope is kept).
template <class F>
void InOneClockScope(F&& f) {
  PaintStrokeState& s = StrokeStore();
  if (s.clock_scopes++ == 0) {
    s.point_tick_known = false;
    s.rects_per_reading = kBurstRectsPerClockRead;
  }
  f();
  --s.clock_scopes;
}

}  // namespace

void finish_stroke_painting_behind() {
  InOneClockScope([] { finish_painting_behind(); });
}

void end_stroke_painting_behind() {
  InOneClockScope([] { end_painting_behind(); });
}

void hold_stroke_refresh() {
  ++StrokeStore().refresh_holds;
}

void release_stroke_refresh() {
  PaintStrokeState& s = StrokeStore();
  if (s.refresh_holds == 0 || --s.refresh_holds > 0 || !s.refresh_due) return;
  s.refresh_due = false;
  if (s.live_display && s.in_progress) Refresh(s);
}

bool stroke_cancelled() {
  PaintStrokeState& s = StrokeStore();
  return CancelledAt(s, TickCount());
}

// Without a record read or built (its version byte 0) both bytes hold
// their defaults.
bool brush_ghost_enabled() {
  const GeneralPreferences& g = general_preferences();
  return g.u8(gp::kVersion) == 0 || g.u8(gp::kShowBrushGhost) != 0;
}

bool enhanced_brush_ghost_enabled() {
  const GeneralPreferences& g = general_preferences();
  if (g.u8(gp::kVersion) == 0) return !feature_switch_on("DisableBrushGhost");
  return g.u8(gp::kEnhancedBrushGhost) != 0;
}

void set_brush_ghost_enabled(bool on) {
  general_preferences().set_u8(gp::kShowBrushGhost, on ? 1 : 0);
}

const std::string& remembered_dialog_folder() {
  return Preferences().dialog_folder;
}

void set_remembered_dialog_folder(const std::string& path) {
  Preferences().dialog_folder = path;
}

void update_brush_caution_icon() {
  PaintStrokeState& s = StrokeStore();
  bool on = false;
  canvas* document = get_current_picture();
  const int16_t channel = current_channel_entry_kind(nullptr);
  layer* l = CurrentLayer(document);
  if (document != nullptr && (channel < 2 || channel > 4) && l != nullptr &&
      l->kind == kFloaterPixel && get_current_tool_id() == kBrushTool) {
    update_brush_composite_requirements();
    s.brush_caution_subtractive = brush_requires_composite_1() && l->composite_method != 1;
    on = s.brush_caution_subtractive || (brush_requires_composite_0() && l->composite_method != 0);
  }
  if (on == s.brush_caution) return;
  s.brush_caution = on;
  notify_data_source_flag(kSourceBrushCautionIcon, false);
}

void install_paint_stroke_callbacks() {
  engine_host_callbacks& cb = engine_state().callbacks;
  cb.resolve_stroke_target = [] { resolve_stroke_target(); };
  cb.stroke_start_notify = [] { push_paint_undo(kRecordStrokeStart); };
  cb.accumulate_stroke_rect = [](const QDRect* rect, bool, bool final_rect) {
    if (rect != nullptr) stroke_dab_plotted(*rect, final_rect);
  };
  // A pen held still paints nothing new: what the stroke painted so far is
  // shown, and the engine's tick of that (slot 40) kept.
  cb.stroke_display_update = [] {
    Refresh(StrokeStore());
    engine_host_store().last_display_update_tick = TickCount();
  };
}

void reset_paint_stroke_for_tests() {
  bw::platform::RemoveEventLoopTimer(StrokeStore().deferred_refresh_timer);
  StrokeStore() = PaintStrokeState{};
  Preferences() = PaintPreferences{};
}

}  // namespace Quarn::Brushwerk::Tools
