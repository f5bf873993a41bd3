// Time of one keystroke at the end of a centred text of 1,000 characters
// on one line (the glyph is made and outlined, and the whole line moved
// back onto the centre), of a backspace there, and of typing a text of
// 1,000 characters key by key into an empty placement: each key realigns
// its line, so typing a whole line is quadratic in its length.
//
// The font is DejaVu Sans from its installed path; without it the cases are
// skipped.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/text/TextPlacement.h"
#include "text_placement_scene.h"

namespace {

constexpr uint32_t kCharacters = 1000;

using Scene = bwbench::TextPlacementScene;

void BM_KeystrokeAtTheEndCentred1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(bwbench::pangram_codes(kCharacters))) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  for (auto _ : state) {
    DTRect r;
    empty_float_rect(&r);
    benchmark::DoNotOptimize(p.InsertChar('x', &r, true));
    state.PauseTiming();
    p.DeleteBackward(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeystrokeAtTheEndCentred1000)->Unit(benchmark::kMicrosecond);

void BM_BackspaceAtTheEndCentred1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(bwbench::pangram_codes(kCharacters))) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.DeleteBackward(true));
    state.PauseTiming();
    p.InsertChar('x', nullptr, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackspaceAtTheEndCentred1000)->Unit(benchmark::kMicrosecond);

void BM_TypeAWholeLine1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make({})) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCharacters; ++i)
      p.InsertChar(uint16_t(bwbench::kPangram[i % 45]), nullptr, true);
    state.PauseTiming();
    p.SelectAll();
    p.DeleteSelection();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_TypeAWholeLine1000)->Unit(benchmark::kMillisecond);

}  // namespace
