// Frisket scan conversion on a whole picture: a full-size rectangle (the
// interior shortcut), a 10,000-vertex polygon, 50 friskets with holes, and a
// feathered frisket on a canvas (its own plane and the merge; no softening is
// installed here, so the blur itself is left out). Arguments: width, height.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketRaster.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

constexpr int32_t kPx = 65536;

frisket* polygon(const std::vector<LongPoint>& points, int16_t kind = 0) {
  frisket* f = frisket_init();
  f->points = points;
  f->points.push_back(points.front());
  f->point_count = int16_t(points.size());
  f->flags = kFrisketSelected;
  f->shape_kind = kind;
  compute_frisket_bounds(f);
  return f;
}

frisket* rectangle(double l, double t, double r, double b) {
  return polygon({{int32_t(l * kPx), int32_t(t * kPx)},
                  {int32_t(r * kPx), int32_t(t * kPx)},
                  {int32_t(r * kPx), int32_t(b * kPx)},
                  {int32_t(l * kPx), int32_t(b * kPx)}},
                 101);
}

template <class P>
P* make_picture(int16_t w, int16_t h) {
  GetTileManager()->max_tiles = 2000;
  auto* p = new P();
  p->width = w;
  p->height = h;
  p->colour_plane.Create(nullptr, w, h, int32_t(0xFFFFFFFFu), kPixelARGB, 0, 0.0, 1.0);
  return p;
}

void run(benchmark::State& state, picture* p) {
  for (auto _ : state) {
    QDRect r = render_friskets_to_mask(p, &p->friskets);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(p->width) * p->height);
  free_frisket_list(&p->friskets);
  release_picture(p);
}

void BM_FullRectangle(benchmark::State& state) {
  const auto w = int16_t(state.range(0)), h = int16_t(state.range(1));
  layer* p = make_picture<layer>(w, h);
  append_frisket(&p->friskets, rectangle(0, 0, w, h));
  run(state, p);
}

void BM_Polygon10000(benchmark::State& state) {
  const auto w = int16_t(state.range(0)), h = int16_t(state.range(1));
  layer* p = make_picture<layer>(w, h);
  std::vector<LongPoint> points;
  for (int i = 0; i < 10000; ++i) {
    const double a = 2 * M_PI * i / 10000, r = 0.45 * (1.0 + 0.1 * std::sin(a * 37));
    points.push_back({int32_t((w / 2.0 + w * r * std::cos(a)) * kPx),
                      int32_t((h / 2.0 + h * r * std::sin(a)) * kPx)});
  }
  append_frisket(&p->friskets, polygon(points));
  run(state, p);
}

void BM_FiftyWithHoles(benchmark::State& state) {
  const auto w = int16_t(state.range(0)), h = int16_t(state.range(1));
  layer* p = make_picture<layer>(w, h);
  for (int i = 0; i < 50; ++i) {
    const double l = (i % 10) * w / 10.0, t = (i / 10) * h / 5.0;
    frisket* f = rectangle(l, t, l + w / 10.0 - 1, t + h / 5.0 - 1);
    f->shape_kind = 0;
    append_frisket(&f->children, rectangle(l + w / 40.0, t + h / 20.0, l + w / 20.0, t + h / 10.0));
    compute_frisket_bounds(f);
    append_frisket(&p->friskets, f);
  }
  run(state, p);
}

void BM_FeatheredOnCanvas(benchmark::State& state) {
  const auto w = int16_t(state.range(0)), h = int16_t(state.range(1));
  canvas* p = make_picture<canvas>(w, h);
  frisket* f = rectangle(w / 4.0, h / 4.0, w * 3 / 4.0, h * 3 / 4.0);
  f->feather_radius = 10 * kPx;
  append_frisket(&p->friskets, f);
  run(state, p);
}

}  // namespace

BENCHMARK(BM_FullRectangle)->Args({4000, 3000})->Args({400, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polygon10000)->Args({4000, 3000})->Args({400, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftyWithHoles)->Args({4000, 3000})->Args({400, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeatheredOnCanvas)
    ->Args({4000, 3000})
    ->Args({400, 300})
    ->Unit(benchmark::kMillisecond);
