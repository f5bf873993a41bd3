#include "platform/display/progress_window.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/display/panel_look.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace bw::platform {
namespace {

using namespace panel_look;

constexpr int32_t kProgressMargin = 16;
// A moving marker is shown at most this often: a long operation updates
// its progress once a row, and a frame composes the whole desktop.
constexpr double kMarkerFrameSeconds = 0.1;

struct ProgressPanel {
  WindowRef window = nullptr;
  std::unique_ptr<Surface> surface;
  std::wstring message;
  int32_t marker_x = 0;
  double last_frame = -1;
};

ProgressPanel& progress_panel() {
  static ProgressPanel p;
  return p;
}

// The window may have gone with a reset of the windows.
bool progress_panel_alive(const ProgressPanel& p) {
  if (p.window == nullptr) return false;
  const std::vector<WindowRef>& order = WindowOrder();
  return std::find(order.begin(), order.end(), p.window) != order.end();
}

// The message, a track the marker rides on from its first place to its
// last, and the marker: a diamond whose lower tip rests on the bar's
// bottom edge.
void draw_progress_panel(ProgressPanel& p) {
  cg::Context c(kProgressPanelWidth, kProgressPanelHeight);
  if (!c.IsValid()) return;
  fill(c, {0, 0, kProgressPanelWidth, kProgressPanelHeight}, kFaceColour);
  draw_theme_text_line(&c, p.message, kTextSize, kProgressMargin, kProgressMargin,
                       components(0x000000));
  const RegionRect& bar = kProgressBarRect;
  const int32_t middle = bar.bottom - 4;
  fill(c, {bar.left + 5, middle, bar.left + 207, middle + 1}, kEdgeColour);
  // The part done as a band up to the marker, so that the fraction reads
  // from across the room.
  fill(c, {bar.left + 5, middle - 1, std::max(bar.left + 5, p.marker_x), middle + 2},
       kDefaultButtonColour);
  const double m = p.marker_x + 0.5, b = bar.bottom;
  c.MoveTo(m, b);
  c.LineTo(m + 3.5, b - 3.5);
  c.LineTo(m, b - 7);
  c.LineTo(m - 3.5, b - 3.5);
  c.ClosePath();
  c.FillPath(components(0x000000));
  // Read straight from the image: a script's playback moves the marker
  // every few records, and PixelAt flushes the image for each pixel. The
  // face is opaque, so every pixel reads as it is stored; one that is not
  // is taken as PixelAt gives it.
  int32_t row_bytes = 0;
  const uint32_t* words = c.Pixels(&row_bytes);
  if (words == nullptr) return;
  uint32_t* out = p.surface->pixels();
  for (int32_t y = 0; y < kProgressPanelHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(words) +
                                                        ptrdiff_t(y) * row_bytes);
    for (int32_t x = 0; x < kProgressPanelWidth; ++x, ++out)
      *out = ((row[x] >> 24) == 0xFF ? row[x] : c.PixelAt(x, y)) & 0xFFFFFF;
  }
}

void show_progress_frame(ProgressPanel& p, bool now) {
  const double t = MonotonicSeconds();
  if (!now && t - p.last_frame < kMarkerFrameSeconds) return;
  p.last_frame = t;
  if (const DisplayDriver* d = CurrentDisplayDriver()) d->present();
}

}  // namespace

void show_progress_window(const std::string& message, int32_t marker_x) {
  ProgressPanel& p = progress_panel();
  if (!progress_panel_alive(p)) {
    p.window = nullptr;
    p.surface = std::make_unique<Surface>(kProgressPanelWidth, kProgressPanelHeight);
    const RegionRect& area = Displays()[size_t(MainDisplayIndex())].work_area;
    // A quarter of the free height from the top, as the dialogs of long
    // operations are placed.
    const int32_t left =
        area.left + std::max(0, (area.right - area.left - kProgressPanelWidth) / 2);
    const int32_t top = area.top + kTitleBarHeight +
                        std::max(0, (area.bottom - area.top - kProgressPanelHeight) / 4);
    // Behind every window in the order of selection: the documents keep
    // the keys and the tools; its class shows it in front of them.
    p.window = NewWindow({left, top, left + kProgressPanelWidth, top + kProgressPanelHeight},
                         std::string(), false, 0, false, false, uintptr_t(0));
    if (p.window == nullptr) return;
    SetWindowClass(p.window, kMovableModalWindowClass);
    p.window->surface = p.surface.get();
  }
  p.message =
      TruncateThemeText(wide(message), kTextSize, kProgressPanelWidth - 2 * kProgressMargin);
  p.marker_x = marker_x;
  draw_progress_panel(p);
  ShowWindow(p.window);
  show_progress_frame(p, true);
}

void move_progress_marker(int32_t marker_x) {
  ProgressPanel& p = progress_panel();
  if (!progress_panel_alive(p) || marker_x == p.marker_x) return;
  p.marker_x = marker_x;
  draw_progress_panel(p);
  show_progress_frame(p, false);
}

void hide_progress_window() {
  ProgressPanel& p = progress_panel();
  if (progress_panel_alive(p)) {
    p.window->surface = nullptr;
    DisposeWindow(p.window);
    p.window = nullptr;
    p.surface.reset();
    show_progress_frame(p, true);
  }
  p = ProgressPanel{};
}

WindowRef progress_window() {
  return progress_panel_alive(progress_panel()) ? progress_panel().window : nullptr;
}

int32_t progress_marker_x() {
  return progress_panel().marker_x;
}

void reset_progress_window_for_tests() {
  progress_panel() = ProgressPanel{};
}

}  // namespace bw::platform
