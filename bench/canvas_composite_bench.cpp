// Canvas compositing for display: a 1920 x 1080 view of a 4000 x 3000 canvas
// with three pixel layers, at 100 %, 50 % (prefilter on) and 200 %, by
// thread count; and the impasto-free depth band. Reports composited view
// pixels per second over all layer passes (canvas + 3 layers) and the bytes
// of those passes a second, beside memcpy of the same bytes (BM_PassBytes
// Memcpy: one band-sized copy per pass, its source staying in the cache) as
// the limit, and memcpy of the same bytes from four sources that do not stay
// in the cache (BM_PassBytesMemcpyFourSources); BM_ReadFourSources is the
// bound that reading the sources alone sets at 100 % and at 50 %. Both
// redraws report view pixels a second (view_px_per_s): the depth band's rate
// against the plain redraw's is the cost of impasto's depth in the same run;
// the whole view redraw with impasto shown (BM_ViewRedrawImpasto) is set
// beside it. The zoomed-out prefilter alone, on one tile in the cache, is
// BM_PrefilterTile. Zoomed out, the redraw keeps each tile's reduction
// (`kept` 1, the default, as the application runs: a redraw of unchanged
// tiles draws from the kept copies); `kept` 0 reduces every tile afresh on
// every frame, and `kept` 2 marks every tile written before each frame, the
// cost of the first redraw after every tile changed.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ReducedTiles.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/render/ViewRows.h"
#include "app/document/view/EditArea.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "platform/os/seams.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

constexpr int kW = 4000, kH = 3000;
const int32_t kIdentity[4] = {0x10000, 0, 0, 0x10000};

struct Scene {
  canvas* doc = nullptr;
  std::vector<TilePicture*> planes;  // the four colour planes
  Scene() {
    reset_tile_store_for_tests();
    GetTileManager()->max_tiles = 2000;
    init_thread_scratch_tiles(&picture_thread_scratch());
    alloc_thread_scratch_tiles(&picture_thread_scratch());
    doc = new canvas();
    doc->width = kW;
    doc->height = kH;
    doc->bounds = QDRect{0, 0, kH, kW};
    doc->colour_plane.Create(nullptr, kW, kH, 0x00FFFFFF, kPixelARGB, 0, 0.0, 1.0);
    fill_plane(doc->colour_plane.GetPicture(), kW, kH, 0);
    planes.push_back(doc->colour_plane.GetPicture());
    for (int i = 0; i < 3; ++i) {
      auto* l = new layer();
      l->width = kW;
      l->height = kH;
      l->bounds = QDRect{0, 0, kH, kW};
      l->colour_plane.Create(nullptr, kW, kH, 0, kPixelARGB, 0, 0.0, 1.0);
      fill_plane(l->colour_plane.GetPicture(), kW, kH, uint32_t(i + 1));
      append_child(doc, l);
      planes.push_back(l->colour_plane.GetPicture());
    }
    doc->view_origin = LongPoint{960 << 16, 540 << 16};
    doc->picture_centre = LongPoint{(kW / 2) << 16, (kH / 2) << 16};
    std::copy(kIdentity, kIdentity + 4, doc->view_matrix);
  }
  // Every tile of every plane as written since the last frame (its kept
  // reduction no longer stands), without changing a pixel.
  void mark_every_tile_written() {
    for (TilePicture* p : planes)
      for (int16_t r = 0; r < GetTilesDown(p); ++r)
        for (int16_t c = 0; c < GetTilesAcross(p); ++c) MarkCellModified(p, c, r);
  }
  static void fill_plane(TilePicture* p, int w, int h, uint32_t seed) {
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t v = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ (seed * 977u);
        row[size_t(x)] = (v & 0x00FFFFFF) | (seed ? ((v >> 3) & 0x7F000000u) : 0u);
      }
      PutPictureRow(p, int16_t(y), 0, int16_t(w), row.data());
    }
  }
};

Scene& scene() {
  static Scene* s = new Scene();
  return *s;
}

void BM_ViewRedraw(benchmark::State& state) {
  Scene& s = scene();
  const int32_t scale = int32_t(state.range(0));
  const int threads = int(state.range(1));
  view_row_settings().high_quality_display = state.range(2) != 0;
  const int64_t kept = state.range(3);
  view_row_settings().keep_reduced_tiles = kept != 0;
  s.doc->view_scale = scale;
  set_canvas_view_transform(s.doc);
  free_view_scratch();
  omp_set_num_threads(threads);
  const QDRect view{0, 0, 1080, 1920};
  // The band of draw_picture_view: 8 MiB of pixels.
  const int band_rows = std::min(1080, 0x200000 / 1920);
  std::vector<uint32_t> band(size_t(band_rows) * 1920);
  for (auto _ : state) {
    if (kept == 2) s.mark_every_tile_written();
    for (int top = 0; top < view.bottom; top += band_rows) {
      const QDRect b{int16_t(top), 0, int16_t(std::min(top + band_rows, 1080)), 1920};
      RenderCanvasUpdate(s.doc, band.data(), b, s.doc->view_transform, false, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(band.data());
  }
  state.counters["px_passes_per_s"] = benchmark::Counter(
      double(state.iterations()) * 1920.0 * 1080.0 * 4.0, benchmark::Counter::kIsRate);
  // View pixels redrawn a second, the plain rate BM_DepthBand compares with.
  state.counters["view_px_per_s"] =
      benchmark::Counter(double(state.iterations()) * 1920.0 * 1080.0, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * 1920 * 1080 * 4 * 4);
  view_row_settings().keep_reduced_tiles = true;
}
BENCHMARK(BM_ViewRedraw)
    ->ArgsProduct({{0x10000, 0x8000, 0x20000}, {1, 2, 4, 8}, {1}, {1}})
    ->ArgsProduct({{0x8000}, {1, 8}, {1}, {0, 2}})
    ->Args({0x8000, 1, 0, 1})
    ->Args({0x8000, 4, 0, 1})
    ->Args({0xC000, 1, 1, 1})  // 75 %: the 5:4 prefilter
    ->Args({0xC000, 1, 1, 0})
    ->ArgNames({"scale", "threads", "prefilter", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The limit: the bytes of the four passes moved by memcpy, one 1920 x 1080
// band copy per pass, on one thread.
void BM_PassBytesMemcpy(benchmark::State& state) {
  const size_t n = size_t(1920) * 1080;
  std::vector<uint32_t> from(n, 0x01020304u), to(n, 0);
  for (auto _ : state) {
    for (int pass = 0; pass < 4; ++pass) {
      std::memcpy(to.data(), from.data(), n * 4);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4 * 4);
}
BENCHMARK(BM_PassBytesMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes with each pass copied from its own source, as the redraw
// reads four planes: 33 MB of sources that do not stay in the cache between
// frames, against BM_PassBytesMemcpy's one 8 MB source that does.
void BM_PassBytesMemcpyFourSources(benchmark::State& state) {
  const size_t n = size_t(1920) * 1080;
  std::vector<std::vector<uint32_t>> from(4, std::vector<uint32_t>(n, 0x01020304u));
  std::vector<uint32_t> to(n, 0);
  for (auto _ : state) {
    for (int pass = 0; pass < 4; ++pass) {
      std::memcpy(to.data(), from[size_t(pass)].data(), n * 4);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4 * 4);
}
BENCHMARK(BM_PassBytesMemcpyFourSources)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only reading what a frame's four planes give it, by one thread: the view's
// 1920 x 1080 pixels of each plane (area 1, as at 100 %), or four times as
// many (area 4, as at 50 %, where every view pixel is the mean of a 2 x 2
// block). A redraw that reads its sources every frame is no faster than
// this, so the time of area 1 over that of area 4 bounds the 50 % rate
// against the 100 % rate.
void BM_ReadFourSources(benchmark::State& state) {
  const size_t n = size_t(1920) * 1080 * size_t(state.range(0)) / 2;  // 64-bit words
  std::vector<std::vector<uint64_t>> from(4, std::vector<uint64_t>(n, 0x0102030405060708u));
  uint64_t seen = 0;
  for (auto _ : state) {
    for (const auto& plane : from) {
      const uint64_t* p = plane.data();
      uint64_t a = 0, b = 0, c = 0, d = 0;
      for (size_t i = 0; i + 4 <= n; i += 4) {
        a |= p[i];
        b |= p[i + 1];
        c |= p[i + 2];
        d |= p[i + 3];
      }
      seen += a | b | c | d;
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 8 * 4);
}
BENCHMARK(BM_ReadFourSources)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("area")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DepthBand(benchmark::State& state) {
  Scene& s = scene();
  s.doc->view_scale = 0x10000;
  set_canvas_view_transform(s.doc);
  if (!s.doc->depth_plane.IsValid()) {
    s.doc->depth_plane.Create(nullptr, kW, kH, 0x00080000, kPixelInt32, 0, 0.0, 1.0);
  }
  free_view_scratch();
  omp_set_num_threads(int(state.range(0)));
  std::vector<uint32_t> band(size_t(1080) * 1920);
  for (auto _ : state) {
    RenderCanvasDepthUpdate(s.doc, band.data(), QDRect{0, 0, 1080, 1920}, s.doc->view_transform,
                            false, nullptr, nullptr);
    benchmark::DoNotOptimize(band.data());
  }
  // View pixels shaded a second, and the bytes of the band written; the
  // first as BM_ViewRedraw's view_px_per_s, to set the depth band's rate
  // beside the plain redraw's of the same run.
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
  state.SetBytesProcessed(int64_t(state.iterations()) * 1920 * 1080 * 4);
  state.counters["view_px_per_s"] =
      benchmark::Counter(double(state.iterations()) * 1920.0 * 1080.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DepthBand)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole redraw of the view as the edit area does it (composite band by
// band, then the window copy), with and without impasto shown: the canvas's
// depth plane given a relief of ridges and the canvas a lighting map from
// the installed wet-media services, so impasto adds the depth band and the
// shading of every view pixel. view_px_per_s against BM_ViewRedraw's at
// 100 % and one thread is the cost of showing impasto.
bw::platform::Surface& redraw_surface() {
  static auto* surface = new bw::platform::Surface(1920, 1080);
  return *surface;
}
EditArea& redraw_area() {
  static EditArea area;
  return area;
}

void prepare_impasto_scene(Scene& s) {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  install_wetmedia_services();
  EditArea& area = redraw_area();
  area.document = s.doc;
  area.visible = area.drawing = QDRect{0, 0, 1080, 1920};
  area.surface = &redraw_surface();
  s.doc->edit_area = &area;
  s.doc->view_bounds = QDRect{0, 0, 1080, 1920};
  ensure_impasto_map(s.doc);
  // Ridges 64 pixels across and 48 down, rising by 1/32 and 1/40 pixel a
  // pixel, so every pixel but the ridge lines slopes.
  std::vector<uint32_t> row(static_cast<size_t>(kW));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      row[size_t(x)] = uint32_t(0x00080000 + (x % 64) * 0x800 + (y % 48) * 0x600);
    PutPictureRow(s.doc->depth_plane.GetPicture(), int16_t(y), 0, int16_t(kW), row.data());
  }
}

void BM_ViewRedrawImpasto(benchmark::State& state) {
  Scene& s = scene();
  prepare_impasto_scene(s);
  view_row_settings().high_quality_display = true;
  s.doc->view_scale = 0x10000;
  set_canvas_view_transform(s.doc);
  s.doc->impasto_shown = state.range(0) != 0 ? 1 : 0;
  free_view_scratch();
  omp_set_num_threads(int(state.range(1)));
  bool failed = false;
  for (auto _ : state) failed |= draw_picture_view(&redraw_area(), nullptr, nullptr);
  if (failed) state.SkipWithError("the view was not drawn");
  state.counters["view_px_per_s"] =
      benchmark::Counter(double(state.iterations()) * 1920.0 * 1080.0, benchmark::Counter::kIsRate);
  s.doc->impasto_shown = 0;
}
BENCHMARK(BM_ViewRedrawImpasto)
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->ArgNames({"impasto", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first redraw of a new window: the same whole view without impasto into
// a surface that holds no pixels yet, so the redraw also fills the surface
// and faults its pages in (the surface is emptied between iterations,
// untimed).
void BM_ViewRedrawNewWindow(benchmark::State& state) {
  Scene& s = scene();
  prepare_impasto_scene(s);
  view_row_settings().high_quality_display = true;
  s.doc->view_scale = 0x10000;
  set_canvas_view_transform(s.doc);
  s.doc->impasto_shown = 0;
  free_view_scratch();
  omp_set_num_threads(int(state.range(0)));
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    redraw_surface().Fill(0x00FFFFFF);
    state.ResumeTiming();
    failed |= draw_picture_view(&redraw_area(), nullptr, nullptr);
  }
  if (failed) state.SkipWithError("the view was not drawn");
}
BENCHMARK(BM_ViewRedrawNewWindow)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The prefilter alone on one tile that stays in the cache: the reduction of
// a 240 x 240 tile (num:den), with transparency weights or without (the
// canvas), with or without a layer mask. Reports reduced outputs a second:
// the arithmetic's rate, apart from the memory a redraw waits on.
void BM_PrefilterTile(benchmark::State& state) {
  const ViewReduction red{int16_t(state.range(0)), int16_t(state.range(1))};
  const bool ignore = state.range(2) != 0;
  const bool masked = state.range(3) != 0;
  std::vector<uint32_t> tile(static_cast<size_t>(kTileWords));
  std::vector<uint8_t> mask(static_cast<size_t>(kTileWords));
  uint32_t v = 1;
  for (size_t i = 0; i < tile.size(); ++i) {
    v = v * 1103515245u + 12345u;
    tile[i] = (v & 0x00FFFFFF) | ((v >> 3) & 0x7F000000u);
    mask[i] = uint8_t(v >> 11);
  }
  const int32_t across = 240 * red.den / red.num;
  std::vector<uint32_t> out(size_t(across) * size_t(across));
  std::vector<uint8_t> mask_out(out.size());
  for (auto _ : state) {
    prefilter_source(tile.data(), 240, 240, red, 0, 0, across, across, ignore, out.data(),
                     masked ? mask.data() : nullptr, 240, masked ? mask_out.data() : nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["outputs_per_s"] = benchmark::Counter(
      double(state.iterations()) * double(out.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrefilterTile)
    ->ArgsProduct({{2}, {1}, {0, 1}, {0, 1}})
    ->Args({5, 4, 0, 0})
    ->Args({5, 4, 1, 0})
    ->Args({5, 4, 0, 1})
    ->Args({3, 2, 0, 0})
    ->ArgNames({"num", "den", "ignore", "mask"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
