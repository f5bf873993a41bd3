// The web view of the older palettes' browser object: a view control in a
// window of its own that floats over a rectangle of another window.
//
// This build carries no web engine. The view records what it is told, so
// that its owner and the tests can follow it: every address it is asked to
// load (in order, also in one log of all views), and the bounds of its
// window (global content) and of the view inside it. It draws nothing of
// the page. A real engine can take its place behind the same calls.
//
// The view's window is made hidden, of the floating class; the view is a
// plain view control filling the rectangle it is placed at. Disposing the
// object disposes the window (and the control with it). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

class CWebControl {
 public:
  // A view whose hidden window's content is `global`; window() is null when
  // no window could be made.
  explicit CWebControl(const QDRect& global);
  ~CWebControl();
  CWebControl(const CWebControl&) = delete;
  CWebControl& operator=(const CWebControl&) = delete;

  WindowRef window() const { return window_; }
  ControlRef control() const { return control_; }
  // Asks the view to load the address (recorded).
  void LoadURL(const std::string& address);
  const std::vector<std::string>& loads() const { return loads_; }
  // The window's content to `global`, the view to `view` inside it (window
  // coordinates).
  void Place(const QDRect& global, const QDRect& view);
  const QDRect& window_bounds() const { return window_bounds_; }
  const QDRect& view_bounds() const { return view_bounds_; }

 private:
  WindowRef window_ = nullptr;
  ControlRef control_ = nullptr;
  std::vector<std::string> loads_;
  QDRect window_bounds_{0, 0, 0, 0};
  QDRect view_bounds_{0, 0, 0, 0};
};

// Every address any view was asked to load, in order; and its reset.
const std::vector<std::string>& web_view_load_log();
void reset_web_views_for_tests();

}  // namespace bw::platform
