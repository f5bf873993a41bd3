// Time of laying out a text placement of 1,000 characters (lines of about
// 60, the glyph outlines rebuilt from the font at every layout), and of the
// part of a keystroke at the end of a centred text that grows with its
// length: the line is one character wider and every glyph of it is moved
// back onto the centre. That realignment is linear in the line's length on
// every key, so typing a whole text that way is quadratic by design.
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

void BM_Layout1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(bwbench::pangram_codes(kCharacters, 60))) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(scene.placement->Layout());
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_Layout1000)->Unit(benchmark::kMillisecond);

void BM_RealignAfterKeyCentred1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(bwbench::pangram_codes(kCharacters))) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  CPlacedGlyph* last = p.Glyph(p.GlyphCount() - 1);
  const float width = last->GetAdvance();
  float sign = 1.0f;
  DTRect changed;
  for (auto _ : state) {
    // The line grows (or shrinks back) by one character's width.
    last->Translate(DTPoint{sign * width, 0.0f});
    sign = -sign;
    benchmark::DoNotOptimize(p.AlignLines(&changed));
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_RealignAfterKeyCentred1000)->Unit(benchmark::kMicrosecond);

}  // namespace
