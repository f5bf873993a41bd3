#include "app/shell/ApplicationDelegate.h"

#include <algorithm>
#include <vector>

#include "app/fileio/DocumentWindows.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/EventLoop.h"
#include "app/shell/Quit.h"
#include "app/shell/Startup.h"
#include "app/workspace/platform/Backdrop.h"

namespace bp = bw::platform;

namespace {

bool is_live_document_window(bp::WindowRef window) {
  if (window == nullptr) return false;
  for (const bw::views::OpenDocumentWindow& open : bw::views::document_windows_state().documents)
    if (open.window == window) return true;
  return false;
}

// The frontmost visible window that shows a document.
bp::WindowRef front_document_window() {
  for (bp::WindowRef window : bp::WindowOrder())
    if (bp::IsWindowVisible(window) && is_live_document_window(window)) return window;
  return nullptr;
}

}  // namespace

TerminateReply ApplicationDelegate::applicationShouldTerminate() {
  // The request comes from outside the loop's wait, which request_quit
  // otherwise refuses (a quit chosen inside a long operation).
  loop_globals().loop_waiting = true;
  Quarn::Brushwerk::Shell::set_cocoa_terminating(true);
  if (!request_quit()) {
    Quarn::Brushwerk::Shell::set_cocoa_terminating(false);
    return TerminateReply::kTerminateCancel;
  }
  quit_confirmed_ = true;
  return TerminateReply::kTerminateNow;
}

void ApplicationDelegate::applicationWillTerminate() {
  // The loop has disposed of its regions by now.
  end_application(false);
  hidden_window_ = nullptr;
}

void ApplicationDelegate::applicationDidResignActive() {
  if (!full_screen_) return;
  if (bp::WindowRef backdrop = backdrop_window()) bp::HideWindow(backdrop);
  bp::WindowRef front = front_document_window();
  if (front == nullptr) return;
  bp::HideWindow(front);
  hidden_window_ = front;
}

void ApplicationDelegate::applicationDidBecomeActive() {
  if (!full_screen_) return;
  if (bp::WindowRef backdrop = backdrop_window()) {
    bp::ShowWindow(backdrop);
    (void)ShowBackdropWindow(true);  // behind every other window again
  }
  // A document closed while in the background is not shown again.
  bp::WindowRef hidden = hidden_window_;
  hidden_window_ = nullptr;
  if (!is_live_document_window(hidden)) return;
  bp::ShowWindow(hidden);
  bp::SelectWindow(hidden);
}

ApplicationDelegate& application_delegate() {
  static ApplicationDelegate delegate;
  return delegate;
}

void StartCocoa(bool full_screen) {
  application_delegate() = ApplicationDelegate{};
  application_delegate().setFullScreen(full_screen);
  // A termination accepted by an earlier run in this process does not hold
  // for this one.
  Quarn::Brushwerk::Shell::set_cocoa_terminating(false);
  (void)ShowBackdropWindow(full_screen);
}

void reset_application_delegate_for_tests() {
  application_delegate() = ApplicationDelegate{};
}
