// The palettes' per-frame costs. The alpha tick runs every 41 ms for every
// fading palette: with 10 palettes fading at once it should take at most
// 20 us per window and allocate nothing after the fade started (the
// "allocs" counter, per window tick). The standard palette's frame is
// rendered once with its shadow (1296 x 324, at most 15 ms) and then only
// drawn from its cache (at most 1 ms); a 100-step live resize renders it 0
// times and its end once (the "renders" counters). The temporal palette's
// disc and two buttons on an 800-pixel frame: first render at most 15 ms.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/SharedNames.h"
#include "app/windows/WindowTypes.h"
#include "app/windows/mac/CustomWindowPeer.h"
#include "app/windows/mac/StandardPalettePeer.h"
#include "app/windows/mac/TemporalPalettePeer.h"
#include "bench/support/allocation_counter.h"
#include "platform/toolbox/display.h"

namespace palette_windows_bench {

namespace fw = Quarn::Brushwerk::Framework;
namespace bp = bw::platform;

void UseDisplay(int32_t width, int32_t height) {
  bp::DisplayInfo d;
  d.bounds = {0, 0, width, height};
  d.work_area = d.bounds;
  d.main = true;
  bp::SetHeadlessDisplays({d});
}

void RegisterTypes() {
  static fw::TypeCreator<fw::Mac::StandardPalette> standard("StandardPalette");
  static fw::TypeCreator<fw::Mac::TemporalPalette> temporal("TemporalPalette");
}

std::unique_ptr<fw::Mac::CustomWindow> MakeWindow(std::map<std::string, std::string> attributes) {
  RegisterTypes();
  auto window = std::make_unique<fw::Mac::CustomWindow>(nullptr);
  window->ReadLayoutAttributes(attributes);
  window->ResolveUnsetBounds();
  window->Create();
  window->ApplyInitialState();
  window->Notify(Quarn::Brushwerk::DataBinding::kEventApplicationLoaded);
  return window;
}

void BM_AlphaTick(benchmark::State& state) {
  UseDisplay(1440, 900);
  const int count = 10;
  std::vector<std::unique_ptr<fw::Mac::CustomWindow>> windows;
  std::vector<fw::CustomTypeWithAnimation::AlphaTimer*> timers;
  for (int i = 0; i < count; ++i) {
    windows.push_back(MakeWindow({{"type", "StandardPalette"},
                                  {"dock", i % 2 == 0 ? "top" : "left"},
                                  {"default-aspect-ratio", i % 2 == 0 ? "4" : "0.25"}}));
    fw::Mac::CustomType* type = windows.back()->GetType();
    // A fade long enough never to end while measured.
    type->GetAlphaAnimation().Start(0.0f, 1.0f, 1.0e6f);
    timers.push_back(&type->GetAlphaAnimation());
  }
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = bw::bench::AllocationCount();
    for (auto* timer : timers) timer->TickForTests();
    allocations += bw::bench::AllocationCount() - before;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  state.counters["allocs"] =
      benchmark::Counter(double(allocations) / double(int64_t(state.iterations()) * count));
}
BENCHMARK(BM_AlphaTick)->Unit(benchmark::kMicrosecond);

std::unique_ptr<fw::Mac::CustomWindow> TopPalette() {
  UseDisplay(1440, 900);
  return MakeWindow({{"type", "StandardPalette"},
                     {"dock", "top"},
                     {"default-aspect-ratio", "4"},
                     {"aspect", "fixed"}});
}

void BM_StandardFrameFirstRender(benchmark::State& state) {
  auto window = TopPalette();
  auto* palette = dynamic_cast<fw::Mac::StandardPalette*>(window->GetType());
  palette->BuildFrameGeometry();
  for (auto _ : state) {
    auto image = palette->RenderFrameImage({0, 0, 1296, 324});
    benchmark::DoNotOptimize(image.get());
  }
}
BENCHMARK(BM_StandardFrameFirstRender)->Unit(benchmark::kMillisecond);

void BM_StandardCachedDraw(benchmark::State& state) {
  auto window = TopPalette();
  auto* palette = dynamic_cast<fw::Mac::StandardPalette*>(window->GetType());
  bp::cg::Context context(1296, 324);
  palette->Draw(&context);
  const uint32_t renders = palette->RenderCount();
  for (auto _ : state) palette->Draw(&context);
  state.counters["renders"] = double(palette->RenderCount() - renders);
}
BENCHMARK(BM_StandardCachedDraw)->Unit(benchmark::kMillisecond);

void BM_StandardLiveResize(benchmark::State& state) {
  auto window = TopPalette();
  auto* palette = dynamic_cast<fw::Mac::StandardPalette*>(window->GetType());
  window->Show();
  double during = 0, after = 0;
  for (auto _ : state) {
    const bp::cg::CGRect grip = palette->GetGripA();
    const fw::Point at{int32_t(grip.origin.x + 5), int32_t(grip.origin.y + grip.size.height / 2)};
    const uint32_t start = palette->RenderCount();
    window->MouseDown(at);
    for (int32_t step = 0; step < 100; ++step)
      window->MouseDraggedBy({at.x + step % 40, at.y}, 1, 0);
    const uint32_t steps = palette->RenderCount();
    window->MouseUp({at.x, at.y});
    during += steps - start;
    after += palette->RenderCount() - steps;
  }
  state.counters["renders"] = during / double(state.iterations());
  state.counters["renders_at_end"] = after / double(state.iterations());
}
BENCHMARK(BM_StandardLiveResize)->Unit(benchmark::kMillisecond);

void BM_TemporalFirstRender(benchmark::State& state) {
  UseDisplay(1440, 1600);
  auto window = MakeWindow({{"type", "TemporalPalette"}, {"scale", "default:0.5"}});
  auto* palette = dynamic_cast<fw::Mac::TemporalPalette*>(window->GetType());
  const fw::ICustomType::Size maximum = palette->GetMaximumSize();
  bp::cg::Context context(maximum.x, maximum.y);
  for (auto _ : state) {
    palette->FrameChanged(true);
    palette->Draw(&context);
  }
  state.counters["frame"] = double(palette->GetSavedFrame().height);
}
BENCHMARK(BM_TemporalFirstRender)->Unit(benchmark::kMillisecond);

}  // namespace palette_windows_bench
