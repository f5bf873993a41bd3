// The frame part of the standard window handler (the handler every window
// target ends with, platform/toolbox/controls.h): a press in a window's drag region
// moves it, one in the grow box of a resizable window resizes it, one in the
// close box closes it. The window's own handlers see the press first and
// stand the standard handling aside by answering noErr; document windows
// that track their own frame never send their presses here.
//
// Drag: the press selects the window; then, while the button is down, each
// move of the mouse proposes the content bounds moved by the mouse's offset
// as kEventWindowBoundsChanging (handlers may change the proposal in
// kEventParamCurrentBounds), the window takes what the parameter then holds
// and kEventWindowBoundsChanged tells its handlers, with the content bounds
// (global) in kEventParamCurrentBounds, the bounds before in
// kEventParamPreviousBounds and what changed in kEventParamAttributes.
// Unless the window has kWindowNoConstrainAttribute its title bar stays
// below the menu bar and a strip of it on the desktop.
//
// Resize: the same for the size, kept between the window's resize limits;
// a live-resize window changes at every move, another once at the release.
//
// Close: the box tracks the press; released inside it, kEventWindowClose
// goes to the window's target. When no handler takes it, the standard
// handler hides a floating or utility window (a palette or a flyout, which
// its owner goes on using) and disposes of any other.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

inline constexpr uint32_t kEventParamPreviousBounds = 0x70726374;  // 'prct'
inline constexpr uint32_t kEventParamAttributes = 0x61747473;      // 'atts'
inline constexpr uint32_t kWindowBoundsChangeUserDrag = 1u << 0;
inline constexpr uint32_t kWindowBoundsChangeUserResize = 1u << 1;
inline constexpr uint32_t kWindowBoundsChangeSizeChanged = 1u << 2;
inline constexpr uint32_t kWindowBoundsChangeOriginChanged = 1u << 3;

// The content's smallest and largest size under a resize (32 by 32 and
// 32767 by 32767 unless set). kParamErr for a null window, a limit below 1
// or a maximum under the minimum; a null limit stays as it is.
struct WindowSizeLimit {
  int32_t width = 0;
  int32_t height = 0;
};
inline constexpr WindowSizeLimit kDefaultMinimumWindowSize{32, 32};
inline constexpr WindowSizeLimit kDefaultMaximumWindowSize{32767, 32767};
OSStatus SetWindowResizeLimits(WindowRef window, const WindowSizeLimit* minimum,
                               const WindowSizeLimit* maximum);
OSStatus GetWindowResizeLimits(WindowRef window, WindowSizeLimit* minimum,
                               WindowSizeLimit* maximum);

// What the standard handler does with the window's event: a press in the
// frame, or the close event nobody took. kEventNotHandledErr for anything
// else (the content's controls are the rest of the handler's work).
OSStatus standard_window_frame_event(WindowRef window, EventRef event);

// The pieces, for the handler and for tests: each runs while the button is
// down (headless: while input is queued) and answers whether the window
// changed, or for the close box whether the press was released inside it.
bool track_window_drag(WindowRef window, QDPoint start_global);
bool track_window_grow(WindowRef window, QDPoint start_global);
bool track_window_close_box(WindowRef window);
// Sends kEventWindowClose to the window's target; its answer.
OSStatus send_window_close(WindowRef window);

}  // namespace bw::platform
