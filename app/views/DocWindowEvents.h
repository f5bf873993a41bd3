// The road of toolbox events into a document window: the event loop hands
// every click, key and cursor question over a window with an edit area to
// these, and they call the current tool (app/tools/Tool.h) in the views'
// click order. A click is tracked here to its release: the tool's MouseDrag
// for every dragged pointer event the queue holds while the tool tracks,
// then MouseUp where the button went up.
//
// While a modal operation holds the menus, a click reaches no tool: the
// modal loop reads the same queue and sees the click itself.
//
// Main thread only.
#pragma once

#include "app/views/BwrkEditArea.h"
#include "app/views/DocKeyboard.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

// The edit area of a window on screen: it arms a one-shot idle timer when it
// is made and again after every click and draw; when the timer fires the
// current tool sets the cursor for the pointer's place, unless the area's
// brush ghost is shown (it follows the pointer already).
class BwrkPlatformEditArea : public BwrkEditArea {
 public:
  BwrkPlatformEditArea(const LongRect& bounds, canvas* document, bw::platform::WindowRef window,
                       bool panel_layout);
  ~BwrkPlatformEditArea() override;

  void RestartIdleTimer() override;
  void Idle();

  bw::platform::EventLoopTimerRef idle_timer() const { return idle_timer_; }
  // True while the area's window draws (an idle firing then waits).
  bool drawing = false;

 private:
  void ArmIdleTimer(double seconds);
  bw::platform::EventLoopTimerRef idle_timer_ = 0;
};

inline constexpr double kEditAreaIdleSeconds = 0.1;
inline constexpr double kEditAreaIdleRetrySeconds = 0.05;

// A mouse-down (global point) in the window's content. In a window behind
// the current document's, only a colour-sampling click
// (EditAreaSampleClick) reaches the tool; any other press on the picture
// brings the window forward and makes its document current instead. False
// when the window shows no document: the caller's own handling runs.
bool DocWindowClick(bw::platform::WindowRef window, const bw::platform::EventRecord& event);
// A key down or auto-key takes the document keys' road
// (app/views/DocKeyboard.h), with the palette text field the caller
// offers; what it leaves, and every key up, goes to the front document
// window's tool. False when the front window shows no document.
bool DocWindowKey(const bw::platform::EventRecord& event,
                  const bw::views::PaletteFieldOffer* palette = nullptr);
// The tool's cursor for a global point over the window; a moved pointer
// restarts the wait for the help tag of the control under it
// (DocWindowHelpTags.h). False when the window shows no document.
bool DocWindowAdjustCursor(bw::platform::WindowRef window, const bw::platform::EventRecord& event);

// The pointer moved (global point) with the button up. When it left the
// edit area it was last over (for another window, the scroll bars or the
// desktop), the current tool hides its feedback there with a redraw and
// the arrow is shown. Over a document window's content, the current tool's
// MouseDrag without a press (a straight-line lasso follows the pointer so;
// a dropper still sampling samples). Nothing more while a modal
// operation holds the menus. False when no document window's content is
// under the point.
bool DocWindowMouseMoved(const bw::platform::EventRecord& event);
// A modifier key went down or up (the event's modifiers are the keys held
// now): over the front document window, the current tool's KeyUp once when
// any of Option, Command, Shift or Control was let go, then its KeyDown
// once when any of them was pressed. False when the front window shows no
// document.
bool DocWindowModifiersChanged(const bw::platform::EventRecord& event);
// The edit area's draw event: the window drawn for the invalid region
// (DocRedraw.h) with the area's `drawing` flag held meanwhile, then its
// idle timer restarted. False when the window shows no document.
bool DocWindowDraw(bw::platform::WindowRef window, const bw::platform::Region& invalid);

// The record of an event at a point of the current edit area's window;
// false when no edit area is current.
bool DocWindowEventAt(DocEventPosition where, DocEventContext* out);
// A modal drag's next pointer position, in the current edit area's window;
// false once the button is up (`where` is then where it went up) or when no
// edit area is current.
bool DocWindowNextDragPoint(DocEventPosition* where);

// Tests: the edit area the pointer was over forgotten.
void reset_doc_window_events_for_tests();
