// A brush preview's render: StrokePreview::Render and GetPixmap with the
// default brush of a started application, at the Brush Creator's main
// preview (277 x 88, stroke 3), a grid cell (160 x 43, stroke 1) and the
// tracker's row (135 x 24, stroke 4), each playing a fortieth of its points
// (the tracker a tenth) with the player's 30-tick budget. Target: median at
// most 50 ms; the budget bounds the worst case at about 0.6 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BrushEngine/EngineHost.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"

namespace {

namespace fs = std::filesystem;
namespace bc = Quarn::Brushwerk::BrushCreator;

// The run's folders point into a private home.
bool start_in_private_home() {
  static bool started = [] {
    char pattern[] = "/tmp/bw-stroke-preview-bench-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr) return false;
    const std::string root = home;
    setenv("HOME", root.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = root + "/" + name;
      fs::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
    wire_application();
    return InitToolbox() && StartApplication();
  }();
  return started;
}

void BM_StrokePreviewRender(benchmark::State& state) {
  if (!start_in_private_home()) {
    state.SkipWithError("the application did not start");
    return;
  }
  const auto width = int32_t(state.range(0));
  const auto height = int32_t(state.range(1));
  const auto stroke = int16_t(state.range(2));
  const auto fraction = int16_t(state.range(3));
  bc::StrokePreview preview(width, height, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0xE6E6E6, 0xCCCCCC, 11);
  preview.SetStroke(stroke, engine_host_store().app_resource_file, nullptr, true, 1);
  preview.SetPointStep(int16_t(preview.GetStrokePointCount() / fraction));
  for (auto _ : state) {
    preview.Render();
    benchmark::DoNotOptimize(preview.GetPixmap());
  }
  state.counters["painted"] = preview.Painted() ? 1 : 0;
}
BENCHMARK(BM_StrokePreviewRender)
    ->Args({277, 88, 3, 40})
    ->Args({160, 43, 1, 40})
    ->Args({135, 24, 4, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
