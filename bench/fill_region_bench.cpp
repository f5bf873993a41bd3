// The paint bucket's region searches on a synthetic picture: a uniform
// 4096 x 4096 layer (each row one run) by the span stack and through the
// shared seed fill, and a 2048 x 2048 maze of 2-pixel cells, reporting the
// greatest span-stack depth; then the span fill with the hard and the soft
// pass. Targets: the uniform span fill and hard pass within 0.6 s,
// the seed-fill path within 1.0 s, the maze within 1.0 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/tools/FillRegion.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

struct Picture {
  int32_t n;
  std::vector<uint32_t> pixels;
  explicit Picture(int32_t size) : n(size), pixels(size_t(size) * size, 0) {}
  FillTarget target() {
    FillTarget t;
    t.width = t.height = n;
    t.context = this;
    t.read_colour = [](void* c, int32_t x, int32_t y) {
      auto* p = static_cast<Picture*>(c);
      return p->pixels[size_t(y) * p->n + x];
    };
    return t;
  }
};

void run(benchmark::State& state, Picture& picture, bool span) {
  FillMatch m;
  m.limit_rect = {0, 0, picture.n, picture.n};
  size_t depth = 0;
  for (auto _ : state) {
    FillRegion region;
    if (!region.allocate(picture.target())) state.SkipWithError("no bitmap");
    if (span)
      region.span_fill(0, 0, m);
    else
      benchmark::DoNotOptimize(region.search_by_colour(0, 0, m));
    depth = region.greatest_span_depth();
  }
  state.counters["span_depth"] = double(depth);
}

void BM_SpanFillUniform(benchmark::State& state) {
  Picture p(int32_t(state.range(0)));
  run(state, p, true);
}
BENCHMARK(BM_SpanFillUniform)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SeedFillSearchUniform(benchmark::State& state) {
  Picture p(int32_t(state.range(0)));
  run(state, p, false);
}
BENCHMARK(BM_SeedFillSearchUniform)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SpanFillMaze(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  Picture p(n);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x)
      if (y % 4 != 0 && ((x / 2 + y / 4) % 2) == 1) p.pixels[size_t(y) * n + x] = 0xFFFFFF;
  run(state, p, true);
}
BENCHMARK(BM_SpanFillMaze)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

// The span fill and the hard pass with a colour source, and the soft pass
// with antialias and feather 32 (its dilation included): soft within twice
// the hard figure.
void run_pass(benchmark::State& state, bool soft) {
  Picture p(int32_t(state.range(0)));
  std::vector<uint32_t> out(p.pixels.size());
  FillRowWriter w;
  w.context = &out;
  w.source_row = [](void*, int32_t, int32_t, int32_t n, uint32_t* px) {
    for (int32_t i = 0; i < n; ++i) px[i] = 0xFF0000u;
  };
  w.write_colour = [](void* c, int32_t x, int32_t y, int32_t n, const uint32_t* px) {
    auto* o = static_cast<std::vector<uint32_t>*>(c);
    const size_t width = size_t(std::sqrt(double(o->size())));
    std::copy(px, px + n, o->begin() + std::ptrdiff_t(size_t(y) * width + size_t(x)));
  };
  FillMatch m;
  m.kind = soft ? FillMatchKind::kDistance : FillMatchKind::kExact;
  m.limit = soft ? 64 : 0;
  m.limit_rect = {0, 0, p.n, p.n};
  for (auto _ : state) {
    FillRegion region;
    if (!region.allocate(p.target())) state.SkipWithError("no bitmap");
    region.span_fill(0, 0, m);
    if (soft) {
      region.dilate(m.limit_rect);
      benchmark::DoNotOptimize(region.fill_soft(w, 32, 32, true));
    } else {
      benchmark::DoNotOptimize(region.fill_hard(w));
    }
  }
}

void BM_SpanFillAndHardPass(benchmark::State& state) {
  run_pass(state, false);
}
BENCHMARK(BM_SpanFillAndHardPass)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SpanFillAndSoftPass(benchmark::State& state) {
  run_pass(state, true);
}
BENCHMARK(BM_SpanFillAndSoftPass)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
