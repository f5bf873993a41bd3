// The edit area of a 4000 x 3000 picture in a 1200 x 900 window: the view
// computed again after a change of the view fields (target: at most 20 us,
// it runs on every zoom, scroll and resize), a scroll by one unit that moves
// the window's pixels (target: at most 5 ms, the scroll bars call it while
// they are tracked). The zoom steps are measured where the user reaches
// them, in view_gestures_bench.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace {

struct Scene {
  canvas* picture = nullptr;
  bw::platform::WindowRef window = nullptr;
  std::unique_ptr<bw::platform::Surface> surface;
  std::unique_ptr<BwrkEditArea> area;

  explicit Scene(int32_t zoom) {
    picture = NewPicture(3000, 4000, nullptr, 0xFFFFFFFFu, false);
    window = bw::platform::NewWindow(bw::platform::RegionRect{0, 40, 1200, 940}, "", true, 0, true,
                                     true, 0);
    surface = std::make_unique<bw::platform::Surface>(1200, 900);
    area = std::make_unique<BwrkEditArea>(LongRect{0, 0, 1200, 900}, picture, window, false);
    area->surface = surface.get();
    picture->view_scale = zoom;
    EditAreaRecompute(*area, false);
  }
  ~Scene() {
    area.reset();
    release_picture(picture);
    bw::platform::DisposeWindow(window);
  }
};

void BM_Recompute(benchmark::State& state) {
  Scene scene(int32_t(state.range(0)));
  for (auto _ : state) {
    EditAreaRecompute(*scene.area, false);
    benchmark::DoNotOptimize(scene.picture->view_layout.picture_area);
  }
}
BENCHMARK(BM_Recompute)->Arg(0x10000 / 3)->Arg(0x10000)->Arg(4 * 0x10000);

void BM_ScrollByOneUnit(benchmark::State& state) {
  Scene scene(0x10000);
  int32_t direction = 1;
  for (auto _ : state) {
    const int32_t left = scene.picture->view_layout.visible_rect.left;
    EditAreaScrollByUnits(*scene.area, direction, 0);
    if (scene.picture->view_layout.visible_rect.left == left) direction = -direction;
    scene.window->update_region.set_empty();
  }
}
BENCHMARK(BM_ScrollByOneUnit);

}  // namespace
