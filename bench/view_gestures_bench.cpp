// The view gestures and the pointer over a document, on a 4000 x 3000
// picture in a 1200 x 900 headless window:
// - one poll of the held zoom (the zoom step about the pointer, the view
//   laid out again, the scroll bars and the title; the picture's redraw is
//   deferred to the pending-update list): target at most 1 ms per poll, and
//   at most 10 pending update rectangles (counter "pending");
// - document_mouse_moved with the pointer on the same picture pixel (hit
//   rectangle, view to picture, cursor; nothing published): target at most
//   20 us per event; moving along a row publishes once per pixel crossed
//   (counter "published_per_pixel", 1 expected);
// - the navigator's thumbnail of a 10000 x 10000 and a 16382 x 16382
//   single-layer picture (one filled tile per cell, so resident): targets
//   300 ms and 600 ms; it reads about 548 composited rows;
// - one wheel zoom step through set_view_scale with the application wired
//   (menus enabled afresh), excluding the redraw: target at most 1 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/PixelMaps.h"
#include "app/shell/shell_wiring.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/Navigator.h"
#include "app/views/ViewGestures.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

constexpr int32_t kOne = 0x10000;

struct Scene {
  canvas* picture = nullptr;
  bp::WindowRef window = nullptr;
  BwrkPlatformEditArea* area = nullptr;

  Scene(int32_t height, int32_t width) {
    bp::SetVirtualTickCount(1000);
    bp::SetMouseCoalescingEnabled(false);
    picture = NewPicture(height, width, nullptr, 0xFFFFFFFFu, false);
    window = bp::NewWindow(bp::RegionRect{0, 40, 1200, 940}, "", true, 0, true, true, 0);
    area = new BwrkPlatformEditArea(LongRect{0, 0, 1200, 900}, picture, window, false);
    SetCurrentEditArea(area);
    bp::SelectWindow(window);
  }
  ~Scene() {
    delete area;
    set_current_edit_area(nullptr);
    release_picture(picture);
    bp::DisposeWindow(window);
    bp::reset_pointer_events_for_tests();
    bp::ClearVirtualTickCount();
  }
  DocEventContext At(int32_t h, int32_t v) const {
    DocEventContext c;
    DocEventInitFromWindow(&c, window, DocEventPosition{v, h}, true, 0x100);
    return c;
  }
};

void BM_HeldZoomPoll(benchmark::State& state) {
  Scene scene(3000, 4000);
  constexpr uint32_t kPolls = 20;  // after the 20 ticks of the decision
  size_t most_pending = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.picture->view_scale = kOne / 20;
    EditAreaUpdateTransform(*scene.area);
    bp::PointerEvent up;
    up.kind = bp::kMouseUp;
    up.hasLocation = true;
    up.h = 600;
    up.v = 490;
    up.timeSeconds = double(bp::TickCount() + bw::views::kZoomDecisionTicks + kPolls) / 60.0;
    bp::PostPointerEvent(up);
    state.ResumeTiming();
    bw::views::track_zoom_drag(scene.At(600, 450), true);
    most_pending = std::max(most_pending, pending_view_updates().rects.size());
  }
  state.SetItemsProcessed(state.iterations() * (kPolls + bw::views::kZoomDecisionTicks));
  state.counters["pending"] = double(most_pending);
}
BENCHMARK(BM_HeldZoomPoll)->Unit(benchmark::kMicrosecond);

void BM_DocumentMouseMovedSamePixel(benchmark::State& state) {
  Scene scene(3000, 4000);
  const DocEventContext at = scene.At(600, 450);
  bw::views::document_mouse_moved(at);
  for (auto _ : state) bw::views::document_mouse_moved(at);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DocumentMouseMovedSamePixel);

void BM_DocumentMouseMovedAlongARow(benchmark::State& state) {
  Scene scene(3000, 4000);
  int64_t published = 0, crossed = 0;
  int32_t h = 100;
  QDPoint last = info_cursor_position();
  for (auto _ : state) {
    bw::views::document_mouse_moved(scene.At(h, 450));
    const QDPoint now = info_cursor_position();
    published += now.h != last.h || now.v != last.v;
    last = now;
    ++crossed;
    h = h >= 1100 ? 100 : h + 1;
  }
  state.counters["published_per_pixel"] = crossed > 0 ? double(published) / double(crossed) : 0;
}
BENCHMARK(BM_DocumentMouseMovedAlongARow);

void BM_NavigatorThumbnail(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  Scene scene(side, side);
  for (auto _ : state) {
    int16_t h = 0, w = 0;
    double step = 0;
    PixMap* map = bw::views::make_downsampled_pixmap(
        scene.picture, bw::views::kNavigatorPixelBudget, &h, &w, &step);
    benchmark::DoNotOptimize(map);
    dispose_argb_pixmap(map);
  }
}
BENCHMARK(BM_NavigatorThumbnail)->Arg(10000)->Arg(16382)->Unit(benchmark::kMillisecond);

// Last, as it wires the whole application: the wheel's zoom steps one way
// and back through set_view_scale (the slider's value, the publishing, the
// title, the Window menu and the enabling of every bound command; the
// redraw is left to the update).
void BM_WheelZoomStep(benchmark::State& state) {
  wire_application();
  Scene scene(3000, 4000);
  int32_t delta = 1;
  for (auto _ : state) {
    bw::views::document_wheel(QDPoint{450, 600}, 0, delta);
    delta = -delta;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WheelZoomStep)->Unit(benchmark::kMicrosecond);

}  // namespace
