// Shaping one random stroke of an auto-painting run from a full template
// (1200 points): the pressure, length and rotation drawn and the points
// turned and scaled into the working list. A 50000-stroke run should spend
// its time painting, not shaping (well under 15 us a stroke).
#include <benchmark/benchmark.h>

#include "app/autopaint/AutoPainting.h"
#include "app/tools/StrokeLibrary.h"
#include "rip/Random.h"

namespace {

void BM_PrepareRandomStroke(benchmark::State& state) {
  namespace Tools = Quarn::Brushwerk::Tools;
  if (!Tools::alloc_point_list()) {
    state.SkipWithError("no point list");
    return;
  }
  Tools::CapturedPointList& list = Tools::captured_point_list();
  list.count = int16_t(bw::autopaint::kTemplateCapacity);
  bw::autopaint::AutoPaintingDefaultBehavior behavior;
  behavior.strokeTemplate.resize(size_t(bw::autopaint::kTemplateCapacity));
  for (size_t i = 0; i < behavior.strokeTemplate.size(); ++i) {
    behavior.strokeTemplate[i].x = int32_t(i) * 4096 - 2400 * 4096;
    behavior.strokeTemplate[i].y = int32_t(i % 37) * 65536;
    behavior.strokeTemplate[i].pressure = 40000 + int32_t(i);
  }
  random_state_a.state = 12345;
  random_state_a.seeded = 1;
  for (auto _ : state) {
    behavior.PrepareRandomStroke();
    benchmark::DoNotOptimize(list.points[0]);
  }
}
BENCHMARK(BM_PrepareRandomStroke);

}  // namespace
