// The transform's distort renderer on a 2048 x 2048 source: the final
// bilinear rendering of a 30 degree rotation and of a perspective quad at 1
// and 2 threads (targets: at most 1.2 s on one thread, at least 1.7 times
// faster on two; the output is the same at any count, which the tests
// check), and the previews at zoom 50 % (step 2) and 25 % (step 4), each with
// the clearing of the canvas-plus-100 preview plane (at most 100 and 50 ms);
// and the render state's Begin with the first lift on a 2048 x 2048 canvas
// with a feathered selection and a depth plane (at most 150 ms).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/tools/TransformDistort.h"
#include "app/tools/TransformRenderState.h"
#include "app/wetmedia/ImpastoMap.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"
#include "rip/Tiles.h"

namespace {

constexpr int kSide = 2048;
constexpr int kOut = 3072;

struct Fixture {
  Fixture() {
    GetTileManager()->max_tiles = std::max<uint32_t>(GetTileManager()->max_tiles, 600);
    colour = CreateTilePicture(kSide, kSide, int32_t(0xFF000000u), kPixelARGB, 0, 0);
    std::vector<uint32_t> row(static_cast<size_t>(kSide));
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x)
        row[size_t(x)] = (uint32_t(x * 13 + y) & 0xFF) << 16 | (uint32_t(x ^ y) & 0xFF) << 8;
      WritePictureRow(colour, y, 0, kSide, row.data());
    }
    allocate_distort_row_buffers(kSide, false, &rows);
    source.colour = colour;
    source.width = source.height = kSide;
    source.row_buffers = &rows;
    out = CreateTilePicture(kOut, kOut, int32_t(0xFF000000u), kPixelARGB, 0, 0);
  }
  TilePicture* colour = nullptr;
  TilePicture* out = nullptr;
  std::vector<DistortRowBuffers> rows;
  DistortSource source;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

TransformQuad quad_of(int kind) {
  TransformQuad q;
  q.InitFromRect(0, 0, kSide, kSide);
  if (kind == 0) {
    RotateQuad(&q, 30 * M_PI / 180);
    for (QuadPoint& c : q.corners) c.x += 500, c.y += 300;
  } else {
    q.corners[1] = {2600, 200, 0};
    q.corners[2] = {2400, 2900, 0};
  }
  return q;
}

DistortTarget target_of(Fixture& f, bool final_rendering) {
  DistortTarget t;
  t.colour = f.out;
  t.plane_width = t.plane_height = kOut;
  t.final_rendering = final_rendering;
  return t;
}

void BM_FinalDistort(benchmark::State& state) {
  Fixture& f = fixture();
  const int saved = omp_get_max_threads();
  omp_set_num_threads(int(state.range(1)));
  const TransformQuad q = quad_of(int(state.range(0)));
  const DistortTarget t = target_of(f, true);
  for (auto _ : state) benchmark::DoNotOptimize(ApplyDistort(f.source, q, t, 1));
  omp_set_num_threads(saved);
}
BENCHMARK(BM_FinalDistort)
    ->ArgNames({"perspective", "threads"})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

void BM_PreviewDistort(benchmark::State& state) {
  Fixture& f = fixture();
  const TransformQuad q = quad_of(0);
  const DistortTarget t = target_of(f, false);
  for (auto _ : state) {
    fill_plane_tiles(f.out, 0xFF000000u);
    benchmark::DoNotOptimize(ApplyDistort(f.source, q, t, int32_t(state.range(0))));
  }
}
BENCHMARK(BM_PreviewDistort)
    ->ArgName("step")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

void BM_BeginAndLift(benchmark::State& state) {
  GetTileManager()->max_tiles = std::max<uint32_t>(GetTileManager()->max_tiles, 1200);
  canvas* doc = NewPicture(kSide, kSide, "transform bench", 0x00FFFFFFu, false);
  set_current_picture(doc);
  ensure_depth_plane(doc);
  std::vector<uint32_t> row(static_cast<size_t>(kSide));
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x)
      row[size_t(x)] = uint32_t((x + y) & 0xFF) << 24 | uint32_t(x * 2654435761u & 0xFFFFFF);
    WritePictureRow(doc->colour_plane.GetPicture(), y, 0, kSide, row.data());
  }
  doc->selection_active = 1;
  doc->rect_selection = 1;
  TransformQuad q;
  q.InitFromRect(0, 0, kSide, kSide);
  for (auto _ : state) {
    TransformRenderState s;
    s.Init(&q);
    benchmark::DoNotOptimize(s.Begin(doc, 0, 0, kSide, kSide, 0x10000).ok());
    s.LiftOriginal();
    state.PauseTiming();
    s.RestoreOriginal();
    s.Free();
    state.ResumeTiming();
  }
  set_current_picture(nullptr);
  release_picture(doc);
}
BENCHMARK(BM_BeginAndLift)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
