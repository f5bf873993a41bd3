// The mixer peer's copy of the pad into its premultiplied view: a whole
// 400 x 400 view (a new size) and a 64 x 64 dab's changed rectangle.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/framework/mac/ColorMixerControlPeer.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

std::vector<uint32_t>& pad_pixels() {
  static std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> p(size_t(1600) * 1600);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint32_t(i * 2654435761u);
    return p;
  }();
  return pixels;
}

struct Scene {
  Scene() {
    fw::MixerPadOperations operations;
    operations.pixels = [](int32_t* w, int32_t* h) -> const uint32_t* {
      if (w != nullptr) *w = 1600;
      if (h != nullptr) *h = 1600;
      return pad_pixels().data();
    };
    fw::SetMixerPadOperations(&operations);
    mixer.Width().Set(400);
    mixer.Height().Set(400);
    mixer.Draw(nullptr);
  }
  ~Scene() { fw::SetMixerPadOperations(nullptr); }
  mac::ColorMixerControl mixer{nullptr};
};

void BM_UpdateRect(benchmark::State& state) {
  Scene scene;
  const auto side = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    scene.mixer.UpdateRect(0, 0, side, side);
    benchmark::DoNotOptimize(scene.mixer.ImageBytes());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_UpdateRect)->Arg(400)->Arg(64);

}  // namespace
