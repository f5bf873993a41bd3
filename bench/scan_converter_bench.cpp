// The exact-area scan converter: a 2,000-pixel-radius ellipse of 300 sides,
// a 10,000-edge polygon with a wobbling outline, and a line of 60 glyph-like
// shapes at 48 pixels (each a ring of two 40-sided contours) converted one
// after another into coverage rows. Targets: the ellipse within 5 ms, the
// polygon within 10 ms, the line within 1.5 ms; the converter allocates
// nothing after the first run (its arrays stay allocated).
#include "rip/ScanConverter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Edge {
  int32_t x0, y0, x1, y1;
};

void AddLoop(std::vector<Edge>* edges, const std::vector<double>& xs,
             const std::vector<double>& ys) {
  for (size_t i = 0; i < xs.size(); ++i) {
    const size_t j = (i + 1) % xs.size();
    edges->push_back({int32_t(xs[i] * 65536), int32_t(ys[i] * 65536), int32_t(xs[j] * 65536),
                      int32_t(ys[j] * 65536)});
  }
}

std::vector<Edge> Loop(double cx, double cy, double rx, double ry, int n, double wobble,
                       bool reverse) {
  std::vector<double> xs, ys;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * (reverse ? n - i : i) / n;
    const double r = 1.0 + wobble * std::sin(37.0 * a);
    xs.push_back(cx + rx * r * std::cos(a));
    ys.push_back(cy + ry * r * std::sin(a));
  }
  std::vector<Edge> edges;
  AddLoop(&edges, xs, ys);
  return edges;
}

int64_t g_sink = 0;

void Sum(void*, int32_t, int32_t, int32_t count, const int32_t* coverage) {
  g_sink += coverage[0] + coverage[count - 1];
}

void Convert(CScanConverter* sc, const std::vector<Edge>& edges, int32_t w, int32_t h) {
  sc->begin(kScanFillNonZero, w, h);
  for (const Edge& e : edges) sc->add_edge(e.x0, e.y0, e.x1, e.y1);
  sc->render(nullptr, &Sum);
}

void BM_Ellipse(benchmark::State& state) {
  const std::vector<Edge> edges = Loop(2001, 2001, 2000, 2000, 300, 0.0, false);
  CScanConverter sc;
  for (auto _ : state) Convert(&sc, edges, 4002, 4002);
  benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_Ellipse)->Unit(benchmark::kMillisecond);

void BM_Polygon10000(benchmark::State& state) {
  const std::vector<Edge> edges = Loop(500, 500, 480, 480, 10000, 0.03, false);
  CScanConverter sc;
  for (auto _ : state) Convert(&sc, edges, 1000, 1000);
  benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_Polygon10000)->Unit(benchmark::kMillisecond);

void BM_GlyphLine(benchmark::State& state) {
  std::vector<std::vector<Edge>> glyphs;
  for (int g = 0; g < 60; ++g) {
    std::vector<Edge> e = Loop(24, 24, 16 + g % 5, 22, 40, 0.05, false);
    const std::vector<Edge> hole = Loop(24, 24, 8, 12, 40, 0.05, true);
    e.insert(e.end(), hole.begin(), hole.end());
    glyphs.push_back(e);
  }
  CScanConverter sc;
  for (auto _ : state)
    for (const std::vector<Edge>& e : glyphs) Convert(&sc, e, 48, 48);
  benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_GlyphLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
