#include "app/workspace/platform/Backdrop.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace backdrop_detail {

namespace bp = bw::platform;

struct Backdrop {
  bp::WindowRef window = nullptr;
  std::unique_ptr<bp::Surface> surface;
};

Backdrop& backdrop() {
  static Backdrop b;
  return b;
}

// The toolbox's teardown of an earlier run disposes of every window: a
// backdrop it took is forgotten here, never touched again.
void forget_if_gone(Backdrop& b) {
  if (b.window == nullptr) return;
  const std::vector<bp::WindowRef>& all = bp::WindowOrder();
  if (std::find(all.begin(), all.end(), b.window) == all.end()) b = Backdrop{};
}

void paint(Backdrop& b) {
  const bp::RegionRect& r = b.window->bounds;
  const int32_t w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
  if (!b.surface || b.surface->width() != w || b.surface->height() != h)
    b.surface = std::make_unique<bp::Surface>(w, h);
  // One colour: no pixels are stored until the desktop is shown or written.
  b.surface->Fill(kBackdropColour);
  b.window->surface = b.surface.get();
  bp::InvalWindowRegion(b.window, bp::Region(r));
}

}  // namespace backdrop_detail

namespace bp = bw::platform;
using backdrop_detail::backdrop;
using backdrop_detail::Backdrop;
using backdrop_detail::paint;

bool ShowBackdropWindow(bool show) {
  if (!show) return true;
  Backdrop& b = backdrop();
  forget_if_gone(b);
  if (b.window == nullptr) {
    const std::vector<bp::DisplayInfo>& displays = bp::Displays();
    if (displays.empty()) return false;
    // The menu bar stays usable: the desktop draws it under the windows,
    // so the backdrop starts below it.
    const bp::RegionRect& whole = displays[size_t(bp::MainDisplayIndex())].bounds;
    const int32_t top = std::min(whole.bottom, whole.top + bp::kMenuBarHeight);
    const QDRect bounds{int16_t(top), int16_t(whole.left), int16_t(whole.bottom),
                        int16_t(whole.right)};
    // Clicks go through it: a press on the backdrop must not bring it in
    // front of the documents it lies behind.
    const uint32_t attributes = bp::kWindowHideOnSuspendAttribute |
                                bp::kWindowDoesNotCycleAttribute | bp::kWindowNoTitleBarAttribute |
                                bp::kWindowIgnoreClicksAttribute;
    bp::WindowRef window = nullptr;
    if (bp::CreateNewWindow(bp::kSimpleWindowClass, attributes, &bounds, &window) != bp::kNoErr ||
        window == nullptr)
      return false;
    b.window = window;
    bp::ShowWindow(window);
    bp::SelectWindow(window);
  } else {
    bp::SendBehind(b.window, nullptr);
  }
  paint(b);
  return true;
}

bp::WindowRef backdrop_window() {
  forget_if_gone(backdrop());
  return backdrop().window;
}

void close_backdrop_window() {
  Backdrop& b = backdrop();
  forget_if_gone(b);
  if (b.window != nullptr) {
    b.window->surface = nullptr;
    bp::DisposeWindow(b.window);
  }
  b = Backdrop{};
}

void reset_backdrop_for_tests() {
  close_backdrop_window();
}
