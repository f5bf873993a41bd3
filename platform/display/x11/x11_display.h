// The X11 display: the virtual desktop (platform/toolbox/display.h, window.h) shown
// in one ordinary top-level X window, pixel for pixel, its top-left corner
// the desktop's origin. Without a window manager (Xvfb) the window sits at
// the root's origin, so a capture of the root window is the desktop.
//
// Presentation: after each turn of the event loop the desktop is composed
// (platform/toolbox/desktop.h) and only the rectangles that changed are sent, through
// a MIT-SHM image (a SysV segment marked for removal right after the server
// attached it, so no segment outlives a crash; a new frame waits for the
// server's completion of the last), or through XPutImage when the server
// cannot attach it (a remote display) or `use_shm` is off. Expose sends the
// shown picture again; the application draws nothing for it.
//
// Input: XInput2 motion, buttons and crossings of the master pointer, the
// source device's pen valuators made tablet records (x11_input.h), posted to
// the pointer queue (platform/toolbox/tablet.h), where pen samples are never
// coalesced; the pointer leaving the window (button up) is a move to where
// it left; the wheel as the application's wheel event. Core key events
// through the input method (Xutf8LookupString) with detectable auto-repeat:
// a held key repeats as auto-key events. Focus leaving the window for
// another client suspends the application, focus coming back resumes it.
// The window manager's close (WM_DELETE_WINDOW) is the quit Apple event. A
// resize by the window manager resizes the desktop and sends the display
// change application event.
//
// The cursor is a real X cursor made from the toolbox's current cursor
// image (platform/toolbox/cursor.h), made again when the cursor changes: a colour
// cursor with its own alpha where the server has XRender's cursors, else a
// one-bit cursor. With the soft cursor (SetSoftCursor) the window's cursor
// is blank and the desktop picture draws the cursor instead.
//
// One connection, on the main thread only; no Xlib threads. Xlib's names
// stay inside this folder's sources.
#pragma once

#include <cstdint>
#include <string>

namespace bw::platform::x11 {

struct X11DisplayOptions {
  // The window's and so the desktop's size; 0 by 0: the X screen's size.
  int32_t width = 0;
  int32_t height = 0;
  bool use_shm = true;
  std::string title = "Brushwerk";
  // When set, one line per input the display posts ("pointer down 60 80",
  // "key down code 45 char 110 modifiers 0x100", "resume", "close" ...), for
  // checking a session by hand or under Xvfb.
  void (*trace_input)(const std::string& line) = nullptr;
};

// Opens the display DISPLAY names, makes the desktop the window's size,
// shows the window and installs the driver (SetDisplayDriver). False, with
// the reason in `error` and nothing left open, when there is no display, no
// TrueColor visual of 24 bits or a window cannot be made.
bool open_x11_display(const X11DisplayOptions& options, std::string* error);
// Closes the window and the connection and removes the driver; nothing
// when none is open.
void close_x11_display();
bool x11_display_open();

struct X11DisplayCounts {
  bool shm = false;          // presenting through MIT-SHM
  bool xinput2 = false;      // pointer input through XInput2
  uint32_t presents = 0;     // frames in which something was sent
  uint32_t rectangles = 0;   // rectangles sent
  uint32_t x_errors = 0;     // protocol errors the server reported
  bool argb_cursor = false;  // the cursor shown is an XRender colour cursor
};
X11DisplayCounts x11_display_counts();

}  // namespace bw::platform::x11
