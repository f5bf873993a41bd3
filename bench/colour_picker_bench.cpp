// The colour picker palette's costs: the triangle picture filled for a new
// hue at 101 x 101 (target: at most 0.5 ms), the palette's redraw (both slot
// swatches, the info box and the triangle with its marker), and a triangle
// drag of 64 samples through the pointer queue.
#include <benchmark/benchmark.h>

#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColourPicker.h"
#include "app/colour/CurrentColours.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "rip/PackedColour.h"

namespace {

namespace bp = bw::platform;

struct Pixels {
  Pixels(int16_t w, int16_t h) : data(size_t(w) * size_t(h), 0) {
    ref = pixel_record(QDRect{0, 0, h, w}, data.data());
  }
  std::vector<uint32_t> data;
  PixelBlockRef ref;
};

struct Scene {
  Scene() {
    reset_engine_host_for_tests();
    reset_current_colours_for_tests();
    reset_colour_picker_for_tests();
    reset_colors();
    set_current_and_background_colors(0x00c04020, 0x00ffffff);
    control.rect = QDRect{0, 0, 101, 101};
    control.picture = triangle.ref;
    control.marker = QDRect{0, 0, 7, 7};
  }
  ~Scene() {
    bp::reset_pointer_events_for_tests();
    reset_colour_picker_for_tests();
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
  }
  Pixels triangle{101, 101};
  Pixels swatch{40, 24};
  Pixels info{60, 34};
  PickerControl control;
};

void BM_RenderColorTriangle(benchmark::State& state) {
  Scene scene;
  uint32_t hue = 0;
  for (auto _ : state) {
    // A new hue each time, as a ring drag asks.
    set_edited_colour_slot({(hue++ & 0xFF) << 24 | 0xff8000u, 0});
    benchmark::DoNotOptimize(render_color_triangle(scene.control));
  }
}
BENCHMARK(BM_RenderColorTriangle)->Unit(benchmark::kMicrosecond);

void BM_PickerRedraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    draw_current_color_swatch(scene.swatch.ref, 2, nullptr);
    draw_background_color_swatch(scene.swatch.ref, 2, nullptr);
    draw_color_info(scene.info.ref, 2, nullptr);
    benchmark::DoNotOptimize(color_info_lines());
    render_color_triangle(scene.control);
    place_triangle_marker(scene.control);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PickerRedraw)->Unit(benchmark::kMicrosecond);

void BM_TriangleDrag(benchmark::State& state) {
  Scene scene;
  bp::SetMouseCoalescingEnabled(false);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 64; ++i) {
      bp::PointerEvent e;
      e.kind = bp::kMouseDragged;
      e.hasLocation = true;
      e.h = 2 + i;
      e.v = 10 + (i * 37) % 80;
      bp::PostPointerEvent(e);
    }
    bp::PointerEvent up;
    up.kind = bp::kMouseUp;
    up.hasLocation = true;
    up.h = 60;
    up.v = 50;
    bp::PostPointerEvent(up);
    bp::EventRecord press;
    press.what = bp::kMouseDown;
    press.h = 1;
    press.v = 50;
    state.ResumeTiming();
    benchmark::DoNotOptimize(track_color_triangle(scene.control, press));
  }
}
BENCHMARK(BM_TriangleDrag)->Unit(benchmark::kMicrosecond);

}  // namespace
