// Deformable media speed. Targets: one spine solve (6 variables, 3
// inequalities, at most 20 iterations) within 100 us; one media update of a
// brush with 5 control spines and 10,000 bristle spines within 3 ms on 8
// threads and 8 ms on one (the bristle follow is about 600k multiply-adds
// and bound by memory).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "BrushEngine/DeformableMedia/CDeformableMedia.h"
#include "BrushEngine/DeformableMedia/CSpine.h"

namespace {

// A bristle spine held low over the canvas, hanging into it, so every solve
// has active constraints.
void BM_SpineSolveStep(benchmark::State& state) {
  spine_setup s;
  s.joints = 3;
  s.kind = 5;
  s.half_width = 20 * std::numbers::sqrt2;
  s.offset_x = 4;
  s.offset_y = 3;
  s.length = 60;
  s.initial_angle = std::numbers::pi / 2;
  s.stiffness_falloff = 0.5;
  s.friction = 0.5;
  s.radius = 20;
  s.boost = 1;
  const Mat4 tilted = orientation_transform(0, 0.1, 0.3, 0);
  const double root[4] = {10, 5, 12, 1};
  for (auto _ : state) {
    state.PauseTiming();
    CSpine spine;
    spine.Init(s);
    spine.Update(root, tilted, false, 1);
    state.ResumeTiming();
    spine.Update(root, tilted, true, 1);  // counter 0: this update solves
    benchmark::DoNotOptimize(spine.joint(2).position[2]);
  }
}
BENCHMARK(BM_SpineSolveStep)->Unit(benchmark::kMicrosecond);

struct FootprintOffset {
  float x, y;
};

// About 10,000 bristles in a disc of radius 60.
std::vector<FootprintOffset> Bristles() {
  std::vector<FootprintOffset> out;
  const float r = 60;
  for (float x = -r; x < r; x += 1.06f) {
    for (float y = -r; y < r; y += 1.06f) {
      if (x * x + y * y < r * r) out.push_back({x, y});
    }
  }
  return out;
}

// One media update per iteration along a stroke; range(0) threads.
void BM_MediaUpdate(benchmark::State& state) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(int(state.range(0)));
  const std::vector<FootprintOffset> offsets = Bristles();
  deformable_media_setup setup;
  setup.radius = 60;
  setup.fanness = 0.135;
  setup.roundness = 1;
  setup.profile = 1;
  setup.length = 3;
  setup.rigidity = 0.5;
  setup.friction = 0.5;
  setup.kind = 5;
  setup.boost = 0.5;
  CDeformableMedia media;
  media.Build(bristle_offsets{&offsets[0].x, &offsets[0].y, sizeof(FootprintOffset),
                              int32_t(offsets.size())},
              setup);
  media.Reset();
  deformable_media_input in;
  in.tilt = 0.3;
  in.bearing = 0.2;
  in.damping = 0.8;
  in.boost = 0.5;
  in.first = true;
  int point = 0;
  for (auto _ : state) {
    in.root[0] = 2.0 * point;
    in.root[1] = -1.0 * point;
    in.root[2] = 90 + 10 * std::sin(point * 0.1);
    media.Update(in);
    in.first = false;
    ++point;
    benchmark::DoNotOptimize(media.GetBristleTip(0)[0]);
  }
  state.counters["bristles"] = double(offsets.size());
  omp_set_num_threads(saved);
}
BENCHMARK(BM_MediaUpdate)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
