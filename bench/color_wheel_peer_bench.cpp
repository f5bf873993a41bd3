// The colour wheel peer's paint costs: the coloured triangle after a hue
// change (what a hue drag pays each step), the first paint with all four
// images, and a repaint over cached images.
#include <benchmark/benchmark.h>

#include "app/framework/Object.h"
#include "app/framework/mac/ColorWheelPeer.h"
#include "platform/toolbox/cg/context.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

struct Scene {
  explicit Scene(int32_t d) : parent(nullptr), context(d, d) {
    parent.Width().Set(d);
    parent.Height().Set(d);
    wheel = new mac::ColorWheel(&parent);
    wheel->FitToParent();
  }
  ~Scene() {
    parent.RemoveChild(wheel);
    delete wheel;
  }
  fw::Object parent;
  bw::platform::cg::Context context;
  mac::ColorWheel* wheel = nullptr;
};

void BM_HueChangeTriangle(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  scene.wheel->DrawWheel(&scene.context);
  int32_t hue = 0;
  for (auto _ : state) {
    // A new hue frees the coloured triangle; the paint renders it again.
    scene.wheel->imageHue = -1 - (hue++ & 1);
    scene.wheel->DrawWheel(&scene.context);
  }
}
BENCHMARK(BM_HueChangeTriangle)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    scene.wheel->FreeImages();
    scene.wheel->DrawWheel(&scene.context);
  }
}
BENCHMARK(BM_FirstPaint)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_CachedPaint(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  scene.wheel->DrawWheel(&scene.context);
  for (auto _ : state) scene.wheel->DrawWheel(&scene.context);
}
BENCHMARK(BM_CachedPaint)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
