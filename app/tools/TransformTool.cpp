#include "app/tools/TransformTool.h"

#include <algorithm>
#include <string>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/layers/Flatten.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/MessageBoxes.h"
#include "app/services/Status.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformDialogs.h"
#include "app/tools/TransformScript.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Tools {

namespace {

bool g_duplicate_request = false;

// While a transformation is pending the other document windows hold back
// their clicks (ToolViewServices).
void hold_back_other_windows(const EditArea* kept, bool on) {
  if (auto activation = tool_view_services().set_other_windows_click_activation)
    activation(kept, on);
}

// Digital watercolour on the target that has not dried: its pixels are not
// all in the colour plane yet.
bool holds_undried_paint(const cruiser* target) {
  const auto* p = dynamic_cast<const picture*>(target);
  return p != nullptr && p->wet_paint_state != nullptr && wet_paint_is_dry(p->wet_paint_state) == 0;
}

// Layers that draw themselves and become pixels once the user agrees:
// shapes, text, the two wet layers, a transformed reference layer, and
// plug-in layers while a plug-in host is there to commit them (without one
// the question would promise a conversion nothing can make).
bool convertible_for_transform(const cruiser* target) {
  if (target == nullptr || (target->flags & kFloaterLocked) != 0) return false;
  switch (target->kind) {
    case kFloaterShape:
    case kFloaterText:
    case kFloaterWaterColour:
    case kFloaterLiquidInk:
      return true;
    case kFloaterPlugin:
      return document_plugin_host_services().commit_dynamic_layers != nullptr;
    case kFloaterPixel: {
      const auto* l = dynamic_cast<const layer*>(target);
      return l != nullptr && l->reference != 0;
    }
    default:
      return false;
  }
}

constexpr CTransformTool::DragHandler kModeHandlers[6] = {
    &DragPerspective, &DragDistort, &DragSkew, &DragRotate, &DragScale, &DragMove,
};

bool DragTheReferencePoint(TransformQuad* q, QuadPoint, QuadPoint current, uint32_t) {
  return DragReferencePoint(q, current);
}

bool tracking_goes_on(int16_t answer) {
  return answer == bw::platform::kMouseTrackPressed || answer == bw::platform::kMouseTrackDragged ||
         answer == bw::platform::kMouseTrackModifiersChanged;
}

// The handles as the view shows them: the reference point, the corners,
// the edge midpoints.
struct HandleSet {
  QuadPoint reference;
  QuadPoint corner[4];
  QuadPoint edge[4];
};

bool only(uint32_t modifiers, uint32_t bit) {
  return (modifiers & kToolModifierMask) == bit;
}

}  // namespace

void set_transform_duplicate_request(bool on) {
  g_duplicate_request = on;
}

void reset_transform_tool_for_tests() {
  g_duplicate_request = false;
}

CTransformTool::CTransformTool() {
  render_.Init(&quad_);
  set_data_source_value(kTransformationStateSource, kTransformMove, false);
}

CTransformTool::~CTransformTool() {
  // Nor the other windows holding back their clicks.
  if (pending_) hold_back_other_windows(nullptr, true);
  // A tool destroyed mid-cycle must not leave the document's undo group
  // open: every later entry would go into it.
  if (cycle_open_ && document_ != nullptr) {
    render_.ClearPreview();
    render_.RestoreOriginal();
    render_.Free();
    discard_undo_group(document_);
    publish_undo_state();
  }
  render_.Free();
}

int32_t CTransformTool::zoom() const {
  return document_ != nullptr && document_->view_scale > 0 ? document_->view_scale : 0x10000;
}

QuadPoint CTransformTool::ViewPoint(const QuadPoint& p) const {
  if (document_ == nullptr) return p;
  const DoublePoint v = picture_point_to_view_double(document_->view_transform, {p.x, p.y});
  return {v.x, v.y, p.flag};
}

QuadPoint CTransformTool::PicturePoint(int32_t view_h, int32_t view_v) const {
  if (document_ == nullptr) return {double(view_h), double(view_v), 0};
  const LongPoint p = canvas_view_fixed_to_picture_fixed(
      document_, LongPoint{int32_t(uint32_t(view_h) << 16), int32_t(uint32_t(view_v) << 16)});
  return {p.x / 65536.0, p.y / 65536.0, 0};
}

bool CTransformTool::CanTransformTarget() const {
  if (document_ == nullptr || target_ == nullptr) return false;
  if (holds_undried_paint(target_)) return false;
  if (target_ == static_cast<cruiser*>(document_)) return true;
  if ((target_->flags & kFloaterLocked) != 0) return false;
  if (target_->kind != kFloaterPixel) return false;
  const auto* l = dynamic_cast<const layer*>(target_);
  return l != nullptr && l->reference == 0;
}

void CTransformTool::RefreshTarget() {
  view_ = current_edit_area();
  if (view_ == nullptr) return;
  document_ = view_->document != nullptr ? view_->document : get_current_picture();
  if (document_ == nullptr) return;
  target_ = document_->current_floater != nullptr ? document_->current_floater
                                                  : static_cast<cruiser*>(document_);
}

void CTransformTool::ClearTarget() {
  view_ = nullptr;
  document_ = nullptr;
  target_ = nullptr;
  SetPending(false);
  busy_ = false;
}

void CTransformTool::SetMode(int16_t mode) {
  mode_ = mode;
  if (mode >= 0 && mode <= 5) drag_ = kModeHandlers[mode];
}

void CTransformTool::SetPending(bool on) {
  if (on != pending_) hold_back_other_windows(view_, !on);
  if (on && !pending_ && document_ != nullptr) {
    saved_marquee_shown_ = document_->marquee_shown != 0;
    if (saved_marquee_shown_) set_marquee_visible(view_, false);
  }
  pending_ = on;
}

bool CTransformTool::MakeTargetTransformable() {
  if (document_ == nullptr || target_ == nullptr) return false;
  const bool was_busy = busy_;
  if (convertible_for_transform(target_)) {
    busy_ = true;
    std::string named = "\"";
    named += target_->name.UTF8String();
    named += '"';
    const cruiser* before = target_;
    if (confirm_commit_dynamic_layer(true, named)) commit_current_layer();
    RefreshTarget();
    // A shape both filled and stroked, or a text with its shadow, comes
    // back as a group of two layers, which the tool cannot transform: the
    // user asked for pixels, so the group becomes one layer, in the same
    // undo step as the conversion.
    if (target_ != nullptr && target_ != before && target_->kind == kFloaterGroup &&
        can_collapse_group(target_)) {
      const Status collapsed = collapse_group_to_layer(target_, 0, 0, true, 0xFFFF, true).status();
      report_unless_cancelled(collapsed);
      if (collapsed.ok()) RefreshTarget();
    }
    busy_ = was_busy;
    // A conversion that failed (and said so) leaves the target as it was.
    return CanTransformTarget();
  }
  if (!holds_undried_paint(target_)) return false;
  busy_ = true;
  bool ask = true;
  const bool dried = dry_wet_layer_ask(document_, &ask, true);
  RefreshTarget();
  busy_ = was_busy;
  return dried && CanTransformTarget();
}

void CTransformTool::InitQuadFromTarget() {
  if (document_ == nullptr) return;
  QDRect r{0, 0, int16_t(document_->height), int16_t(document_->width)};
  if (has_active_selection(document_, nullptr)) {
    r = document_->marquee_rect;
  } else if (target_ != static_cast<cruiser*>(document_)) {
    update_layer_bounds(target_, false);
    r = target_->bounds;
  }
  quad_.InitFromRect(r.top, r.left, r.bottom, r.right);
}

bool CTransformTool::StartCycle() {
  InitQuadFromTarget();
  busy_ = true;
  render_.duplicate = g_duplicate_request ||
                      only(uint32_t(bw::platform::GetCurrentKeyModifiers()), kModifierOption);
  preparing_undo_ = true;
  const bool undo = save_for_transform(document_, kUndoTransformCycle);
  preparing_undo_ = false;
  if (!undo) {
    busy_ = false;
    return false;
  }
  const int16_t* s = quad_.starting_rect;
  if (!render_.Begin(document_, s[0], s[1], s[2], s[3], zoom()).ok()) {
    discard_undo_group(document_);
    publish_undo_state();
    busy_ = false;
    return false;
  }
  busy_ = false;
  SetPending(false);
  applied_ = false;
  cycle_open_ = true;
  return true;
}

void CTransformTool::Activate(int16_t previous_tool) {
  CTool::Activate(previous_tool);
  RefreshTarget();
  if (!CanTransformTarget() && !MakeTargetTransformable()) return;
  if (!StartCycle()) ClearTarget();
}

void CTransformTool::DrawOverlay(EditArea* area) {
  if (!cycle_open_ || !CanTransformTarget() || !quad_.active || area == nullptr || area != view_)
    return;
  for (int k = 0; k < 4; ++k) {
    const QDPoint v =
        picture_int_to_view_int(document_->view_transform,
                                QDPoint{int16_t(quad_.corners[k].y), int16_t(quad_.corners[k].x)});
    // The image starts at the visible rectangle's top-left.
    overlay_geometry_.corners[k][0] = int16_t(v.v - area->visible.top);
    overlay_geometry_.corners[k][1] = int16_t(v.h - area->visible.left);
  }
  const LongPoint r = picture_fixed_to_view(document_->view_transform,
                                            LongPoint{int32_t(quad_.reference.x * 65536 + 0.5),
                                                      int32_t(quad_.reference.y * 65536 + 0.5)});
  overlay_geometry_.reference[0] = float(r.x / 65536.0) - float(area->visible.left);
  overlay_geometry_.reference[1] = float(r.y / 65536.0) - float(area->visible.top);
  if (overlay_ == nullptr) {
    const int32_t width = area->visible.right - area->visible.left;
    const int32_t height = area->visible.bottom - area->visible.top;
    if (width <= 0 || height <= 0) return;
    overlay_ = std::make_unique<bw::platform::cg::Context>(width, height);
  }
  draw_transform_overlay(*overlay_, overlay_geometry_);
  int32_t row_bytes = 0;
  const uint32_t* image = overlay_->Pixels(&row_bytes);
  lay_view_overlay_image(area, image, row_bytes, overlay_->Width(), overlay_->Height());
}

void CTransformTool::ViewChanged(EditArea* view) {
  DisposeOverlay();
  CTool::ViewChanged(view);
}

void CTransformTool::Deactivate(int16_t next_tool) {
  DisposeOverlay();
  if (cycle_open_) {
    if (!applied_) {
      render_.ClearPreview();
      render_.RestoreOriginal();
    }
    render_.Free();
    if (!applied_ && document_ != nullptr) {
      discard_undo_group(document_);
      publish_undo_state();
    }
    cycle_open_ = false;
  }
  quad_.active = false;
  // The marks were laid over the window's pixels: a redraw takes them away.
  if (EditArea* area = current_edit_area()) view_invalidated(area, nullptr, true);
  render_.Reset();
  SetPending(false);
  // The layer controls come back for the current layer; a text layer's
  // tool keeps them off.
  if (canvas* doc = get_current_picture()) {
    const cruiser* layer = doc->current_floater;
    if (layer != nullptr && layer->kind != kFloaterText) enable_layer_controls(true, false);
  }
  CTool::Deactivate(next_tool);
}

bool CTransformTool::ConcernsCommand(int32_t command) {
  static constexpr int32_t kExempt[] = {107, 141, 279, 295, 572, 580, 621, 622, 623, 840,
                                        841, 842, 843, 844, 848, 849, 850, 851, 854, 855};
  if (busy_) return false;
  if (std::find(std::begin(kExempt), std::end(kExempt), command) != std::end(kExempt)) return false;
  return concerns_commands_;
}

bool CTransformTool::AllowsTemporaryTool(int16_t tool) {
  return cycle_open_ && CanTransformTarget() && pending_ && tool >= kMagnifierTool &&
         tool <= kRotateTool;
}

bool CTransformTool::Suspend() {
  if (!cycle_open_ || !CanTransformTarget()) return true;
  if (!pending_) {
    render_.RestoreOriginal();
    return true;
  }
  const int16_t answer = ShowAlertByKey(kCommitTransformationAlertKey, kMessageBoxYesNoCancel);
  int16_t area[4];
  std::copy(std::begin(render_.drawn_rect), std::end(render_.drawn_rect), area);
  if (answer == 1) {
    render_.ClearPreview();
    ApplyTransform();
  } else if (answer == 2) {
    const int16_t* s = render_.source_rect;
    area[0] = std::min(area[0], s[0]);
    area[1] = std::min(area[1], s[1]);
    area[2] = std::max(area[2], s[2]);
    area[3] = std::max(area[3], s[3]);
    render_.ClearPreview();
    render_.RestoreOriginal();
    for (int k = 0; k < 4; ++k) quad_.corners[k] = quad_.start_corners[k];
  } else {
    return false;
  }
  render_.RedrawArea(area);
  if (saved_marquee_shown_) set_marquee_visible(view_, true);
  return true;
}

void CTransformTool::AfterSuspend() {
  if (busy_ || preparing_undo_) return;
  if (cycle_open_ && CanTransformTarget()) {
    DisposeOverlay();
    render_.Free();
    if (!applied_ && document_ != nullptr) {
      discard_undo_group(document_);
      publish_undo_state();
    }
    cycle_open_ = false;
    ClearTarget();
    render_.Reset();
    choose_tool(kFloaterAdjusterTool);
    return;
  }
  ClearTarget();
}

void CTransformTool::Resume() {
  if (busy_ || preparing_undo_) return;
  RefreshTarget();
  if (!CanTransformTarget() && !MakeTargetTransformable()) return;
  if (!cycle_open_ && !StartCycle()) ClearTarget();
}

bool CTransformTool::ApplyTransform() {
  cruiser* old = document_->current_floater;
  busy_ = true;
  int32_t dx = 0, dy = 0;
  layer* destination = render_.CreateDestinationLayer(&dx, &dy);
  busy_ = false;
  if (destination == nullptr) return false;
  concerns_commands_ = false;
  const bool rendered = render_.RenderFinal(destination, dx, dy, render_.had_selection);
  update_layer_bounds(destination, false);
  // The tree has no merge of two sibling layers: pixels transformed from a
  // layer stay in their own layer, named after it; pixels transformed from
  // the canvas drop back into it.
  if (old != nullptr) destination->name = old->name;
  if (render_.source == document_)
    report_failure(drop_layer_into_canvas(document_, destination, document_->undo_disabled == 0));
  mark_document_changed(document_);
  write_transform_record(quad_);
  end_undo_group(document_);
  concerns_commands_ = true;
  applied_ = true;
  return rendered;
}

void CTransformTool::CommitEdit() {
  if (!cycle_open_ || !CanTransformTarget()) return;
  if (pending_) {
    ApplyTransform();
    if (saved_marquee_shown_) set_marquee_visible(view_, true);
    render_.Free();
    render_.Reset();
    cycle_open_ = false;
    SetPending(false);
  }
  choose_tool(kFloaterAdjusterTool);
}

void CTransformTool::CancelEdit() {
  if (!cycle_open_ || !CanTransformTarget() || !pending_) return;
  render_.ClearPreview();
  render_.RestoreOriginal();
  if (saved_marquee_shown_) set_marquee_visible(view_, true);
  render_.Free();
  render_.Reset();
  quad_.ResetToOriginal();
  if (EditArea* area = current_edit_area()) view_invalidated(area, nullptr, false);
  busy_ = true;
  const int16_t* s = quad_.starting_rect;
  const bool restarted = render_.Begin(document_, s[0], s[1], s[2], s[3], zoom()).ok();
  busy_ = false;
  SetPending(false);
  applied_ = false;
  if (!restarted) {
    discard_undo_group(document_);
    publish_undo_state();
    cycle_open_ = false;
    ClearTarget();
  }
}

void CTransformTool::ResetReferencePoint() {
  if (view_ != nullptr) quad_.UpdateBoundsRect(zoom());
  quad_.ResetReferencePoint();
  // The old and the new reference point's marks.
  render_.RedrawArea(nullptr);
}

bool CTransformTool::HandleEnterKey() {
  CommitEdit();
  return true;
}

bool CTransformTool::HandleEscapeKey() {
  CancelEdit();
  return true;
}

void CTransformTool::KeyDown(const DocEventContext& event) {
  if (!dragging_ && (event.modifiers & kToolModifierMask) != 0 &&
      saved_mode_ == kNoSavedTransformMode)
    saved_mode_ = mode_;
}

void CTransformTool::KeyUp(const DocEventContext& event) {
  if (!dragging_ && (event.modifiers & kToolModifierMask) == 0 &&
      saved_mode_ != kNoSavedTransformMode) {
    SetMode(saved_mode_);
    saved_mode_ = kNoSavedTransformMode;
    AdjustCursor(event);
  }
}

void CTransformTool::AdjustCursor(const DocEventContext& event) {
  if (!cycle_open_) {
    set_document_cursor(kArrowCursor);
    return;
  }
  HandleSet hs;
  hs.reference = ViewPoint(quad_.reference);
  for (int k = 0; k < 4; ++k) {
    hs.corner[k] = ViewPoint(quad_.corners[k]);
    hs.edge[k] = ViewPoint(quad_.EdgeMidpoint(k));
  }
  const QuadPoint p{double(event.where.h), double(event.where.v), 0};
  if (handle_hit(hs.reference, p)) {
    set_document_cursor(kCursorTransformReference);
    return;
  }
  const uint32_t mods = event.modifiers & kToolModifierMask;
  if (saved_mode_ != kNoSavedTransformMode && !dragging_) {
    if (mods == kModifierCommand) {
      for (int k = 0; k < 4; ++k) {
        if (handle_hit(hs.corner[k], p))
          SetMode(kTransformRotate);
        else if (handle_hit(hs.edge[k], p))
          SetMode(kTransformSkew);
      }
    } else if (mods == kModifierOption) {
      SetMode(kTransformDistort);
    } else if ((mods & (kModifierCommand | kModifierOption)) != 0) {
      SetMode(kTransformPersDistort);
    }
  }
  auto corner_hit = [&]() {
    for (int k = 0; k < 4; ++k)
      if (handle_hit(hs.corner[k], p)) return k;
    return -1;
  };
  // Edge 0 and 2 run along the top and bottom, 1 and 3 down the sides.
  auto edge_hit = [&]() {
    if (handle_hit(hs.edge[0], p) || handle_hit(hs.edge[2], p)) return 0;
    if (handle_hit(hs.edge[1], p) || handle_hit(hs.edge[3], p)) return 1;
    return -1;
  };
  int16_t cursor = kArrowCursor;
  switch (mode_) {
    case kTransformPersDistort:
    case kTransformDistort:
      if (corner_hit() >= 0) cursor = kCursorTransformDistort;
      break;
    case kTransformSkew:
      if (const int e = edge_hit(); e >= 0) cursor = int16_t(122 + e);
      break;
    case kTransformRotate:
      if (corner_hit() >= 0) cursor = kCursorTransformRotate;
      break;
    case kTransformScale:
    case kTransformMove: {
      static constexpr int16_t kCornerCursors[4] = {117, 116, 121, 120};
      if (const int c = corner_hit(); c >= 0) {
        cursor = kCornerCursors[c];
      } else if (const int e = edge_hit(); e >= 0) {
        cursor = int16_t(119 - e);
      } else if (mode_ == kTransformMove) {
        const QuadPoint q = PicturePoint(event.where.h, event.where.v);
        if (quad_.Contains(q.x, q.y)) cursor = kCursorTransformMove;
      }
      break;
    }
    default:
      break;
  }
  set_document_cursor(cursor);
}

void CTransformTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (cycle_open_ && CanTransformTarget()) {
    int32_t h = 0, v = 0;
    uint16_t mods = 0;
    int16_t answer = bw::platform::TrackMouseLocation(&h, &v, &mods);
    while (tracking_goes_on(answer)) {
      answer = TrackHandleDrag(event, answer, h, v, mods);
      if (!tracking_goes_on(answer)) break;
      answer = bw::platform::TrackMouseLocation(&h, &v, &mods);
    }
  }
  CTool::MouseUp(event);
}

int16_t CTransformTool::TrackHandleDrag(const DocEventContext& event, int16_t answer, int32_t h,
                                        int32_t v, uint16_t modifiers) {
  const QuadPoint p{double(event.where.h), double(event.where.v), 0};
  bool scale_while_moving = mode_ == kTransformMove;
  bool reference = false;
  if (handle_hit(ViewPoint(quad_.reference), p)) {
    reference = true;
    quad_.handle[0] = 0, quad_.handle[1] = 1, quad_.handle[2] = 2, quad_.handle[3] = 3;
    quad_.edge_press = false;
  } else {
    int hit = -1;
    for (int k = 0; k < 4 && hit < 0; ++k)
      if (handle_hit(ViewPoint(quad_.corners[k]), p)) quad_.GripCorner(hit = k);
    for (int k = 0; k < 4 && hit < 0; ++k)
      if (handle_hit(ViewPoint(quad_.EdgeMidpoint(k)), p)) quad_.GripEdge(hit = k);
    if (hit < 0) {
      const QuadPoint q = PicturePoint(event.where.h, event.where.v);
      if (mode_ != kTransformMove || !quad_.Contains(q.x, q.y)) {
        // Nothing to drag: let the rest of the press go by.
        while (tracking_goes_on(answer))
          answer = bw::platform::TrackMouseLocation(&h, &v, &modifiers);
        return answer;
      }
      quad_.handle[0] = 0, quad_.handle[1] = 1, quad_.handle[2] = 2, quad_.handle[3] = 3;
      quad_.edge_press = false;
      scale_while_moving = false;
    }
  }
  DragHandler handler = &DragTheReferencePoint;
  if (!reference) {
    SetMode(scale_while_moving ? int16_t(kTransformScale) : mode_);
    handler = drag_;
  }
  const QuadPoint start = PicturePoint(event.where.h, event.where.v);
  quad_.SaveStart();
  // The tracked location is global; the view sits where the event says.
  const int32_t origin_h = event.global_where.h - event.where.h;
  const int32_t origin_v = event.global_where.v - event.where.v;
  bool moved = false;
  uint16_t held = modifiers;
  while (tracking_goes_on(answer)) {
    held = modifiers;
    const QuadPoint current = PicturePoint(h - origin_h, v - origin_v);
    dragging_ = true;
    quad_.UpdateBoundsRect(zoom());
    quad_.RestoreStart();
    if (!handler(&quad_, start, current, modifiers)) break;
    moved = true;
    render_.translation_only = render_.translation_only && handler == &DragMove;
    render_.UpdatePreview(true);
    answer = bw::platform::TrackMouseLocation(&h, &v, &modifiers);
  }
  while (tracking_goes_on(answer)) answer = bw::platform::TrackMouseLocation(&h, &v, &modifiers);
  if (answer == bw::platform::kMouseTrackReleased) held = modifiers;
  if (scale_while_moving) SetMode(kTransformMove);
  dragging_ = false;
  if ((held & kToolModifierMask) == 0 && saved_mode_ != kNoSavedTransformMode) {
    SetMode(saved_mode_);
    saved_mode_ = kNoSavedTransformMode;
  }
  if (moved && !pending_) SetPending(true);
  return answer;
}

}  // namespace Quarn::Brushwerk::Tools

void transform_duplicate_command() {
  namespace tools = Quarn::Brushwerk::Tools;
  if (tools::GetToolManager().GetCurrentTool()->tool_id == tools::kTransformTool) return;
  tools::set_transform_duplicate_request(true);
  tools::choose_tool(tools::kTransformTool);
  tools::set_transform_duplicate_request(false);
}

void set_transform_mode_command(int16_t mode) {
  namespace tools = Quarn::Brushwerk::Tools;
  if (tools::GetToolManager().GetCurrentTool()->tool_id != tools::kTransformTool)
    tools::choose_tool(tools::kTransformTool);
  auto* tool = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  if (tool == nullptr) return;
  tool->SetMode(mode);
  set_data_source_value(kTransformationStateSource, mode, true);
}

namespace {

template <int16_t Mode>
void mode_command() {
  set_transform_mode_command(Mode);
}

Quarn::Brushwerk::Tools::CTransformTool* current_transform_tool() {
  return dynamic_cast<Quarn::Brushwerk::Tools::CTransformTool*>(
      Quarn::Brushwerk::Tools::get_current_tool_object());
}

}  // namespace

const std::vector<TransformMenuCommand>& transform_menu_commands() {
  namespace tools = Quarn::Brushwerk::Tools;
  static const std::vector<TransformMenuCommand> commands = {
      {"MenuOrientation|Move", 848, &mode_command<kTransformMove>},
      {"MenuOrientation|Scale", 295, &mode_command<kTransformScale>},
      {"MenuOrientation|Rotate", 279, &mode_command<kTransformRotate>},
      {"MenuOrientation|Skew", 849, &mode_command<kTransformSkew>},
      {"MenuOrientation|Distort", 107, &mode_command<kTransformDistort>},
      {"MenuOrientation|PersDistort", 850, &mode_command<kTransformPersDistort>},
      {"MenuOrientation|Free_Transform", 141, [] { tools::choose_tool(tools::kTransformTool); }},
      {"MenuOrientation|Commit", 841, [] { tools::get_current_tool_object()->CommitEdit(); }},
      {"MenuOther|CancelTransformation", 842,
       [] { tools::get_current_tool_object()->CancelEdit(); }},
      {"MenuOrientation|ResetRef", 843,
       [] {
         if (auto* t = current_transform_tool()) t->ResetReferencePoint();
       }},
      {"MenuOther|TransformDuplicate", 847, &transform_duplicate_command},
      {"MenuOrientation|RotateDlg", 854, &run_rotate_dialog},
      {"MenuOrientation|ScaleDlg", 855, &run_scale_dialog},
  };
  return commands;
}
