// Depth of Field and Zoom Blur over whole pictures. Targets: Depth of
// Field at least 1.5 G weighted taps a second (a tap is one cell of a
// pixel's (2R + 1)^2 kernel), a 12-megapixel pass at maximum 20 and minimum
// 1 driven by the luminance under 15 s on one thread and under 3 s on
// eight; Zoom Blur at least 150 M bilinear 12-bit samples a second, a
// 12-megapixel pass at amount 0.1 about the middle under 10 s.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/brushes/FalloffKernel.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/DepthOfField.h"
#include "app/effects/image/ZoomBlur.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

// A noise canvas, current in a view of its own; `taps` counts the kernel
// cells a luminance-driven blur of it reads.
struct Document {
  canvas* c = nullptr;
  EditArea view;
  std::vector<uint8_t> luminance;
  Document(int32_t width, int32_t height) {
    GetTileManager()->max_tiles = 4000;
    c = NewPicture(height, width, "/bench/focus.rif", 0xFF000000u, false);
    if (c == nullptr) return;
    uint32_t seed = 1;
    std::vector<uint32_t> row(static_cast<size_t>(width));
    luminance.reserve(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      for (uint32_t& p : row) {
        p = ((seed = seed * 1664525u + 1013904223u) >> 8) & 0xFFFFFF;
        const auto r = int32_t(p >> 16), g = int32_t((p >> 8) & 0xFF), b = int32_t(p & 0xFF);
        luminance.push_back(uint8_t((30 * r + 59 * g + 11 * b) / 100));
      }
      WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
    }
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view.document = c;
    view.visible = QDRect{0, 0, int16_t(height), int16_t(width)};
    c->edit_area = &view;
    set_current_picture(c);
  }
  ~Document() {
    if (c == nullptr) return;
    set_current_picture(nullptr);
    c->edit_area = nullptr;
    release_picture(c);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  int64_t taps(double maximum, double minimum) const {
    int64_t area[256];
    for (int32_t i = 0; i < 256; ++i) {
      FalloffKernel k;
      init_falloff_kernel(&k, fximage::variable_blur_radius(int32_t(minimum * 65536 + 0.5),
                                                            int32_t(maximum * 65536 + 0.5), i));
      area[i] = int64_t(k.width()) * k.height();
    }
    int64_t n = 0;
    for (uint8_t l : luminance) n += area[255 - l];
    return n;
  }
};

// Every iteration one run of the effect on `threads` threads, undone after.
void time_runs(benchmark::State& state, int threads, Status (*run)(bool interactive)) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : state) {
    if (!run(false).ok()) {
      state.SkipWithError("the blur failed");
      break;
    }
    undo_command(true);
  }
  omp_set_num_threads(before);
}

void BM_DepthOfField(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const auto threads = int(state.range(2));
  Document d(width, height);
  if (d.c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  fximage::VariableBlurSettings& s = fximage::variable_blur_settings();
  s = fximage::VariableBlurSettings{};  // maximum 20, minimum 1, the luminance
  time_runs(state, threads, &fximage::run_variable_blur);
  state.counters["taps"] = benchmark::Counter(double(d.taps(s.maximum, s.minimum)),
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fximage::reset_depth_of_field_for_tests();
}
BENCHMARK(BM_DepthOfField)
    ->ArgNames({"w", "h", "threads"})
    ->Args({4000, 3000, 1})
    ->Args({4000, 3000, 8})
    ->Args({400, 300, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 256 kernels a pass (and every change in the dialog's preview)
// builds, at the widest radii the sliders allow.
void BM_DepthOfFieldKernels(benchmark::State& state) {
  Document d(64, 64);
  if (d.c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  fximage::FocusTarget f;
  Status status;
  if (!fximage::resolve_focus_target(false, &f, &status)) {
    state.SkipWithError("no target");
    return;
  }
  for (auto _ : state) {
    fximage::VariableBlurPass pass;
    if (!pass.prepare(f, 65536, int32_t(state.range(0)) << 16, 3, &status)) {
      state.SkipWithError("no kernels");
      break;
    }
    benchmark::DoNotOptimize(pass.extent());
  }
}
BENCHMARK(BM_DepthOfFieldKernels)
    ->ArgNames({"max"})
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// Samples a zoom about (cx, cy) takes over the picture: the segment's
// length in pixels, rounded and held to 2..120, at every pixel.
int64_t zoom_samples(int32_t width, int32_t height, double amount, double cx, double cy) {
  const fximage::ZoomFactors f = fximage::zoom_factors(amount, false);
  const double span = (f.far - f.near) / 65536.0;
  int64_t n = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      n += std::clamp<int64_t>(std::llround(span * std::hypot(x - cx, y - cy)), 2, 120);
  return n;
}

void BM_ZoomBlur(benchmark::State& state) {
  const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
  const auto threads = int(state.range(2));
  Document d(width, height);
  if (d.c == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  fximage::ZoomBlurSettings& s = fximage::zoom_blur_settings();
  s = fximage::ZoomBlurSettings{};  // amount 0.1, out, about the middle
  time_runs(state, threads, &fximage::run_zoom_blur);
  state.counters["samples"] =
      benchmark::Counter(double(zoom_samples(width, height, s.amount, width / 2, height / 2)),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
  fximage::reset_zoom_blur_for_tests();
}
BENCHMARK(BM_ZoomBlur)
    ->ArgNames({"w", "h", "threads"})
    ->Args({4000, 3000, 1})
    ->Args({4000, 3000, 8})
    ->Args({400, 300, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
