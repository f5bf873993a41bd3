// From a pointer event posted to its pixels on the X display: the
// application runs on the X11 display driver (DISPLAY, say an Xvfb
// screen), opens a 4000 x 3000 canvas at 100 %, chooses a round pen of
// 60 pixels across and drags it over the window in rows, a point every
// 8 ms (a 125 Hz pen), each 80 pixels on from the last. For each point the
// time runs from its event being posted to the moment the pixels it paints
// read changed through a second connection to the server (the pen starts
// once the window, redrawn for the zoom, has been shown). Bound: one
// frame, 16 ms, for every point. The counters give the mean, 95th
// percentile and largest latency in milliseconds, the points over 16 ms and
// the points never seen painted (within a second). Without DISPLAY it skips
// itself; it is not one of the test suite's runs.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench/bench_x11_latency_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/view/ViewState.h"
#include "app/menus/BrushSizeKeys.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/shell/EventLoop.h"
#include "app/shell/Startup.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/display/x11/x11_display.h"
#include "platform/tablet.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11_latency_bench_detail {

namespace fs = std::filesystem;
namespace pf = bw::platform;

constexpr int32_t kStep = 80;      // pixels between the points of a row
constexpr int32_t kRowStep = 120;  // pixels between the rows
constexpr int32_t kZigzag = 20;
constexpr double kGiveUpSeconds = 1.0;
constexpr double kFrameSeconds = 0.016;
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

// A pixel a posted event is to paint, until it shows.
struct Probe {
  int32_t h = 0, v = 0;
  uint32_t before = 0;  // the pixel before the event was posted
  double posted = 0;
};

struct Run {
  const pf::DisplayDriver* x11 = nullptr;
  Display* probe = nullptr;  // the second connection, which reads the screen
  int32_t width = 0, height = 0;
  bool ready = false;  // the canvas is open at 100 % with the brush
  double ready_at = 0;
  bool stroking = false;  // the button is down
  bool done = false;
  int32_t h = 0, v = 0, left = 0, right = 0, row = 0, bottom = 0, point = 0;
  double last_post = 0;
  std::vector<Probe> waiting;
  std::vector<double> latencies;
  int64_t missed = 0;
};

Run& run() {
  static Run r;
  return r;
}

uint32_t pixel_at(int32_t h, int32_t v) {
  Run& r = run();
  XImage* im = XGetImage(r.probe, DefaultRootWindow(r.probe), h, v, 1, 1, AllPlanes, ZPixmap);
  if (im == nullptr) return 0;
  const uint32_t p = uint32_t(XGetPixel(im, 0, 0)) & 0xFFFFFF;
  XDestroyImage(im);
  return p;
}

// A point of the row: each 80 pixels on, 20 above or below the row's line
// by turns, so that no two segments run straight on (the point filter holds
// a straight run back until it ends).
void place(int32_t k) {
  Run& r = run();
  r.h = r.left + k * kStep;
  r.v = r.row + (k % 2 == 0 ? -kZigzag : kZigzag);
}

// Posts the pointer event of point k. The point filter keeps the newest
// point until the next shows which way the stroke goes, so the event of
// point k paints the segment from point k-2 to k-1: its middle (outside
// every dab painted before) is the pixel looked at.
void post(uint32_t kind, int32_t k) {
  Run& r = run();
  place(k);
  pf::PointerEvent p;
  p.eventClass = pf::PointerEventClass::Mouse;
  p.kind = kind;
  p.timeSeconds = pf::MonotonicSeconds();
  p.hasLocation = true;
  p.h = r.h;
  p.v = r.v;
  p.hasSubPixelLocation = true;
  p.x = float(r.h);
  p.y = float(r.v);
  r.last_post = pf::MonotonicSeconds();
  if (k >= 2 && kind == pf::kMouseDragged) {
    Probe probe;
    probe.h = r.left + (2 * k - 3) * kStep / 2;
    probe.v = r.row;
    probe.before = pixel_at(probe.h, probe.v);
    probe.posted = pf::MonotonicSeconds();
    r.waiting.push_back(probe);
  }
  pf::PostPointerEvent(p);
}

// The next point: on along the row, else the row's end and the next row's
// first (a stroke of its own), else the end.
void next_point() {
  Run& r = run();
  if (!r.stroking) {
    if (r.row >= r.bottom) {
      r.done = true;
      return;
    }
    r.stroking = true;
    r.point = 0;
    post(pf::kMouseDown, 0);
    return;
  }
  if (r.left + (r.point + 1) * kStep < r.right) {
    post(pf::kMouseDragged, ++r.point);
    return;
  }
  r.stroking = false;
  post(pf::kMouseUp, r.point);
  r.row += kRowStep;
}

// After each frame and wait: which of the pixels waited for show.
void look() {
  Run& r = run();
  std::vector<Probe> still;
  for (const Probe& p : r.waiting) {
    const double now = pf::MonotonicSeconds();
    if (pixel_at(p.h, p.v) != p.before)
      r.latencies.push_back(now - p.posted);
    else if (now - p.posted > kGiveUpSeconds)
      ++r.missed;
    else
      still.push_back(p);
  }
  r.waiting = std::move(still);
}

void read_input() {
  Run& r = run();
  r.x11->read_input();
  const double now = pf::MonotonicSeconds();
  if (r.ready && !r.done && now - r.ready_at >= kSettleSeconds && now - r.last_post >= kPenInterval)
    next_point();
}

void wait_input(uint32_t milliseconds) {
  Run& r = run();
  // While points are due or waited for, the wait is a millisecond.
  r.x11->wait_input(r.ready && !r.done ? 1 : milliseconds);
  look();
  read_input();
}

void present() {
  run().x11->present();
  look();
}

bool connected() {
  return run().x11->connected();
}

const pf::DisplayDriver kMeasuringDriver = {&read_input, &wait_input, &present, &connected};

// Once the set-up script has played: the view at 100 %, the brush at 60
// pixels, the points inside the window's middle.
void idle(LoopState*) {
  Run& r = run();
  if (r.done && r.waiting.empty()) {
    loop_globals().quit_flag = true;
    return;
  }
  if (r.ready || script_is_playing() || player_state().script_paused != 0) return;
  BwrkEditArea* view = AsBwrkEditArea(current_edit_area());
  if (view == nullptr) {
    r.done = true;
    return;
  }
  bw::views::set_view_scale(65536, view, false, nullptr, false);
  // The size is the radius.
  Quarn::Brushwerk::Menus::set_brush_size_pixels(30.0f);
  r.left = r.width / 8;
  r.right = r.width * 7 / 8;
  r.row = r.height / 4;
  r.bottom = r.height * 3 / 4;
  r.ready = true;
  r.ready_at = pf::MonotonicSeconds();
}

void BM_PointerEventToPixels(benchmark::State& state) {
  Run& r = run();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) {
    state.SkipWithError("skipped: DISPLAY names no X display");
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
  std::string error;
  r.probe = XOpenDisplay(nullptr);
  if (r.probe == nullptr || !pf::x11::open_x11_display(options, &error)) {
    state.SkipWithError(("skipped: " + error).c_str());
    if (r.probe != nullptr) XCloseDisplay(r.probe);
    fs::remove_all(home);
    return;
  }
  r.width = DisplayWidth(r.probe, DefaultScreen(r.probe));
  r.height = DisplayHeight(r.probe, DefaultScreen(r.probe));
  r.x11 = pf::CurrentDisplayDriver();
  for (auto _ : state) {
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
    pf::SetDisplayDriver(&kMeasuringDriver);
    set_loop_idle_hook(&idle);
    loop_globals().quit_flag = loop_globals().quit_in_progress = false;
    RunEventLoop(true);
    set_loop_idle_hook(nullptr);
    pf::SetDisplayDriver(r.x11);
    end_application(false);
  }
  pf::x11::close_x11_display();
  XCloseDisplay(r.probe);
  fs::remove_all(home);
  std::vector<double> sorted = r.latencies;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double l : sorted) sum += l;
  const size_t n = sorted.size();
  state.counters["points"] = double(n);
  state.counters["mean_ms"] = n > 0 ? sum / double(n) * 1e3 : 0.0;
  state.counters["p95_ms"] = n > 0 ? sorted[std::min(n - 1, n * 95 / 100)] * 1e3 : 0.0;
  state.counters["max_ms"] = n > 0 ? sorted.back() * 1e3 : 0.0;
  state.counters["over_16ms"] = double(
      std::count_if(sorted.begin(), sorted.end(), [](double l) { return l > kFrameSeconds; }));
  state.counters["missed"] = double(r.missed);
}
BENCHMARK(BM_PointerEventToPixels)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace x11_latency_bench_detail
