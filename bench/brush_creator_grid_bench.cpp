// The Brush Creator's grids without their previews: a randomizer
// regeneration (one number and amount, then a random relative and its blend
// per cell), one step of the amount slider (every cell blended again) and a
// transposer column of n rows. A slider drag runs the step once per move,
// so it should stay far below a frame (16 ms) for the grids a tall page
// holds; the previews themselves are measured by stroke_preview_bench.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/brushcreator/BLRandomizer.h"
#include "app/brushcreator/BLTransposer.h"

namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;

brush_variant start_variant() {
  brush_variant v;
  v.radius = 6.0f;
  v.opacity = 0.5f;
  v.grain = 0.5f;
  v.profile = 3;
  v.min_advance = 5.0f;
  v.jitter = 1.0f;
  return v;
}

void BM_RandomizerRegenerate(benchmark::State& state) {
  const auto cells = size_t(state.range(0));
  const brush_variant base = start_variant();
  std::vector<brush_variant> randoms(cells), shown(cells);
  bc::brush_creator_random().SetSeed(2027);
  for (auto _ : state) {
    const bc::RandomizeSettings settings(&base, 0, 0.0f);
    for (size_t i = 0; i < cells; ++i) {
      bc::RandomizeVariant(settings, &randoms[i]);
      bc::TransposeVariant(bc::VariantPair{&base, &randoms[i]}, bc::kDefaultRandomAmount,
                           &shown[i]);
    }
    benchmark::DoNotOptimize(shown.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cells));
}
BENCHMARK(BM_RandomizerRegenerate)->Arg(6)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_RandomizerAmountStep(benchmark::State& state) {
  const auto cells = size_t(state.range(0));
  const brush_variant base = start_variant();
  std::vector<brush_variant> randoms(cells), shown(cells);
  bc::brush_creator_random().SetSeed(2027);
  const bc::RandomizeSettings settings(&base, 16, 0.5f);
  for (brush_variant& r : randoms) bc::RandomizeVariant(settings, &r);
  int32_t step = 0;
  for (auto _ : state) {
    const float amount = float(step++ % 10) / 9.0f;
    for (size_t i = 0; i < cells; ++i)
      bc::TransposeVariant(bc::VariantPair{&base, &randoms[i]}, amount, &shown[i]);
    benchmark::DoNotOptimize(shown.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cells));
}
BENCHMARK(BM_RandomizerAmountStep)->Arg(6)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_TransposerColumn(benchmark::State& state) {
  const auto rows = int32_t(state.range(0));
  const brush_variant a = start_variant();
  brush_variant b = a;
  b.opacity = 1.0f;
  b.profile = 5;
  b.color_variability_type = 0;
  b.h_jitter = 0.4f;
  b.jitter = 3.0f;
  brush_variant shown;
  for (auto _ : state) {
    const float step = rows < 2 ? 1.0f : float(1.0 / double(rows - 1));
    float t = 0.0f;
    for (int32_t r = 0; r < rows; ++r, t += step) {
      bc::TransposeVariant(bc::VariantPair{&a, &b}, t, &shown);
      benchmark::DoNotOptimize(shown);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_TransposerColumn)->Arg(2)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
