#include "app/tools/SelectionToolClasses.h"

#include <algorithm>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/selectionops/PathAdjusterTracking.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/selection/RectSelection.h"
#include "app/tools/BrushStrokeMath.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CropTool.h"
#include "app/tools/MagicWandClick.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/SelectionTools.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "app/tools/ToolManager.h"
#include "platform/os/clock.h"

namespace tools = Quarn::Brushwerk::Tools;
using tools::CTool;

namespace {

constexpr int16_t kSelToolArrowCursor = 2;
constexpr int16_t kSelToolAddCursor = 156;
constexpr int16_t kSelToolSubtractCursor = 157;
constexpr int16_t kWandAddCursor = 158;
constexpr int16_t kWandSubtractCursor = 159;
constexpr int16_t kWandCursor = 139;
// The crop rectangle's handles are 4 view pixels wide at any zoom.
constexpr int32_t kCropToleranceViewPixels = 4;

uint32_t SelToolCombination(const DocEventContext& event) {
  return event.modifiers & kToolModifierMask;
}

// Command alone or with shift or option: the one-click layer adjuster.
bool SelToolTemporaryCombination(const DocEventContext& event) {
  const uint32_t m = SelToolCombination(event);
  return m == kModifierCommand || m == (kModifierCommand | kModifierShift) ||
         m == (kModifierCommand | kModifierOption);
}

bool SelToolEventDelegate(const EditArea* view) {
  return view != nullptr && view->has_event_delegate;
}

void SelToolSample(const DocEventContext& event, bool from_clone_source) {
  if (auto f = brush_tool_colour_services().sample_colour_at_event) f(&event, from_clone_source);
}

void SelToolRefreshMenus() {
  command_states_changed();
}

void SelToolTemporaryClick(CTool* tool, const DocEventContext& event) {
  tool->temporary = 1;
  tools::HandleTemporaryToolClick(tool, event);
}

void SelToolTemporaryCursor(CTool* tool, const DocEventContext& event) {
  tool->temporary = 1;
  tools::choose_layer_handle_cursor(tool, event);
}

// The click on the selection: moves it, and with `handles` resizes, rotates
// or skews the active outlines by a handle, tracked to the release.
bool SelToolAdjust(const DocEventContext& event, bool handles) {
  if (event.view == nullptr) return false;
  AdjusterPress press;
  press.view_point = {event.where.h, event.where.v};
  press.global_point = {event.global_where.h, event.global_where.v};
  press.modifiers = event.modifiers;
  return path_adjuster_press(event.view, press, handles);
}

bool SelToolWand(const DocEventContext& event, int16_t mode, bool from_click) {
  return tools::magic_wand_select(event, mode, from_click);
}

}  // namespace

namespace Quarn::Brushwerk::Tools {

QDPoint tool_event_picture_point(const DocEventContext& event) {
  const QDPoint view{int16_t(event.where.v), int16_t(event.where.h)};
  if (event.document == nullptr) return view;
  return view_int_to_picture_int(event.document->view_transform, view);
}

bool tool_event_in_selection(const DocEventContext& event) {
  if (event.document == nullptr) return false;
  return point_in_selection(event.document, tool_event_picture_point(event), nullptr);
}

bool engine_clone_colour_active() {
  return variant_clones_colour(engine_current_variant());
}

bool track_selection_click(const DocEventContext& event, bool handles) {
  return SelToolAdjust(event, handles);
}

}  // namespace Quarn::Brushwerk::Tools

// --- Layer adjuster ---

void CFloaterAdjusterTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  tools::HandleTemporaryToolClick(this, event);
  // The click is complete when mouse-down returns.
  CTool::MouseUp(event);
}

void CFloaterAdjusterTool::AdjustCursor(const DocEventContext& event) {
  tools::choose_layer_handle_cursor(this, event);
}

// --- Rectangle and oval selection ---

namespace {

AdjusterPress SelToolPress(const DocEventContext& event) {
  AdjusterPress press;
  press.view_point = {event.where.h, event.where.v};
  press.global_point = {event.global_where.h, event.global_where.v};
  press.modifiers = event.modifiers;
  return press;
}

EditArea* SelToolView(const DocEventContext& event) {
  if (event.view != nullptr) return event.view;
  return event.document != nullptr ? event.document->edit_area : nullptr;
}

}  // namespace

bool CSelectionTool::DragMarquee(const DocEventContext& event, int16_t mode) {
  return track_rect_selection(event.document, SelToolView(event), SelToolPress(event), mode);
}

bool CSelOvalTool::DragMarquee(const DocEventContext& event, int16_t mode) {
  return track_oval_selection(event.document, SelToolView(event), SelToolPress(event), mode);
}

void CSelectionTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  const int16_t mode = tools::marquee_tool_mode(event.modifiers, get_selection_mode(),
                                                SelToolEventDelegate(event.view));
  bool result = false;
  if (mode == tools::kSelectTemporary) {
    SelToolTemporaryClick(this, event);
    return;
  }
  if (mode == tools::kSelectSampleColour) {
    SelToolSample(event, false);
    tracking = 1;
    return;
  }
  if (tools::tool_event_in_selection(event)) {
    result =
        mode == tools::kCombineReplace ? SelToolAdjust(event, false) : DragMarquee(event, mode);
  } else {
    result = DragMarquee(event, mode);
    SelToolRefreshMenus();
  }
  tracking = result ? 1 : 0;
  update_clipboard_commands();
}

void CSelectionTool::AdjustCursor(const DocEventContext& event) {
  const int16_t mode = tools::marquee_tool_mode(event.modifiers, get_selection_mode(),
                                                SelToolEventDelegate(event.view));
  switch (mode) {
    case tools::kCombineAdd:
      set_document_cursor(kSelToolAddCursor);
      return;
    case tools::kCombineSubtract:
      set_document_cursor(kSelToolSubtractCursor);
      return;
    case tools::kSelectTemporary:
      SelToolTemporaryCursor(this, event);
      return;
    case tools::kSelectSampleColour:
      set_document_cursor(tools::kCursorSampleColour);
      return;
    default:
      break;
  }
  if (tools::tool_event_in_selection(event))
    tools::ChooseToolCursor(this, event, false);
  else
    set_document_cursor(kSelToolArrowCursor);
}

// --- Magic wand ---

void CMagicWandTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  tracking = 0;
  const int16_t mode = tools::magic_wand_mode(event.modifiers, wand_selection_setting());
  switch (mode) {
    case tools::kCombineAdd:
    case tools::kCombineSubtract:
      SelToolWand(event, mode, true);
      break;
    case tools::kWandTemporary:
      SelToolTemporaryClick(this, event);
      break;
    case tools::kWandSampleRectangle:
      tracking = StartSampleRectangle(event) ? 1 : 0;
      break;
    default:
      if (tools::tool_event_in_selection(event))
        tracking = SelToolAdjust(event, false) ? 1 : 0;
      else
        SelToolWand(event, tools::kCombineReplace, true);
      break;
  }
  update_clipboard_commands();
}

void CMagicWandTool::MouseDrag(const DocEventContext& event) {
  if (tracking != 0 && source_bounds_.right > source_bounds_.left) DrawSampleRectangle(event);
}

void CMagicWandTool::MouseUp(const DocEventContext& event) {
  if (tracking != 0 && source_bounds_.right > source_bounds_.left) FinishSampleRectangle(event);
  CTool::MouseUp(event);
}

void CMagicWandTool::AdjustCursor(const DocEventContext& event) {
  const int16_t mode = tools::magic_wand_mode(event.modifiers, wand_selection_setting());
  if (mode == tools::kCombineAdd) {
    set_document_cursor(kWandAddCursor);
  } else if (mode == tools::kCombineSubtract) {
    set_document_cursor(kWandSubtractCursor);
  } else if (mode == tools::kWandTemporary) {
    SelToolTemporaryCursor(this, event);
  } else if (tools::tool_event_in_selection(event)) {
    tools::ChooseToolCursor(this, event, false);
  } else {
    set_document_cursor(kWandCursor);
  }
}

// The source is the current layer, used as it is: a plain image layer is
// sampled in place, never merged into the layer beneath for the sake of a
// selection. Watercolour and liquid-ink layers are sampled too; any other
// kind gives no source. Without a current layer the canvas is the source.
bool CMagicWandTool::StartSampleRectangle(const DocEventContext& event) {
  source_ = nullptr;
  source_bounds_ = QDRect{0, 0, 0, 0};
  frame_shown_ = false;
  canvas* document = event.document;
  if (document == nullptr) return false;
  const QDPoint p = tools::tool_event_picture_point(event);
  cruiser* layer = document->current_floater;
  if (layer != nullptr && layer != document) {
    if (layer->kind != kFloaterPixel && layer->kind != kFloaterWaterColour &&
        layer->kind != kFloaterLiquidInk)
      return false;
    source_ = layer;
    source_bounds_ = QDRect{0, 0, int16_t(layer->bounds.bottom - layer->bounds.top),
                            int16_t(layer->bounds.right - layer->bounds.left)};
    anchor_ = QDPoint{int16_t(p.v - layer->origin_v), int16_t(p.h - layer->origin_h)};
  } else {
    source_bounds_ = QDRect{0, 0, int16_t(document->height), int16_t(document->width)};
    anchor_ = p;
  }
  if (source_bounds_.right <= source_bounds_.left || source_bounds_.bottom <= source_bounds_.top)
    return false;
  set_document_cursor(kSelToolArrowCursor);
  return true;
}

void CMagicWandTool::FrameShown(EditArea*) {
  if (!frame_shown_) return;
  frame_shown_ = false;
}

void CMagicWandTool::DrawSampleRectangle(const DocEventContext& event) {
  const QDPoint p = tools::tool_event_picture_point(event);
  const int16_t dh = source_ != nullptr ? source_->origin_h : 0;
  const int16_t dv = source_ != nullptr ? source_->origin_v : 0;
  QDRect r{std::min<int16_t>(anchor_.v, int16_t(p.v - dv)),
           std::min<int16_t>(anchor_.h, int16_t(p.h - dh)),
           std::max<int16_t>(anchor_.v, int16_t(p.v - dv)),
           std::max<int16_t>(anchor_.h, int16_t(p.h - dh))};
  // Back to picture pixels, then to the view.
  r = qd_rect_offset(r, dh, dv);
  QDRect view_rect =
      event.document != nullptr ? picture_rect_to_view(event.document->view_transform, r) : r;
  FrameShown(event.view);
  if (!qd_rect_empty(view_rect)) {
    shown_ = view_rect;
    frame_shown_ = true;
  }
}

void CMagicWandTool::FinishSampleRectangle(const DocEventContext& event) {
  FrameShown(event.view);
  const QDPoint p = tools::tool_event_picture_point(event);
  const int16_t dh = source_ != nullptr ? source_->origin_h : 0;
  const int16_t dv = source_ != nullptr ? source_->origin_v : 0;
  const tools::WandSample sample = tools::wand_sample_rectangle(
      anchor_.h, anchor_.v, int16_t(p.h - dh), int16_t(p.v - dv), source_bounds_);
  tools::set_wand_sample(source_, sample.rect, sample.use_rectangle);
  SelToolWand(event, tools::kCombineReplace, false);
  source_ = nullptr;
  source_bounds_ = QDRect{0, 0, 0, 0};
}

// --- Crop ---

void CCropTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (SelToolCombination(event) == kModifierOption) {
    SelToolSample(event, false);
    tracking = 1;
  } else if (SelToolTemporaryCombination(event)) {
    SelToolTemporaryClick(this, event);
  } else {
    tools::track_crop_rect(event);
  }
}

bool CCropTool::CanSwitchAway() {
  if (!CTool::CanSwitchAway()) return false;
  canvas* document = get_current_picture();
  if (document != nullptr) {
    deselect_document(document);
    // The rectangle's mark goes with the tool; the rectangle stays.
    draw_drag_outline(document->edit_area, QDRect{0, 0, 0, 0}, true, kOutlineViewRect);
  }
  tools::publish_crop_settings(document);
  return true;
}

void CCropTool::AdjustCursor(const DocEventContext& event) {
  if (SelToolCombination(event) == kModifierOption) {
    set_document_cursor(tools::kCursorSampleColour);
    return;
  }
  if (SelToolTemporaryCombination(event)) {
    SelToolTemporaryCursor(this, event);
    return;
  }
  const QDRect crop = tools::crop_rect_of(event.document);
  if (event.document == nullptr) {
    set_document_cursor(kSelToolArrowCursor);
    return;
  }
  // Picture pixels per view pixel, times 4; at least one pixel.
  const int32_t scale = event.document->view_scale > 0 ? event.document->view_scale : 0x10000;
  const int32_t t =
      std::max<int32_t>(1, int32_t(int64_t(kCropToleranceViewPixels) * 0x10000 / scale));
  const QDPoint p = tools::tool_event_picture_point(event);
  const int16_t hit = tools::hit_test_crop_rectangle(crop, t, p.h, p.v);
  if (hit == 0)
    set_document_cursor(kSelToolArrowCursor);
  else if (hit == 9)
    set_document_cursor(tools::crop_inside_cursor(bw::platform::TickCount()));
  else
    set_document_cursor(tools::crop_handle_cursor(hit));
}

// --- Selection adjuster ---

namespace {

// Option-Command on the pixel selection of a document without outlines
// starts its free transform.
bool AdjusterStartsTransform(const DocEventContext& event) {
  if (SelToolCombination(event) != (kModifierCommand | kModifierOption)) return false;
  if (event.document == nullptr || !list_is_empty(&event.document->friskets)) return false;
  return tools::tool_event_in_selection(event);
}

bool AdjusterTemporary(const DocEventContext& event) {
  if (!SelToolTemporaryCombination(event)) return false;
  return tools::hit_test_selection_handles(event) == kNoHandle;
}

}  // namespace

void CPathAdjusterTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (AdjusterStartsTransform(event)) {
    tools::choose_tool(tools::kTransformTool);
    return;
  }
  if (AdjusterTemporary(event)) {
    SelToolTemporaryClick(this, event);
    return;
  }
  if (SelToolAdjust(event, true)) tracking = 1;
}

void CPathAdjusterTool::AdjustCursor(const DocEventContext& event) {
  if (AdjusterTemporary(event))
    SelToolTemporaryCursor(this, event);
  else
    tools::ChooseToolCursor(this, event, false);
}

// The transform of the selection waits for the selection commands.
void CPathAdjusterTool::Activate(int16_t) {}

void CPathAdjusterTool::Deactivate(int16_t) {}

// --- Dropper ---

void CDropperTool::MouseDown(const DocEventContext& event) {
  if (SelToolTemporaryCombination(event)) {
    SelToolTemporaryClick(this, event);
    return;
  }
  SelToolSample(event, tools::engine_clone_colour_active());
  tracking = 1;
  CTool::MouseDown(event);
}

void CDropperTool::AdjustCursor(const DocEventContext& event) {
  if (SelToolTemporaryCombination(event) && !SelToolEventDelegate(event.view))
    SelToolTemporaryCursor(this, event);
  else
    set_document_cursor(tools::kCursorSampleColour);
}
