// The brush tool (tool id 1): paints freehand strokes with the current
// brush variant, and, by the modifier keys of the click (BrushStrokeMath.h),
// samples a colour, hands a command click to the temporary-tool rule, or
// places and drags the clone reference points. A straight-line style paints
// a segment from the previous point with every click until Return.
//
// A freehand stroke: every pointer sample enters a ring of the last four
// (damped towards the previous one); from the fourth on, four points on the
// Catmull-Rom span between the middle two are offered to the stroke point
// filter (StrokePointFilter.h), constrained to a line when the stroke began
// with shift alone. At mouse-up the newest sample is the end point. The
// stroke is finished (its end recorded, the engine's stroke ended) whenever
// it was begun, even when the end point itself is refused.
//
// On a liquid-ink layer an eraser variant (dab type 4) paints with the
// liquid-ink eraser (14) for the stroke, and shows 4 again afterwards.
//
// One stroke at a time: the stroke state is one process-wide record. Main
// thread only.
#pragma once

#include <cstdint>

#include "BrushEngine/host/StrokeRecords.h"
#include "app/databinding/DataSource.h"
#include "app/tools/Tool.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

class CBrushTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  CBrushTool() = default;
  ~CBrushTool() override;

  void MouseDown(const DocEventContext& event) override;
  void MouseDrag(const DocEventContext& event) override;
  void MouseUp(const DocEventContext& event) override;
  // In the plain painting mode with the brush ghost on, the ghost follows
  // the pointer (BrushGhost.h) and the tool shows the ghost's cursor; every
  // other mode takes the ghost away first.
  void AdjustCursor(const DocEventContext& event) override;
  // Over the current edit area: the ghost is taken away, and with `redraw`
  // the overlay ghost is made again at the next move.
  void HideFeedback(EditArea* view, bool redraw) override;
  void Activate(int16_t previous_tool) override;
  void Deactivate(int16_t next_tool) override;
  void DrawOverlay(EditArea* area) override;
  bool EndInteraction() override;
  void CommitPending() override;
  bool HandleEnterKey() override;
  bool IsBrushTool() override { return true; }

  // True while the variant's dab type was switched from the eraser (4) to
  // the liquid-ink eraser (14) for a stroke.
  bool liquid_ink_eraser_swap = false;

 protected:
  // Begins a freehand stroke at the click; false when it cannot start.
  bool BeginFreehandStroke(const DocEventContext& event);
  void RunStrokeLoop(const DocEventContext& event);
  void EndFreehandStroke(const DocEventContext& event);
  void UndoLiquidInkEraserSwap();
  void PlaceClonePoint(const DocEventContext& event, bool source);
};

namespace Quarn::Brushwerk::Tools {

// The brush stroke state shared by the brush tools.
struct BrushStrokeState {
  bool stroke_running = false;
  // The stroke's samples come from the tablet's stream, which it paired
  // with the press: the pointer's drag events only wake the loop, and the
  // stroke ends where the stream says the pen went up.
  bool tablet_stroke = false;
  stroke_point ring[4];      // window coordinates
  int32_t ring_count = 0;    // samples taken
  int32_t ring_newest = -1;  // index of the newest sample
  LongPoint last_window{0, 0};
  // The view's origin on the screen (global - view), for tablet packets.
  int32_t origin_h = 0;
  int32_t origin_v = 0;
  uint32_t modifiers = 0;
  bool align = false;
  // Shift alone at the stroke start: the start (picture and window) and,
  // once the pointer left the start, the locked angle.
  bool constrain_armed = false;
  bool constrain_locked = false;
  double constrain_angle = 0.0;
  stroke_point constrain_start;
  LongPoint constrain_start_window{0, 0};
  canvas* document = nullptr;
  EditArea* view = nullptr;
  DocumentWindow* window = nullptr;

  // Straight lines.
  bool anchor_set = false;
  LongPoint anchor{0, 0};  // picture, 16.16
  QDPoint anchor_view{0, 0};
  bool marker_shown = false;
  bool rubber_band_shown = false;
  QDPoint band_end{0, 0};  // view

  // Clone reference points.
  bool source_dragged = false;
  bool destination_dragged = false;
  int32_t drag_index = -1;
  QDPoint drag_start{0, 0};  // the dragged point's integer form at the press
  bool source_highlighted = false;
  bool destination_highlighted = false;
};
BrushStrokeState& brush_stroke_state();

// The straight-line drawing style.
void set_brush_draw_style(bool on);
bool brush_draw_style_flag();
// Invalidates the anchor marker's 13 x 13 rectangle when it is shown.
void erase_anchor_marker(EditArea* view);

// A brush click began (true) or ended: the layers palette shows itself busy
// for its length.
inline bw::signals::Signal<bool> brush_click_busy{"brush_click_busy"};

// The clone reference points within 10 view pixels of the event; -1 for
// none. The counts are the host's.
int32_t pick_clone_source_point(const DocEventContext& event);
int32_t pick_clone_destination_point(const DocEventContext& event);

// The eraser and rubber-stamp tools' mode switches ("eraser-mode-source",
// "rubber-stamp-mode-source"): false at start, not kept in the preferences.
// Made at start-up by install_tools_services().
Quarn::Brushwerk::DataBinding::DataSource<bool>& eraser_mode_source();
Quarn::Brushwerk::DataBinding::DataSource<bool>& rubber_stamp_mode_source();

// A point of the event's view (16.16 window position) in picture
// coordinates of the event's document.
LongPoint brush_window_to_picture(canvas* document, LongPoint window);

void reset_brush_tool_for_tests();

}  // namespace Quarn::Brushwerk::Tools
