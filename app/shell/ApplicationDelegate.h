// The application's answers to the window system about the application as a
// whole: whether it may terminate, its end, and its going to the background
// and coming back. On this system they come as
//
//   - applicationShouldTerminate: the 'quit' Apple event, which the window
//     manager's close of the application's window (the X display's
//     WM_DELETE_WINDOW), SIGTERM and the end of a headless run's work send.
//     Its handler (app/shell/AppleEventHandlers.cpp) asks here; the quit
//     itself is request_quit's (app/shell/Quit.h), never a copy of it.
//   - applicationWillTerminate: the run's end after a termination accepted
//     here; it is the run's termination step (end_application).
//   - applicationDidResignActive / applicationDidBecomeActive: the suspend
//     and resume events, which the X display sends as its window loses and
//     takes the keyboard focus, and a headless run as its driver (or test)
//     posts them; the main loop and the modal dialogs' loop both pass them
//     here.
//
// In full screen the front document window is hidden while the application
// is in the background and shown again in front when it comes back, and
// the backdrop (app/workspace/platform/Backdrop.h) goes and comes with it.
// One delegate for the process, made afresh by StartCocoa at each run's
// start. Main thread only.
#pragma once

#include "platform/toolbox/window.h"

enum class TerminateReply {
  kTerminateCancel,  // the quit was refused or cancelled: the application runs on
  kTerminateNow,     // the quit is decided: the loop ends and the run with it
};

class ApplicationDelegate {
 public:
  bool isFullScreen() const { return full_screen_; }
  void setFullScreen(bool full_screen) { full_screen_ = full_screen; }

  // Marks the application as terminating (menus are no longer brought up
  // to date) and runs the quit request from outside the loop's wait; a
  // refusal takes the mark away again.
  TerminateReply applicationShouldTerminate();
  // The termination step: the application's teardown (end_application).
  void applicationWillTerminate();
  void applicationDidResignActive();
  void applicationDidBecomeActive();

  // A termination was accepted here (the quit-confirmed flag).
  bool quit_confirmed() const { return quit_confirmed_; }
  // The document window hidden while in the background; null when none.
  bw::platform::WindowRef hidden_window() const { return hidden_window_; }

 private:
  bool full_screen_ = false;
  bool quit_confirmed_ = false;
  bw::platform::WindowRef hidden_window_ = nullptr;
};

ApplicationDelegate& application_delegate();

// The step before the start-up phases: a new delegate told whether the
// application runs full screen, then the backdrop shown when it does.
void StartCocoa(bool full_screen);

// Tests: a delegate as before StartCocoa.
void reset_application_delegate_for_tests();
