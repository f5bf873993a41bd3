// From the pointer moved on the X server to its pixels on the screen: the
// application runs on the X11 display driver (DISPLAY, say an Xvfb screen),
// opens a 4000 x 3000 canvas at 100 %, chooses a round pen of 30 pixels
// across, and a second thread with its own connections to the server drags
// the pointer over the window through XTEST in rows, a point every 8 ms (a
// 125 Hz pen), each 50 pixels on from the last. For each point the time
// runs from the moment its motion was flushed to the server to the moment
// the pixels it paints read changed from the screen (the pen starts once
// the window, redrawn for the zoom, has been shown). The whole road is
// measured: the server's event, the driver's wait and read, the stroke,
// the refresh, the composite and the frame sent back.
//
// Bounds: a stroke is shown at most every two ticks, so a point waits for
// at most two ticks (33.3 ms) and the frame after them; the 95th percentile
// is to stay within 34 ms and the mean within 20 ms. The counters give the
// mean, 95th percentile and largest latency in milliseconds, the points
// over 34 ms and the points never seen painted (within a second). Without
// DISPLAY or XTEST it skips itself; it is not one of the test suite's runs.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench/bench_x11_latency_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/document/view/ViewState.h"
#include "app/menus/BrushSizeKeys.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/shell/EventLoop.h"
#include "app/shell/Startup.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "platform/display/x11/x11_display.h"
#include "platform/os/clock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11_latency_bench_detail {

namespace fs = std::filesystem;
namespace pf = bw::platform;

constexpr int32_t kStep = 50;     // pixels between the points of a row
constexpr int32_t kRowStep = 70;  // pixels between the rows
constexpr int32_t kZigzag = 15;
constexpr double kGiveUpSeconds = 1.0;
constexpr double kBoundSeconds = 0.034;
constexpr double kPenInterval = 0.008;
// The zoom to 100 % redraws the whole window; the pen starts once that has
// been shown, so that its first point measures the pen, not the zoom.
constexpr double kSettleSeconds = 0.5;

constexpr const char* kSetUp =
    "new width 4000 height 3000 resolution 72.00000 width_unit 1 height_unit 1 "
    "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
    "new_tool 1\n"
    "variant \"Brushwerk Brushes\" \"Pens\" \"Round Pen\"\n"
    "color red 0 green 0 blue 0\n";

// A pixel a point is to paint, until it shows.
struct Probe {
  int32_t h = 0, v = 0;
  uint32_t before = 0;  // the pixel before the point's motion was sent
  double sent = 0;
};

// The application's side, read by the pen thread.
std::atomic<bool> g_ready{false};  // the canvas is open at 100 % with the brush
std::atomic<bool> g_done{false};   // the pen has finished and every probe is settled
int32_t g_width = 0, g_height = 0;

// The pen: XTEST input through one connection, the screen read through
// another, so that neither waits behind the other's replies.
struct Pen {
  Display* input = nullptr;
  Display* screen = nullptr;
  std::vector<Probe> waiting;
  std::vector<double> latencies;
  int64_t missed = 0;

  uint32_t pixel_at(int32_t h, int32_t v) const {
    XImage* im = XGetImage(screen, DefaultRootWindow(screen), h, v, 1, 1, AllPlanes, ZPixmap);
    if (im == nullptr) return 0;
    const uint32_t p = uint32_t(XGetPixel(im, 0, 0)) & 0xFFFFFF;
    XDestroyImage(im);
    return p;
  }

  // The waiting pixels lie on one row: one request reads them all, so that
  // looking keeps the server as little busy as it can.
  void look() {
    if (waiting.empty()) return;
    int32_t left = waiting.front().h, right = left;
    for (const Probe& p : waiting) {
      left = std::min(left, p.h);
      right = std::max(right, p.h);
    }
    const int32_t v = waiting.front().v;
    XImage* im = XGetImage(screen, DefaultRootWindow(screen), left, v, uint32_t(right - left + 1),
                           1, AllPlanes, ZPixmap);
    const double now = pf::MonotonicSeconds();
    std::vector<Probe> still;
    for (const Probe& p : waiting) {
      const uint32_t now_pixel =
          im != nullptr ? uint32_t(XGetPixel(im, p.h - left, 0)) & 0xFFFFFF : p.before;
      if (now_pixel != p.before)
        latencies.push_back(now - p.sent);
      else if (now - p.sent > kGiveUpSeconds)
        ++missed;
      else
        still.push_back(p);
    }
    if (im != nullptr) XDestroyImage(im);
    waiting = std::move(still);
  }

  // Looks at the waiting pixels until `until`, every half millisecond.
  void look_until(double until) {
    do {
      look();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    } while (pf::MonotonicSeconds() < until);
  }

  // Point k of a row: each kStep pixels on, kZigzag above or below the
  // row's line by turns, so that no two segments run straight on (the
  // point filter holds a straight run back until it ends).
  static void place(int32_t left, int32_t row, int32_t k, int32_t* h, int32_t* v) {
    *h = left + k * kStep;
    *v = row + (k % 2 == 0 ? -kZigzag : kZigzag);
  }

  // The point filter keeps the newest point until the next shows which way
  // the stroke goes, so the motion to point k paints the segment from point
  // k-2 to k-1: its middle (outside every dab painted before) is the pixel
  // looked at.
  void move_to(int32_t left, int32_t row, int32_t k) {
    int32_t h = 0, v = 0;
    place(left, row, k, &h, &v);
    Probe probe;
    if (k >= 2) {
      probe.h = left + (2 * k - 3) * kStep / 2;
      probe.v = row;
      probe.before = pixel_at(probe.h, probe.v);
    }
    XTestFakeMotionEvent(input, -1, h, v, CurrentTime);
    XFlush(input);
    if (k >= 2) {
      probe.sent = pf::MonotonicSeconds();
      waiting.push_back(probe);
    }
  }

  void run() {
    while (!g_ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    look_until(pf::MonotonicSeconds() + kSettleSeconds);
    const int32_t left = g_width / 8, right = g_width * 7 / 8;
    for (int32_t row = g_height / 8; row < g_height * 7 / 8; row += kRowStep) {
      int32_t h = 0, v = 0;
      place(left, row, 0, &h, &v);
      XTestFakeMotionEvent(input, -1, h, v, CurrentTime);
      XTestFakeButtonEvent(input, 1, True, CurrentTime);
      XFlush(input);
      double next = pf::MonotonicSeconds() + kPenInterval;
      for (int32_t k = 1; left + k * kStep < right; ++k) {
        look_until(next);
        move_to(left, row, k);
        next += kPenInterval;
      }
      look_until(next);
      XTestFakeButtonEvent(input, 1, False, CurrentTime);
      XFlush(input);
      // The release ends the stroke; the next row is a stroke of its own.
      look_until(pf::MonotonicSeconds() + 0.05);
    }
    while (!waiting.empty()) look_until(pf::MonotonicSeconds() + 0.01);
    g_done.store(true);
  }
};

// Once the set-up script has played: the view at 100 %, the brush at 30
// pixels; then the pen runs until it is done.
void idle(LoopState*) {
  if (g_done.load()) {
    loop_globals().quit_flag = true;
    return;
  }
  if (g_ready.load() || script_is_playing() || player_state().script_paused != 0) return;
  BwrkEditArea* view = AsBwrkEditArea(current_edit_area());
  if (view == nullptr) {
    g_done.store(true);
    return;
  }
  bw::views::set_view_scale(65536, view, false, nullptr, false);
  // The size is the radius.
  Quarn::Brushwerk::Menus::set_brush_size_pixels(15.0f);
  g_ready.store(true);
}

void BM_XTestMotionToPixels(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) {
    state.SkipWithError("skipped: DISPLAY names no X display");
    return;
  }
  // Three threads' connections: the pen's two and the application's.
  XInitThreads();
  Pen pen;
  pen.input = XOpenDisplay(nullptr);
  pen.screen = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (pen.input == nullptr || pen.screen == nullptr ||
      !XTestQueryExtension(pen.input, &event, &error, &major, &minor)) {
    state.SkipWithError("skipped: the X display cannot be opened or has no XTEST");
    if (pen.input != nullptr) XCloseDisplay(pen.input);
    if (pen.screen != nullptr) XCloseDisplay(pen.screen);
    return;
  }
  const fs::path home =
      fs::temp_directory_path() / ("x11_latency_bench." + std::to_string(getpid()));
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  pf::x11::X11DisplayOptions options;
  std::string why;
  if (!pf::x11::open_x11_display(options, &why)) {
    state.SkipWithError(("skipped: " + why).c_str());
    XCloseDisplay(pen.input);
    XCloseDisplay(pen.screen);
    fs::remove_all(home);
    return;
  }
  g_width = DisplayWidth(pen.screen, DefaultScreen(pen.screen));
  g_height = DisplayHeight(pen.screen, DefaultScreen(pen.screen));
  // The pointer starts outside the rows.
  XTestFakeMotionEvent(pen.input, -1, 4, g_height - 4, CurrentTime);
  XFlush(pen.input);
  for (auto _ : state) {
    g_ready = g_done = false;
    if (!InitToolbox() || !StartApplication()) {
      state.SkipWithError("the application did not start");
      break;
    }
    record_stream* records = create_record_stream(StreamMedium::kMemory);
    const std::string text = kSetUp;
    const bool imported =
        records != nullptr &&
        import_text_script_bytes(records, std::vector<uint8_t>(text.begin(), text.end()));
    if (records != nullptr) {
      finish_record_stream(records);
      std::vector<uint8_t> bytes = record_stream_bytes(records);
      close_record_stream(records);
      delete records;
      if (imported) start_interactive_playback(open_memory_record_stream(std::move(bytes)));
    }
    std::thread pen_thread([&pen] { pen.run(); });
    set_loop_idle_hook(&idle);
    loop_globals().quit_flag = loop_globals().quit_in_progress = false;
    RunEventLoop(true);
    set_loop_idle_hook(nullptr);
    g_ready = g_done = true;  // a run that ended early lets the pen go
    pen_thread.join();
    end_application(false);
  }
  pf::x11::close_x11_display();
  XCloseDisplay(pen.input);
  XCloseDisplay(pen.screen);
  fs::remove_all(home);
  std::vector<double> sorted = pen.latencies;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double l : sorted) sum += l;
  const size_t n = sorted.size();
  state.counters["points"] = double(n);
  state.counters["mean_ms"] = n > 0 ? sum / double(n) * 1e3 : 0.0;
  state.counters["p50_ms"] = n > 0 ? sorted[n / 2] * 1e3 : 0.0;
  state.counters["p95_ms"] = n > 0 ? sorted[std::min(n - 1, n * 95 / 100)] * 1e3 : 0.0;
  state.counters["max_ms"] = n > 0 ? sorted.back() * 1e3 : 0.0;
  state.counters["over_34ms"] = double(
      std::count_if(sorted.begin(), sorted.end(), [](double l) { return l > kBoundSeconds; }));
  state.counters["missed"] = double(pen.missed);
}
BENCHMARK(BM_XTestMotionToPixels)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace x11_latency_bench_detail
