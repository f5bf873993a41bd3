// The space bar while a dialog's event delegate takes the document's
// presses: the view moves as it does under any tool. A press with Command
// zooms in by a ninth, with Command-Option out by a tenth (from 1/100 to 16
// times); without Command the hand tool takes the press for as long as it
// lasts. Over the document the pointer shows what a press would do: cursor
// 209 (Command-Option), 208 (Command) or 205 (the hand) while the space bar
// is held. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"

class canvas;
struct DocEventContext;

namespace bw::effectsclassic {

inline constexpr int16_t kZoomOutCursor = 209;
inline constexpr int16_t kZoomInCursor = 208;
inline constexpr int16_t kGrabberCursor = 205;

// True when the space bar is held: the press then was the view's (zoomed or
// scrolled), and the delegate does nothing more with it.
bool space_bar_view_press(canvas* document, const DocEventContext& press);
// The cursor of a pointer over the document with these modifiers: a view
// cursor while the space bar is held, else `otherwise`.
int16_t space_bar_cursor(uint16_t modifiers, int16_t otherwise);
// A null event of a dialog whose delegate takes the presses of `document`:
// over the document window's content it sets the cursor (space_bar_cursor,
// else `otherwise`) and answers true; elsewhere it changes nothing.
bool set_delegate_cursor(canvas* document, const bw::platform::EventRecord& event,
                         int16_t otherwise);

}  // namespace bw::effectsclassic
