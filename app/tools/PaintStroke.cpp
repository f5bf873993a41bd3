#include "app/tools/PaintStroke.h"

#include <algorithm>

#include "BrushEngine/Source/ClassicStroke.h"
#include "BrushEngine/Source/EngineHost.h"
#include "BrushEngine/Source/EngineState.h"
#include "BrushEngine/Source/StrokeEnd.h"
#include "BrushEngine/Source/VariantPredicates.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ScriptRecordTypes.h"
#include "app/document/seams/ApplicationSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/StrokeChecks.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "platform/clock.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr uint32_t kCancelInterval = 15;  // ticks between cancel checks
constexpr int32_t kSourceBrushCautionIcon = 21;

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
  const BrushToolChannelServices& channels = brush_tool_channel_services();
  if (channels.paint_origin_h != nullptr && channels.paint_origin_v != nullptr) {
    *h = channels.paint_origin_h(s.target);
    *v = channels.paint_origin_v(s.target);
    return;
  }
  *h = s.target->origin_h;
  *v = s.target->origin_v;
}

stroke_point IntoTarget(const PaintStrokeState& s, stroke_point p) {
  int32_t h = 0, v = 0;
  TargetOrigin(s, &h, &v);
  p.x = static_cast<int32_t>(uint32_t(p.x) - uint32_t(h) * 65536u);
  p.y = static_cast<int32_t>(uint32_t(p.y) - uint32_t(v) * 65536u);
  return p;
}

// Queues the pending rectangle (canvas pixels) for redrawing.
void Refresh(PaintStrokeState& s) {
  if (!s.pending_empty) {
    QDRect r = s.pending;
    int32_t h = 0, v = 0;
    TargetOrigin(s, &h, &v);
    r.top = static_cast<int16_t>(r.top + v);
    r.bottom = static_cast<int16_t>(r.bottom + v);
    r.left = static_cast<int16_t>(r.left + h);
    r.right = static_cast<int16_t>(r.right + h);
    if (auto update = tool_view_services().add_view_update_rect) update(&r);
    GrowRect(&s.total, &s.total_empty, s.pending);
    s.pending_empty = true;
  }
  s.last_refresh = TickCount();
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
  bool ghost_known = false;
  bool ghost = true;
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
  cruiser* floater = document->current_floater;
  bool ok = true;
  if (floater == nullptr) {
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
  // The channel entry the stroke paints into, when one is selected.
  const auto channel = brush_tool_channel_services().current_channel_entry;
  h.stroke_channel = channel != nullptr ? channel(document) : nullptr;
  return ok;
}

bool paint_target_locked() {
  canvas* document = get_current_picture();
  if (document == nullptr) return true;
  const cruiser* floater = document->current_floater;
  return floater != nullptr && (floater->flags & kFloaterLocked) != 0;
}

picture* current_paint_target() {
  canvas* document = get_current_picture();
  if (document == nullptr) return nullptr;
  if (document->current_floater == nullptr) return document;
  return CurrentLayer(document);
}

void clear_stroke_target() {
  PaintStrokeState& s = StrokeStore();
  s.stroke_picture = nullptr;
  s.target = nullptr;
}

bool push_paint_undo(int16_t kind) {
  PaintStrokeState& s = StrokeStore();
  if (s.stroke_picture == nullptr || s.target == nullptr) return false;
  bool pushed = false;
  if (s.target == s.stroke_picture) {
    pushed = push_undo_entry_kind(s.stroke_picture, false, kind, nullptr);
  } else if (auto* l = dynamic_cast<layer*>(s.target)) {
    pushed = push_floater_undo_entry(s.stroke_picture, l, false, kind, nullptr);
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
  begin_dab_stroke(&p, &s.replay_position, nullptr, 0);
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
  if (check_cancel && stroke_cancelled()) {
    s.aborted = true;
    if (CTool* tool = get_current_tool_object()) tool->EndInteraction();
    return false;
  }
  stroke_point p = point;
  BorrowStrokeData(s, &p, false);
  stroke_to_point(&p, &s.replay_position, nullptr, 0);
  return true;
}

void finish_paint_stroke() {
  PaintStrokeState& s = StrokeStore();
  if (!s.in_progress) return;
  record_stroke_end();
  finish_stroke();
  Refresh(s);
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
}

void finish_replay_display() {
  PaintStrokeState& s = StrokeStore();
  Refresh(s);
  s.in_progress = false;
}

void stroke_dab_plotted(const QDRect& rect, bool force) {
  PaintStrokeState& s = StrokeStore();
  GrowRect(&s.stroke, &s.stroke_empty, rect);
  GrowRect(&s.pending, &s.pending_empty, rect);
  if (!s.live_display) return;
  if (force || TickCount() > s.last_refresh + 1) Refresh(s);
}

bool stroke_cancelled() {
  PaintStrokeState& s = StrokeStore();
  const uint32_t now = TickCount();
  if (s.cancel_known && now >= s.cancel_tick && now - s.cancel_tick < kCancelInterval)
    return s.cancel_answer;
  auto cancelled = document_application_services().user_cancelled;
  s.cancel_answer = cancelled != nullptr && cancelled();
  s.cancel_tick = now;
  s.cancel_known = true;
  return s.cancel_answer;
}

bool brush_ghost_enabled() {
  PaintPreferences& p = Preferences();
  if (!p.ghost_known) {
    p.ghost = !feature_switch_on("DisableBrushGhost");
    p.ghost_known = true;
  }
  return p.ghost;
}

void set_brush_ghost_enabled(bool on) {
  Preferences().ghost = on;
  Preferences().ghost_known = true;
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
    on = (brush_requires_composite_1() && l->composite_method != 1) ||
         (brush_requires_composite_0() && l->composite_method != 0);
  }
  if (on == s.brush_caution) return;
  s.brush_caution = on;
  if (auto f = document_application_services().notify_data_source_flag)
    f(kSourceBrushCautionIcon, false);
}

void install_paint_stroke_callbacks() {
  engine_host_callbacks& cb = engine_state().callbacks;
  cb.resolve_stroke_target = [] { resolve_stroke_target(); };
  cb.stroke_start_notify = [] { push_paint_undo(kRecordStrokeStart); };
  cb.accumulate_stroke_rect = [](const QDRect* rect, bool, bool final_rect) {
    if (rect != nullptr) stroke_dab_plotted(*rect, final_rect);
  };
}

void reset_paint_stroke_for_tests() {
  StrokeStore() = PaintStrokeState{};
  Preferences() = PaintPreferences{};
}

}  // namespace Quarn::Brushwerk::Tools
