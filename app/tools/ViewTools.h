// The view tools: the hand (id 32) scrolls the edit area and a quick click
// centres the picture; the magnifier (31) zooms in or out at the pointer;
// the rotate tool (33) rotates the view. The hand is also the tool the views
// push while the space bar is held, and it can track a whole click by
// itself (for the previews of the effect dialogs).
//
// Zooming, scrolling and rotating belong to the edit area, above the tools:
// they are reached through ViewToolServices. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/Tool.h"
#include "platform/seams.h"
#include "rip/GeometryTypes.h"

// What the view tools need of the edit area (owner: views). Null members:
// that operation is not in this process and the tool does without it.
struct ViewToolServices {
  void (*zoom_at_event)(const DocEventContext* event, bool zoom_in) = nullptr;
  // Scrolls the view by (dh, dv) pixels, within the scroll limits when
  // `limited`.
  void (*scroll_by)(EditArea* view, int32_t dh, int32_t dv, bool limited) = nullptr;
  void (*update_scroll_bars)(EditArea* view) = nullptr;
  // Redraws the view (at once when `now`), and its rulers when shown.
  void (*redraw_view)(EditArea* view, bool now) = nullptr;
  // The wrap-around pattern mode's image drag with shift; false when the
  // document is not in that mode.
  bool (*track_shift_pattern)(const DocEventContext* event) = nullptr;
  void (*rotate_view_drag)(const DocEventContext* event) = nullptr;
  // The next pointer position of a modal drag (view coordinates); false
  // once the button is released.
  bool (*track_mouse_location)(DocEventPosition* where) = nullptr;
  // The temporary tool's click and cursor (the layer adjuster under the
  // command key).
  void (*temporary_tool_click)(const DocEventContext* event) = nullptr;
  void (*temporary_tool_cursor)(const DocEventContext* event) = nullptr;
  bool (*has_event_delegate)(EditArea* view) = nullptr;
};
BW_SEAM_TABLE(ViewToolServices, zoom_at_event, scroll_by, update_scroll_bars, redraw_view,
              track_shift_pattern, rotate_view_drag, track_mouse_location, temporary_tool_click,
              temporary_tool_cursor, has_event_delegate)
inline const ViewToolServices& view_tool_services() {
  return bw::seams::current<ViewToolServices>();
}

inline constexpr int16_t kCursorHand = 205;
inline constexpr int16_t kCursorZoomIn = 208;
inline constexpr int16_t kCursorZoomOut = 209;
inline constexpr int16_t kCursorRotate = 140;
// A hand click that moved less than this and lasted less than kQuickClickTicks
// centres the picture.
inline constexpr int32_t kQuickClickPixels = 3;
inline constexpr uint32_t kQuickClickTicks = 30;

class CHandTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void MouseDrag(const DocEventContext& event) override;
  void MouseUp(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  void TrackClick(const DocEventContext& event) override;
  bool UsesRegionRedraw() override { return !dragging; }

  uint8_t dragging = 0;

 private:
  void StartDrag(const DocEventContext& event);
  void Scroll(const DocEventContext& event);
  void EndDrag(const DocEventContext& event);
};

class CMagnifierTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};

class CRotateTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};

namespace Quarn::Brushwerk::Tools {
// The hand drag's positions (window coordinates) and start time.
struct HandDragState {
  DocEventPosition start;
  DocEventPosition last;
  uint32_t start_ticks = 0;
};
HandDragState& hand_drag_state();
void reset_view_tools_for_tests();
}  // namespace Quarn::Brushwerk::Tools
