// The tool base: every interactive tool of the application derives from
// CTool. Exactly one tool is current (ToolManager.h); it receives the mouse,
// key, cursor and redraw notifications of the document views. Each operation
// below has a default that a tool without its own behaviour relies on.
//
// Order of calls the views make for one click: HideFeedback(view, false),
// ResetClickState, MouseDown; while the button is down and `tracking` is
// set, MouseDrag for every movement; then MouseUp and ResetClickState again.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "platform/os/signals.h"

namespace Quarn::Brushwerk::Tools {

// With "MouseOverTracker", a click of the base tool switches the widgets'
// hover effects off for its length (false at the press, true at the
// release), and ends every hover state after it.
inline bw::signals::Signal<bool> mouse_over_switched{"mouse_over_switched"};
inline bw::signals::Signal<> mouse_over_states_ended{"mouse_over_states_ended"};

class CTool {
 public:
  CTool() = default;
  CTool(const CTool&) = delete;
  CTool& operator=(const CTool&) = delete;
  virtual ~CTool();

  // Switches hover effects off for the click (with "MouseOverTracker").
  virtual void MouseDown(const DocEventContext& event);
  // Every pointer movement the view reports, button up or down.
  virtual void MouseDrag(const DocEventContext& event);
  // Switches hover effects on again and ends every hover state.
  virtual void MouseUp(const DocEventContext& event);
  virtual void AdjustCursor(const DocEventContext& event);
  // True. The tool choice asks Suspend instead.
  virtual bool CanSwitchAway();
  // `previous_tool`: the id of the tool replaced, 0 for none.
  virtual void Activate(int16_t previous_tool);
  // Whether the command (or a document change) touches the tool's work.
  virtual bool ConcernsCommand(int32_t command);
  // True when the command or switch may proceed.
  virtual bool Suspend();
  // True when the tool stays active underneath the temporary tool `tool`.
  virtual bool AllowsTemporaryTool(int16_t tool);
  // `next_tool`: the id of the tool that replaces this one.
  virtual void Deactivate(int16_t next_tool);
  // A whole press-drag-release in one modal loop.
  virtual void TrackClick(const DocEventContext& event);
  virtual void HideFeedback(EditArea* view, bool redraw);
  // The tool's marks over a freshly drawn document view.
  virtual void DrawOverlay(EditArea* area);
  // A document window was activated or its bounds changed.
  virtual void ViewChanged(EditArea* view);
  // The user cancelled a running stroke: ends an interaction still open.
  // Clears `tracking`; the answer goes back to the stroke's caller (false:
  // nothing more was ended).
  virtual bool EndInteraction();
  // Before and after every click: clears `tracking`.
  virtual void ResetClickState();
  // Commits or abandons pending work before the active document changes.
  virtual void CommitPending();
  virtual void AfterSuspend();
  virtual void Resume();
  // Restores the tool's own settings.
  virtual void Reset();
  // Return or Enter, Escape: true when handled.
  virtual bool HandleEnterKey();
  virtual bool HandleEscapeKey();
  // True: the view collects what it redraws in a region and invalidates it;
  // false: it draws the document directly.
  virtual bool UsesRegionRedraw();
  // Raw keys and modifier changes.
  virtual void KeyDown(const DocEventContext& event);
  virtual void KeyUp(const DocEventContext& event);
  virtual bool IsBrushTool();
  // Tools that paint with a variant of their own.
  virtual bool IsSubstitutedBrushTool();
  // Applies or abandons a pending edit (the transform tool).
  virtual void CommitEdit();
  virtual void CancelEdit();

  // Set by a mouse-down that hands a command-key click to the temporary
  // tool rule; cleared once that rule has used it.
  uint8_t temporary = 0;
  // The factory's id (1-34); 0 in the manager's placeholder.
  int16_t tool_id = 0;
  // From a mouse-down that started an interaction until the view's
  // mouse-up handling reset the click state.
  uint8_t tracking = 0;
};

}  // namespace Quarn::Brushwerk::Tools
