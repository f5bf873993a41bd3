// The magic wand per canvas size (height, width): rebuilding the match
// table at tolerance 255 and feather 128 (bound 10 ms: the growth runs in
// windows, not cells x reach), a scattered fill of the whole canvas (bound
// 150 ms at 2000 x 2000), a contiguous fill of a region covering the canvas
// (200 ms) and the antialias edge pass over a mask of many edges (60 ms).
// Undo is off so that only the selection work is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/tools/MagicWandClick.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/bench_canvas.h"

namespace {

namespace tools = Quarn::Brushwerk::Tools;

// Stripes of 16 greys on a grey ground (`stripes`), or one colour.
canvas* make_document(int32_t h, int32_t w, bool stripes) {
  return bwbench::make_filled_canvas(h, w, 4000, 0x00808080, [stripes](int32_t x, int32_t y) {
    return 0xFF000000u | (stripes && ((x / 16 + y / 16) & 1) != 0 ? 0x202020u : 0x808080u);
  });
}

void done(canvas* doc) {
  set_current_picture(nullptr);
  release_picture(doc);
  reset_magic_wand_for_tests();
}

bool click(canvas* doc) {
  DocEventContext event;
  event.document = doc;
  event.where = {0, 0};
  event.flags = kToolEventPlayback;
  return tools::magic_wand_select(event, kWandStyleNew, true);
}

void BM_MatchTableRebuild(benchmark::State& st) {
  reset_magic_wand_for_tests();
  for (uint32_t c : {0x102030u, 0x808080u, 0xF0E0D0u, 0x00FF00u}) enter_wand_sample(c);
  set_wand_feather(128 << 16);
  for (auto _ : st) {
    set_wand_tolerance(255 << 16);
    rebuild_wand_match_table();
    benchmark::DoNotOptimize(wand_match_at(0));
  }
  reset_magic_wand_for_tests();
}
BENCHMARK(BM_MatchTableRebuild)->Unit(benchmark::kMillisecond);

void BM_ScatteredFillWholeCanvas(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)), true);
  set_wand_contiguous(false);
  for (auto _ : st) benchmark::DoNotOptimize(click(doc));
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}
BENCHMARK(BM_ScatteredFillWholeCanvas)
    ->ArgNames({"h", "w"})
    ->Args({300, 400})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMillisecond);

void BM_ContiguousFillFullRegion(benchmark::State& st) {
  canvas* doc = make_document(int32_t(st.range(0)), int32_t(st.range(1)), false);
  set_wand_contiguous(true);
  for (auto _ : st) benchmark::DoNotOptimize(click(doc));
  st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(1));
  done(doc);
}
BENCHMARK(BM_ContiguousFillFullRegion)
    ->ArgNames({"h", "w"})
    ->Args({300, 400})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMillisecond);

void BM_EdgeSoftening(benchmark::State& st) {
  const int32_t h = int32_t(st.range(0)), w = int32_t(st.range(1));
  canvas* doc = make_document(h, w, true);
  enter_wand_sample(0x808080);
  // The selected squares' mask, put back before each pass.
  std::vector<uint32_t> row(static_cast<size_t>(w));
  auto select_squares = [&] {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x)
        row[size_t(x)] = ((x / 16 + y / 16) & 1) != 0 ? 0xFF000000u : 0u;
      PutPictureRowTopByte(doc->colour_plane.GetPicture(), int16_t(y), 0, int16_t(w), row.data());
    }
  };
  for (auto _ : st) {
    st.PauseTiming();
    select_squares();
    st.ResumeTiming();
    benchmark::DoNotOptimize(soften_wand_edge(doc, QDRect{0, 0, int16_t(h), int16_t(w)}));
  }
  st.SetItemsProcessed(st.iterations() * h * w);
  done(doc);
}
BENCHMARK(BM_EdgeSoftening)
    ->ArgNames({"h", "w"})
    ->Args({300, 400})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
