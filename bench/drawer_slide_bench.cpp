// One tick of the drawer's slide: the snapshot of a drawer 366 wide and 900
// high cleared and drawn again at its shift (target: at most 2 ms, so 60
// ticks a second leave most of each frame free).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "app/framework/Object.h"
#include "app/framework/framework_wiring.h"
#include "app/windows/mac/DrawerPeer.h"
#include "app/windows/windows_wiring.h"
#include "platform/toolbox/window.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

void BM_DrawerSlideTick(benchmark::State& state) {
  install_framework_services();
  install_windows_services();
  {
    fw::Object palette(nullptr);
    // Owned by the palette. A slide long enough never to finish here.
    auto* drawer = new fw::Mac::Drawer(&palette);
    std::map<std::string, std::string> attributes{
        {"width", "366"}, {"height", "900"}, {"animation-time", "2000000000"}};
    drawer->ReadLayoutAttributes(attributes);
    drawer->Create();
    drawer->Open();
    for (auto _ : state) {
      drawer->SlideTick();
      benchmark::DoNotOptimize(drawer->GetSlide().lastShift);
    }
    if (!drawer->IsSliding()) state.SkipWithError("the slide ended");
  }
  reset_windows_for_tests();
  reset_framework_for_tests();
  bw::platform::reset_windows_for_tests();
}
BENCHMARK(BM_DrawerSlideTick)->Unit(benchmark::kMicrosecond);

}  // namespace
