// The view tools: the hand (id 32) scrolls the edit area and a quick click
// centres the picture; the magnifier (31) zooms in or out at the pointer;
// the rotate tool (33) rotates the view. The hand is also the tool the views
// push while the space bar is held, and it can track a whole click by
// itself (for the previews of the effect dialogs).
//
// Scrolling, centring and straightening set the canvas's view fields, which
// the views follow (canvas_view_changed); the zoom drag, the rotate drag and
// the temporary tool's click are the document views' own. The views register
// the three tools from their wiring. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/Tool.h"
#include "rip/GeometryTypes.h"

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

// Registers the three view tools by id (ToolRegistry.h): part of the views'
// wiring, and what a test calls that needs them without the rest of it.
void register_view_tools();
