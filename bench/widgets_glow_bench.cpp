// The button's derived pictures: the first hover look of a 48 x 48 icon (a
// blue glow made on demand, bound 0.3 ms) and the warm-up of a 40-button
// toolbox, each button making its hover and pressed glows (bound 15 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/framework/NativePicture.h"
#include "app/framework/widgets/Button.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace cg = bw::platform::cg;

class BenchButton : public fw::Button {
 public:
  BenchButton() : Button(nullptr) {}
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
};

std::unique_ptr<ut::NativePicture> toolbox_icon() {
  cg::ArgbImage image = cg::MakeArgbImage(48, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x)
      if (std::abs(x - 24) + std::abs(y - 24) < 20)
        image.pixels[size_t(y * 48 + x)] = 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 5);
  return std::unique_ptr<ut::NativePicture>(ut::NativePicture::FromImage(image));
}

void BM_ColdHoverGlow48(benchmark::State& state) {
  const auto icon = toolbox_icon();
  BenchButton button;
  for (auto _ : state) {
    // A new picture drops the cached looks, so each round makes the glow.
    button.SetNativePicture(icon.get());
    benchmark::DoNotOptimize(button.GetBackgroundPicture(fw::Button::kStateHover));
  }
}
BENCHMARK(BM_ColdHoverGlow48)->Unit(benchmark::kMicrosecond);

void BM_ToolboxWarmUp40(benchmark::State& state) {
  const auto icon = toolbox_icon();
  std::vector<std::unique_ptr<BenchButton>> buttons;
  for (int i = 0; i < 40; ++i) buttons.push_back(std::make_unique<BenchButton>());
  for (auto _ : state) {
    for (auto& button : buttons) {
      button->SetNativePicture(icon.get());
      benchmark::DoNotOptimize(button->GetBackgroundPicture(fw::Button::kStateHover));
      benchmark::DoNotOptimize(button->GetBackgroundPicture(fw::Button::kStatePressed));
    }
  }
}
BENCHMARK(BM_ToolboxWarmUp40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
