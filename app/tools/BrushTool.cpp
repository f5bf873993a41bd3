#include "app/tools/BrushTool.h"
#include "app/databinding/FeatureSwitches.h"

#include <cmath>
#include <typeinfo>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CloneState.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/ToolModes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/BrushGhost.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "app/tools/BrushStrokeMath.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokePointFilter.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/SubstitutedTools.h"
#include "app/tools/TiltMapper.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/VariantSwap.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorNewLayer.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/tablet.h"

namespace Quarn::Brushwerk::Tools {

namespace {

// On a liquid-ink layer the eraser paints as a liquid-ink camel hair.
constexpr int32_t kLiquidInkEraserDabType = kDabLiquidInkCamelHair;
// The method (pen type) that the cloning test counts as cloning.
constexpr int16_t kCloneMethodCode = 5;
constexpr int16_t kCursorDefault = -1;
constexpr int16_t kCursorCross = 2;
constexpr int16_t kCursorGhost = 155;
constexpr int16_t kCursorLocked = 160;
constexpr int16_t kCursorDropper = 204;
constexpr int32_t kPickRadius = 10;         // view pixels
constexpr int32_t kConstrainSquared = 100;  // view pixels squared

BrushStrokeState& Store() {
  static BrushStrokeState state;
  return state;
}

void Alert(int16_t id) {
  show_alert(id);
}

// Numbered data sources the brush tool publishes and enables.
constexpr int32_t kSourceBackgroundColour = 4;
constexpr int32_t kSourceBrushDrawStyle = 42;
constexpr int32_t kSourceCurrentColour = 136;
constexpr int32_t kSourceToggleUseCloneColour = 391;
constexpr int32_t kSourceToggleAlignToPath = 396;

void EnableSource(int32_t id, bool enabled) {
  enable_data_source(enabled, id, false);
}

void SourceFlag(int32_t id, bool on) {
  notify_data_source_flag(id, on);
}

void PublishSource(int32_t id, int32_t value) {
  set_data_source_value(id, value, false);
}

bool FeatureOn(const char* name) {
  return feature_switch_on(name);
}

bool HasEventDelegate(const EditArea* view) {
  return view != nullptr && view->has_event_delegate;
}

void SetLayersBusy(bool busy) {
  brush_click_busy(busy);
}

bool VariantClones(const brush_variant* v) {
  return variant_clones_colour(v);
}

BrushStrokeMode ModeOf(const CBrushTool& tool, const DocEventContext& event) {
  StrokeModeInputs in;
  in.modifiers = event.modifiers;
  in.variant_clones = VariantClones(engine_current_variant());
  in.rubber_stamp = tool.tool_id == kRubberStampTool;
  in.event_delegate = HasEventDelegate(event.view);
  in.autopaint_presets = FeatureOn("AutoPaintingPresets");
  return brush_stroke_mode(in);
}

int16_t ChannelKind(bool* hidden) {
  *hidden = false;
  return current_channel_entry_kind(hidden);
}

cruiser* CurrentFloater(canvas* document) {
  return document != nullptr ? document->current_floater : nullptr;
}

int16_t CurrentLayerKind(canvas* document) {
  const cruiser* f = CurrentFloater(document);
  return f != nullptr ? f->kind : int16_t(kFloaterPixel);
}

bool IsLiquidInkVariant(const brush_variant& v) {
  return is_liquid_ink_dab_type(v);
}
bool IsWatercolourVariant(const brush_variant& v) {
  return is_watercolor_dab_type(v);
}
bool IsEraserVariant(const brush_variant& v) {
  return is_eraser_dab_type(v);
}

stroke_point WindowSample(const DocEventContext& event, const StrokeInput& input,
                          const brush_variant* variant) {
  // A mouse sample: the pointer's position with the brush controls' mouse
  // pressure and wheel, and the variant's mouse tilt and bearing.
  stroke_point p;
  p.x = event.where.h * 65536;
  p.y = event.where.v * 65536;
  p.time = static_cast<int32_t>(event.when);
  p.pressure = input.mouse_pressure;
  p.wheel = input.mouse_wheel;
  if (variant != nullptr) {
    p.tilt = stroke_fixed(variant->mouse_tilt);
    p.bearing = stroke_fixed(variant->mouse_bearing);
  }
  return p;
}

// A tablet packet's global position moved into the view.
void PacketToWindow(const BrushStrokeState& s, stroke_point* p) {
  p->x = static_cast<int32_t>(int64_t(p->x) - int64_t(s.origin_h) * 65536);
  p->y = static_cast<int32_t>(int64_t(p->y) - int64_t(s.origin_v) * 65536);
}

stroke_point ToPicture(const BrushStrokeState& s, const stroke_point& window) {
  stroke_point p = window;
  const LongPoint at = brush_window_to_picture(s.document, LongPoint{window.x, window.y});
  p.x = at.x;
  p.y = at.y;
  return p;
}

// Align to path: shift+option with a variant that does not clone (the
// option's own switch belongs to the brush controls), shown as the state of
// "Toggle Align to Path".
bool ComputeAlign(const BrushStrokeState& s, uint32_t modifiers) {
  if (HasEventDelegate(s.view)) return false;
  const uint32_t m = modifiers & kToolModifierMask;
  const brush_variant* v = engine_current_variant();
  const bool align = m == (kModifierShift | kModifierOption) && v != nullptr &&
                     v->clone_sample == 0 && v->pen_type != kCloneMethodCode;
  SourceFlag(kSourceToggleAlignToPath, align);
  return align;
}

// The constraint of a shift stroke: false while the pointer is still within
// 10 view pixels of the start (the sample is skipped); the point projected
// onto the locked line otherwise.
bool Constrain(BrushStrokeState& s, const stroke_point& window, stroke_point* picture_point) {
  if (!s.constrain_armed) return true;
  if (!s.constrain_locked) {
    const double dx = (double(window.x) - s.constrain_start_window.x) / 65536.0;
    const double dy = (double(window.y) - s.constrain_start_window.y) / 65536.0;
    if (dx * dx + dy * dy <= kConstrainSquared) return false;
    s.constrain_angle = snap_constrain_angle(std::atan2(-dy, dx));
    s.constrain_locked = true;
  }
  project_onto_constrain_line(picture_point, s.constrain_start, s.constrain_angle);
  return true;
}

void Offer(BrushStrokeState& s, stroke_point p) {
  if (!point_filter_offer(&p, s.align)) return;
  if (point_filter_state().started) {
    point_filter_add(p);
  } else {
    point_filter_start(p);
  }
}

// One pointer sample of the stroke loop (window coordinates).
void TakeSample(BrushStrokeState& s, stroke_point sample) {
  const brush_variant* v = engine_current_variant();
  if (sample.x == s.last_window.x && sample.y == s.last_window.y) {
    point_filter_flush();
    if (v == nullptr || v->continuous_time_deposition == 0) return;
  }
  if (s.constrain_armed && !s.constrain_locked) {
    stroke_point probe = ToPicture(s, sample);
    if (!Constrain(s, sample, &probe)) return;
  }
  if (s.ring_count > 0) {
    const stroke_point& previous = s.ring[s.ring_newest];
    damp_stroke_sample(&sample, previous, stroke_damping_factor(v != nullptr ? v->damping : 0.0f));
  }
  s.ring_newest = (s.ring_newest + 1) & 3;
  s.ring[s.ring_newest] = sample;
  ++s.ring_count;
  s.last_window = LongPoint{sample.x, sample.y};
  if (s.ring_count < 4) return;
  stroke_point span[4];
  for (int i = 0; i < 4; ++i) span[i] = s.ring[(s.ring_newest + 1 + i) & 3];
  stroke_point points[4];
  subsample_stroke_span(span, points);
  for (stroke_point& p : points) {
    stroke_point q = ToPicture(s, p);
    Constrain(s, p, &q);
    Offer(s, q);
  }
}

void ShowOutline(DocumentWindow* window, const bw::platform::OverlayOutline& outline) {
  auto* overlay = bw::platform::GetOutlineOverlay();
  if (overlay == nullptr) return;
  overlay->Show(window, bw::platform::OverlayRect{-32768, -32768, 32767, 32767}, outline);
}

void ClearOutline(DocumentWindow* window) {
  if (auto* overlay = bw::platform::GetOutlineOverlay()) overlay->Clear(window);
}

// The anchor marker: a 7 x 7 circle with a cross 6 pixels each side.
void DrawAnchorMarker(BrushStrokeState& s) {
  bw::platform::OverlayOutline marker;
  marker.kind = bw::platform::OverlayOutline::Kind::kFrame;
  marker.frame = {s.anchor_view.h - 3, s.anchor_view.v - 3, s.anchor_view.h + 4,
                  s.anchor_view.v + 4};
  ShowOutline(s.window, marker);
  s.marker_shown = true;
}

void ShowRubberBand(BrushStrokeState& s) {
  bw::platform::OverlayOutline band;
  band.kind = bw::platform::OverlayOutline::Kind::kPolyline;
  band.points = {{s.anchor_view.h, s.anchor_view.v}, {s.band_end.h, s.band_end.v}};
  ShowOutline(s.window, band);
  s.rubber_band_shown = true;
}

void EraseRubberBand(BrushStrokeState& s) {
  if (!s.rubber_band_shown) return;
  ClearOutline(s.window);
  s.rubber_band_shown = false;
}

QDPoint BandEnd(const BrushStrokeState& s, const DocEventContext& event) {
  int32_t dx = event.where.h - s.anchor_view.h;
  int32_t dy = event.where.v - s.anchor_view.v;
  if ((event.modifiers & kToolModifierMask &
       (kModifierShift | kModifierCommand | kModifierOption)) == kModifierShift)
    constrain_line_offset(&dx, &dy);
  return QDPoint{int16_t(s.anchor_view.v + dy), int16_t(s.anchor_view.h + dx)};
}

// A straight line's anchor and end point in the picture, on the display
// grid while it snaps, else on the guides while they snap.
LongPoint StraightLinePoint(const BrushStrokeState& s, QDPoint window) {
  LongPoint p = brush_window_to_picture(s.document, LongPoint{window.h * 65536, window.v * 65536});
  snap_tracked_point(s.document, &p);
  return p;
}

// The straight segment from the anchor to the band's end: two points with
// full pressure, the second timed 1 + the length in whole pixels later.
void PaintStraightSegment(BrushStrokeState& s) {
  const LongPoint end = StraightLinePoint(s, s.band_end);
  const double dx = (double(end.x) - s.anchor.x) / 65536.0;
  const double dy = (double(end.y) - s.anchor.y) / 65536.0;
  const int32_t distance = stroke_fixed(std::sqrt(dx * dx + dy * dy));
  if (distance <= 0) return;
  stroke_point a;
  a.x = s.anchor.x;
  a.y = s.anchor.y;
  a.time = 1000;
  a.pressure = 65536;
  stroke_point b;
  b.x = end.x;
  b.y = end.y;
  b.time = 1000 + 1 + (distance >> 16);
  b.pressure = 65536;
  if (point_filter_begin(&a, false) && point_filter_start(a)) {
    if (point_filter_end(&b, false)) point_filter_add(b);
    point_filter_flush();
    finish_paint_stroke();
  }
  point_filter_clear();
  s.anchor = end;
  s.anchor_view = s.band_end;
}

void StraightLineClick(CBrushTool* tool, BrushStrokeState& s, const DocEventContext& event) {
  s.document = event.document;
  s.view = event.view;
  s.window = event.window;
  if (!s.anchor_set) {
    s.anchor = StraightLinePoint(s, QDPoint{int16_t(event.where.v), int16_t(event.where.h)});
    s.anchor_view = QDPoint{int16_t(event.where.v), int16_t(event.where.h)};
    s.anchor_set = true;
    DrawAnchorMarker(s);
    return;
  }
  erase_anchor_marker(s.view);
  s.stroke_running = true;
  tool->tracking = 1;
  s.band_end = BandEnd(s, event);
}

int32_t SourcePointCount() {
  const engine_host_variables& h = engine_host_store();
  return std::clamp<int32_t>(h.clone_mode - h.clone_active, 0, 4);
}
int32_t DestinationPointCount() {
  return std::clamp<int32_t>(engine_host_store().clone_alignment, 0, 4);
}

int32_t PickPoint(const int16_t* hs, const int16_t* vs, int32_t count,
                  const DocEventContext& event) {
  QDPoint points[4];
  for (int32_t i = 0; i < count; ++i) points[i] = QDPoint{vs[i], hs[i]};
  return pick_nearest_point(points, count, QDPoint{int16_t(event.where.v), int16_t(event.where.h)},
                            kPickRadius);
}

}  // namespace

BrushStrokeState& brush_stroke_state() {
  return Store();
}

LongPoint brush_window_to_picture(canvas* document, LongPoint window) {
  if (document == nullptr) return window;
  return canvas_view_fixed_to_picture_fixed(document, window);
}

Quarn::Brushwerk::DataBinding::DataSource<bool>& eraser_mode_source() {
  static Quarn::Brushwerk::DataBinding::DataSource<bool> source(
      Quarn::Brushwerk::DataBinding::kSourceEraserModeSource, false, false);
  return source;
}

Quarn::Brushwerk::DataBinding::DataSource<bool>& rubber_stamp_mode_source() {
  static Quarn::Brushwerk::DataBinding::DataSource<bool> source(
      Quarn::Brushwerk::DataBinding::kSourceRubberStampModeSource, false, false);
  return source;
}

void set_brush_draw_style(bool on) {
  BrushStrokeState& s = Store();
  tool_modes().brush_draw_style = on;
  if (on) {
    erase_anchor_marker(s.view);
    s.anchor_set = false;
  }
  EnableSource(kSourceToggleAlignToPath, !on);
  PublishSource(kSourceBrushDrawStyle, on ? 0 : 1);
}

bool brush_draw_style_flag() {
  return tool_modes().brush_draw_style;
}

void erase_anchor_marker(EditArea* view) {
  BrushStrokeState& s = Store();
  if (!s.marker_shown) return;
  const QDRect r{int16_t(s.anchor_view.v - 6), int16_t(s.anchor_view.h - 6),
                 int16_t(s.anchor_view.v + 7), int16_t(s.anchor_view.h + 7)};
  view_invalidated(view, &r, false);
  ClearOutline(s.window);
  s.marker_shown = false;
}

int32_t pick_clone_source_point(const DocEventContext& event) {
  const engine_host_variables& h = engine_host_store();
  return PickPoint(h.clone_source_points_h, h.clone_source_points_v, SourcePointCount(), event);
}

int32_t pick_clone_destination_point(const DocEventContext& event) {
  const engine_host_variables& h = engine_host_store();
  return PickPoint(h.clone_dest_points_h, h.clone_dest_points_v, DestinationPointCount(), event);
}

void reset_brush_tool_for_tests() {
  Store() = BrushStrokeState{};
  reset_point_filter_for_tests();
}

}  // namespace Quarn::Brushwerk::Tools

using namespace Quarn::Brushwerk::Tools;

// A set-source or set-destination click that takes no point places the
// next one; the rubber stamp keeps its own source.
void CBrushTool::PlaceClonePoint(const DocEventContext& event, bool source) {
  variant_swap_state& swap = get_variant_swap();
  begin_variant_swap(swap);
  set_document_cursor(kCursorCross);
  const auto x = int16_t(std::clamp<int32_t>(event.picture_where.h, INT16_MIN, INT16_MAX));
  const auto y = int16_t(std::clamp<int32_t>(event.picture_where.v, INT16_MIN, INT16_MAX));
  if (source)
    clone_source_click(event.document, x, y, tool_id == kRubberStampTool);
  else
    clone_dest_click(event.document, x, y);
  end_variant_swap(swap);
  if (event.document != nullptr) inval_picture_view(event.document);
}

CBrushTool::~CBrushTool() {
  UndoLiquidInkEraserSwap();
}

void CBrushTool::UndoLiquidInkEraserSwap() {
  if (!liquid_ink_eraser_swap) return;
  liquid_ink_eraser_swap = false;
  if (brush_variant* v = engine_current_variant()) {
    v->dab_type = kDabEraser;
    select_current_brush();
  }
}

void CBrushTool::MouseDown(const DocEventContext& event) {
  BrushStrokeState& s = Store();
  SetLayersBusy(true);
  const BrushStrokeMode mode = ModeOf(*this, event);
  switch (mode) {
    case kStrokeTemporaryTool: {
      temporary = 1;
      DocEventContext copy = event;
      if ((copy.modifiers & kToolModifierMask) ==
          (kModifierCommand | kModifierShift | kModifierOption))
        copy.modifiers &= ~kModifierShift;
      HandleTemporaryToolClick(this, copy);
      return;
    }
    case kStrokeSampleColour: {
      if (auto f = brush_tool_colour_services().sample_colour_at_event)
        f(&event, VariantClones(engine_current_variant()));
      tracking = 1;
      CTool::MouseDown(event);
      return;
    }
    case kStrokeInteractiveSize:
      // The size circle follows the pointer until the button is let go;
      // the brush then takes its radius.
      track_brush_size_drag(event.window, event.view, event.global_where.h, event.global_where.v);
      update_document_menus();
      return;
    case kStrokeCloneSourcePoint:
    case kStrokeCloneDestinationPoint: {
      const bool source = mode == kStrokeCloneSourcePoint;
      const int32_t index =
          source ? pick_clone_source_point(event) : pick_clone_destination_point(event);
      if (index >= 0) {
        (source ? s.source_dragged : s.destination_dragged) = true;
        s.drag_index = index;
        const engine_host_variables& h = engine_host_store();
        s.drag_start = source
                           ? QDPoint{h.clone_source_points_v[index], h.clone_source_points_h[index]}
                           : QDPoint{h.clone_dest_points_v[index], h.clone_dest_points_h[index]};
        set_document_cursor(kCursorDefault);
      } else {
        PlaceClonePoint(event, source);
      }
      tracking = 1;
      CTool::MouseDown(event);
      return;
    }
    case kStrokePaint:
      break;
  }

  if (build_brush_if_needed(true) != 0) return;
  brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  canvas* document = event.document;
  bool hidden = false;
  const int16_t channel = ChannelKind(&hidden);
  const int16_t kind = CurrentLayerKind(document);
  const bool delegate = HasEventDelegate(event.view);
  const bool on_channel = channel >= 1 && channel <= 4;
  if (VariantClones(v) && engine_host_store().clone_source == nullptr) {
    Alert(kAlertNoCloneSource);
    return;
  }
  if (IsWatercolourVariant(*v) && on_channel) {
    Alert(kAlertWatercolourOnChannel);
    return;
  }
  if (!IsWatercolourVariant(*v) && kind == kFloaterWaterColour && !IsEraserVariant(*v)) {
    if ((v->z_drawing_mask & 0x2) != 0) {
      Alert(kAlertDepthOnWatercolourLayer);
      return;
    }
    if (channel != 0 && channel != 1 && channel != 4) {
      Alert(kAlertNotWatercolourOnChannel);
      return;
    }
  }
  if (IsLiquidInkVariant(*v) && on_channel) {
    Alert(kAlertLiquidInkOnChannel);
    return;
  }
  if (!IsLiquidInkVariant(*v) && !IsEraserVariant(*v) && kind == kFloaterLiquidInk &&
      channel != 4 && !delegate) {
    Alert(kAlertNotLiquidInkOnLayer);
    return;
  }
  if (is_digital_wet_pen_type(v->pen_type) && on_channel) {
    Alert(kAlertDigitalWetOnChannel);
    return;
  }
  if (hidden && channel != 1 && channel != 4) {
    Alert(kAlertHiddenChannel);
    return;
  }
  if (kind == kFloaterGroup) {
    Alert(kAlertPaintOnGroup);
    return;
  }
  if (paint_target_locked()) {
    Alert(kAlertPaintTargetLocked);
    return;
  }
  // A wet-media variant paints on a layer of its own kind.
  // A layer that cannot be made refuses the stroke with its reason.
  if (document != nullptr && IsWatercolourVariant(*v) && kind != kFloaterWaterColour) {
    if (const Status made = new_watercolor_layer(true, true).status(); !made.ok()) {
      report_unless_cancelled(made);
      return;
    }
  } else if (document != nullptr && IsLiquidInkVariant(*v) && kind != kFloaterLiquidInk) {
    if (const Status made = new_liquid_ink_layer(true, true).status(); !made.ok()) {
      report_unless_cancelled(made);
      return;
    }
  }

  if (brush_draw_style_flag()) {
    StraightLineClick(this, s, event);
    if (tracking != 0) CTool::MouseDown(event);
    return;
  }
  if (BeginFreehandStroke(event)) {
    tracking = 1;
    CTool::MouseDown(event);
  }
}

bool CBrushTool::BeginFreehandStroke(const DocEventContext& event) {
  BrushStrokeState& s = Store();
  canvas* document = event.document;
  if (document == nullptr) return false;
  s.constrain_armed = s.constrain_locked = false;
  s.rubber_band_shown = false;
  s.document = document;
  s.view = event.view;
  s.window = event.window;
  s.origin_h = event.global_where.h - event.where.h;
  s.origin_v = event.global_where.v - event.where.v;
  bw::platform::SetMouseCoalescingEnabled(false);

  brush_variant* v = engine_current_variant();
  if (v != nullptr && CurrentLayerKind(document) == kFloaterLiquidInk &&
      v->dab_type == kDabEraser) {
    liquid_ink_eraser_swap = true;
    v->dab_type = kLiquidInkEraserDabType;
    select_current_brush();
  }
  // A substituted tool paints with its own variant for the stroke, never
  // with the user's in its place.
  if (!begin_variant_swap(get_variant_swap())) {
    Alert(kAlertVariantSwapOutOfMemory);
    UndoLiquidInkEraserSwap();
    bw::platform::SetMouseCoalescingEnabled(true);
    return false;
  }
  // The engine's threads read the tilt table: it follows the variant now.
  follow_tilt_thresholds();
  if (!resolve_stroke_target()) {
    restore_swapped_variant();
    UndoLiquidInkEraserSwap();
    bw::platform::SetMouseCoalescingEnabled(true);
    return false;
  }
  if (playback_mode_on()) {
    // A click replays the captured stroke there, centred unless the click
    // was shift+option, and paints no stroke of its own.
    SelectDabMethod();
    const LongPoint at =
        brush_window_to_picture(document, LongPoint{event.where.h * 65536, event.where.v * 65536});
    StrokePlaybackCommand command;
    command.x = at.x;
    command.y = at.y;
    command.centered = (event.modifiers & kToolModifierMask) == (kModifierShift | kModifierOption)
                           ? int16_t(0)
                           : int16_t(1);
    record_stroke_playback(command);
    replay_stroke_at(at, command.centered != 0, true, 1, 0);
    restore_swapped_variant();
    UndoLiquidInkEraserSwap();
    bw::platform::SetMouseCoalescingEnabled(true);
    return false;
  }
  StrokeInput& input = get_stroke_input();
  stroke_input_sample(input, event.global_where.h, event.global_where.v, event.when);
  s.tablet_stroke = input.tablet != nullptr && !input.pen_up;
  SelectDabMethod();

  s.stroke_running = true;
  if (auto f = tool_view_services().set_brush_cursor) f(event.view);
  stroke_point first;
  if (stroke_input_tablet_sample(input, &first)) {
    PacketToWindow(s, &first);
  } else {
    first = WindowSample(event, input, v);
    first.time = -1;
  }
  s.ring_count = 1;
  s.ring_newest = 0;
  s.ring[0] = first;
  s.last_window = LongPoint{first.x, first.y};
  s.modifiers = event.modifiers;
  stroke_point picture_point = ToPicture(s, first);
  if ((event.modifiers & (kModifierShift | kModifierCommand | kModifierOption)) == kModifierShift) {
    s.constrain_armed = true;
    s.constrain_start = picture_point;
    s.constrain_start_window = s.last_window;
  }
  s.align = ComputeAlign(s, event.modifiers);
  point_filter_clear();
  if (point_filter_begin(&picture_point, s.align)) point_filter_start(picture_point);
  return true;
}

void CBrushTool::RunStrokeLoop(const DocEventContext& event) {
  BrushStrokeState& s = Store();
  if (brush_draw_style_flag()) {
    EraseRubberBand(s);
    s.band_end = BandEnd(s, event);
    ShowRubberBand(s);
    return;
  }
  bw::platform::SetMouseCoalescingEnabled(false);
  s.align = ComputeAlign(s, event.modifiers);
  StrokeInput& input = get_stroke_input();
  hold_stroke_refresh();
  if (s.tablet_stroke) {
    // Drag events the loop has not reached yet hold samples the stream
    // gave already: once the pen is up they add nothing.
    stroke_point packet;
    while (stroke_input_tablet_sample(input, &packet)) {
      PacketToWindow(s, &packet);
      TakeSample(s, packet);
    }
  } else {
    TakeSample(s, WindowSample(event, input, engine_current_variant()));
  }
  release_stroke_refresh();
}

void CBrushTool::MouseDrag(const DocEventContext& event) {
  BrushStrokeState& s = Store();
  if (s.source_dragged || s.destination_dragged) {
    engine_host_variables& h = engine_host_store();
    int16_t* hs = s.source_dragged ? h.clone_source_points_h : h.clone_dest_points_h;
    int16_t* vs = s.source_dragged ? h.clone_source_points_v : h.clone_dest_points_v;
    if (s.drag_index >= 0 && s.drag_index < 4) {
      hs[s.drag_index] = static_cast<int16_t>(event.where.h);
      vs[s.drag_index] = static_cast<int16_t>(event.where.v);
      // The four-point clone types map through the quadrilaterals, whose
      // corners are the points.
      CloneQuadrilateral& quad = s.source_dragged ? h.clone_source_quad : h.clone_dest_quad;
      quad.c[s.drag_index] = ClonePoint{double(hs[s.drag_index]), double(vs[s.drag_index])};
    }
    return;
  }
  if (s.stroke_running) RunStrokeLoop(event);
}

void CBrushTool::EndFreehandStroke(const DocEventContext& event) {
  BrushStrokeState& s = Store();
  bw::platform::SetMouseCoalescingEnabled(true);
  tracking = 0;
  s.stroke_running = false;
  if (brush_draw_style_flag()) {
    EraseRubberBand(s);
    s.band_end = BandEnd(s, event);
    PaintStraightSegment(s);
    DrawAnchorMarker(s);
    UndoLiquidInkEraserSwap();
    return;
  }
  s.align = ComputeAlign(s, event.modifiers);
  StrokeInput& input = get_stroke_input();
  if (s.tablet_stroke && !input.pen_up) RunStrokeLoop(event);
  s.tablet_stroke = false;

  point_filter_flush();
  if (s.ring_newest >= 0) {
    const stroke_point& newest = s.ring[s.ring_newest];
    stroke_point end = ToPicture(s, newest);
    // A pointer that never left the constraint's start ends where it began.
    Constrain(s, newest, &end);
    if (point_filter_end(&end, s.align)) {
      if (point_filter_state().started) {
        point_filter_add(end);
      } else {
        point_filter_start(end);
      }
    }
  }
  // The stroke is finished whenever it was begun, with or without its end
  // point: otherwise the recording would hold an open stroke and the paint
  // already done would have no end.
  if (point_filter_state().started) {
    point_filter_flush();
    finish_paint_stroke();
  }
  point_filter_clear();
  stroke_input_finish(input);
  restore_swapped_variant();
  UndoLiquidInkEraserSwap();
}

void CBrushTool::MouseUp(const DocEventContext& event) {
  BrushStrokeState& s = Store();
  SetLayersBusy(false);
  if (s.source_dragged || s.destination_dragged) {
    const bool source = s.source_dragged;
    s.source_dragged = s.destination_dragged = false;
    update_clone_transform();
    if (s.drag_index >= 0 && s.drag_index < 4) {
      const engine_host_variables& h = engine_host_store();
      const int16_t* hs = source ? h.clone_source_points_h : h.clone_dest_points_h;
      const int16_t* vs = source ? h.clone_source_points_v : h.clone_dest_points_v;
      const int32_t dx = hs[s.drag_index] - s.drag_start.h;
      const int32_t dy = vs[s.drag_index] - s.drag_start.v;
      if (dx != 0 || dy != 0)
        record_clone_point_move(source, int16_t(s.drag_index), double(dx), double(dy));
    }
    s.drag_index = -1;
  } else if (s.stroke_running) {
    EndFreehandStroke(event);
  }
  tracking = 0;
  CTool::MouseUp(event);
}

namespace {

void EraseGhost(EditArea* view) {
  if (CBrushGhost* ghost = GetBrushGhost(view)) ghost->Erase();
}

// The pen as the tablet last reported it, as fractions; the wheel counts
// for palette knives only.
BrushGhostPenState GhostPenState() {
  BrushGhostPenState state;
  stroke_point p;
  if (!peek_tablet_sample(get_stroke_input(), &p)) return state;
  state.tilt = float(p.tilt / 65536.0);
  state.bearing = float(p.bearing / 65536.0);
  state.rotation = float(p.rotation / 65536.0);
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && is_palette_knife_dab_type(*v)) state.wheel = float(p.wheel / 65536.0);
  return state;
}

// Shows the ghost at the pointer; false when there is none to show.
bool ShowGhost(const DocEventContext& event) {
  if (!brush_ghost_enabled()) return false;
  CBrushGhost* ghost = GetBrushGhost(event.view);
  if (ghost == nullptr) return false;
  if (enhanced_brush_ghost_enabled()) ghost->SetPenState(GhostPenState());
  return ghost->MoveTo(event.where.h, event.where.v, false);
}

}  // namespace

void CBrushTool::HideFeedback(EditArea* view, bool redraw) {
  if (view != nullptr && view == current_edit_area())
    if (CBrushGhost* ghost = GetBrushGhost(view)) {
      ghost->Erase();
      if (redraw && enhanced_brush_ghost_enabled()) ghost->Invalidate();
    }
  CTool::HideFeedback(view, redraw);
}

void CBrushTool::AdjustCursor(const DocEventContext& event) {
  const BrushStrokeMode mode = ModeOf(*this, event);
  if (mode != kStrokePaint) EraseGhost(event.view);
  switch (mode) {
    case kStrokeCloneSourcePoint:
      set_document_cursor(pick_clone_source_point(event) >= 0 ? kCursorDefault : kCursorCross);
      return;
    case kStrokeCloneDestinationPoint:
      set_document_cursor(pick_clone_destination_point(event) >= 0 ? kCursorDefault : kCursorCross);
      return;
    case kStrokeTemporaryTool: {
      temporary = 1;
      DocEventContext copy = event;
      if ((copy.modifiers & kToolModifierMask) ==
          (kModifierCommand | kModifierShift | kModifierOption))
        copy.modifiers &= ~kModifierShift;
      choose_layer_handle_cursor(this, copy);
      return;
    }
    case kStrokeSampleColour:
      set_document_cursor(VariantClones(engine_current_variant()) ? kCursorGhost : kCursorDropper);
      return;
    case kStrokeInteractiveSize:
      set_document_cursor(kCursorCross);
      return;
    case kStrokePaint:
      if (paint_target_locked()) {
        EraseGhost(event.view);
        set_document_cursor(kCursorLocked);
      } else if (ShowGhost(event)) {
        set_document_cursor(kCursorGhost);
      } else if (auto f = tool_view_services().set_brush_cursor) {
        f(event.view);
      }
      return;
  }
}

void CBrushTool::Activate(int16_t previous_tool) {
  // The brush tool itself (not a tool built on it) gives the user's
  // category back from the cloner.
  if (typeid(*this) == typeid(CBrushTool)) restore_brush_category();
  publish_current_variant();
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && v->clone_sample != 0) {
    // Painting takes its colour from the clone source.
    EnableSource(kSourceCurrentColour, false);
    EnableSource(kSourceBackgroundColour, false);
    SourceFlag(kSourceToggleUseCloneColour, true);
  }
  CTool::Activate(previous_tool);
}

// The clone reference points over a freshly drawn view: the source points
// in the view of the clone source, the destination points in the others, as
// the outline through them (the window's overlay layer holds one outline).
void CBrushTool::DrawOverlay(EditArea* area) {
  auto* overlay = bw::platform::GetOutlineOverlay();
  if (overlay == nullptr || area == nullptr) return;
  const engine_host_variables& h = engine_host_store();
  const canvas* shown = area->document;
  const bool source = shown != nullptr && h.clone_source == shown;
  const int32_t n = source ? SourcePointCount() : DestinationPointCount();
  if (n == 0) return;
  const int16_t* hs = source ? h.clone_source_points_h : h.clone_dest_points_h;
  const int16_t* vs = source ? h.clone_source_points_v : h.clone_dest_points_v;
  bw::platform::OverlayOutline outline;
  outline.kind = n > 2 ? bw::platform::OverlayOutline::Kind::kPolygon
                       : bw::platform::OverlayOutline::Kind::kPolyline;
  for (int32_t i = 0; i < n; ++i) outline.points.push_back({hs[i], vs[i]});
  overlay->Show(area->window, bw::platform::OverlayRect{-32768, -32768, 32767, 32767}, outline);
}

void CBrushTool::Deactivate(int16_t next_tool) {
  BrushStrokeState& s = Store();
  s.source_highlighted = s.destination_highlighted = false;
  erase_anchor_marker(s.view);
  // The ghost goes with the tool: the next tool (the hand the space bar
  // lends) draws the view afresh, and a ghost left counted as shown would
  // be drawn again at its old place by the erase of the next move.
  if (EditArea* area = current_edit_area()) HideFeedback(area, true);
  EnableSource(kSourceCurrentColour, true);
  EnableSource(kSourceBackgroundColour, true);
  SourceFlag(kSourceToggleUseCloneColour, false);
  CTool::Deactivate(next_tool);
}

bool CBrushTool::EndInteraction() {
  BrushStrokeState& s = Store();
  SetLayersBusy(false);
  tracking = 0;
  const bool running = s.stroke_running;
  s.stroke_running = false;
  s.tablet_stroke = false;
  if (point_filter_state().started) {
    point_filter_flush();
    finish_paint_stroke();
    point_filter_clear();
  }
  if (running) UndoLiquidInkEraserSwap();
  return running;
}

void CBrushTool::CommitPending() {
  BrushStrokeState& s = Store();
  erase_anchor_marker(s.view);
  s.anchor_set = false;
}

bool CBrushTool::HandleEnterKey() {
  BrushStrokeState& s = Store();
  if (!brush_draw_style_flag() || !s.anchor_set) return false;
  erase_anchor_marker(s.view);
  s.anchor_set = false;
  return true;
}
