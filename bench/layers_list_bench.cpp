// The Layers list: a whole draw of 50 rows at the large size (96-pixel
// thumbnails) with every thumbnail cached, and the changed-rows refresh
// with nothing changed, into a window's surface. The budgets: 10 ms for
// the draw, 0.5 ms for the refresh.
#include <benchmark/benchmark.h>

#include "app/document/model/Floater.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/palettes/ThumbLists.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "rip/Tiles.h"

namespace bp = bw::platform;

namespace {

constexpr int16_t kRows = 50;
constexpr int16_t kRowHeight = 96 + 6;

struct ListScene {
  ListScene() {
    GetTileManager()->max_tiles = 4000;
    doc = NewPicture(300, 400, "layers list bench", 0xFFFFFF, false);
    if (doc == nullptr) return;
    for (int i = 0; i < kRows - 1; ++i) {
      const QDRect r{0, 0, 300, 400};
      layer* l = new_layer_for_rect(doc, r, uint32_t(i) * 0x030201u);
      l->bounds = r;
      l->name = "Layer";
      append_child(doc, l);
    }
    set_current_picture(doc);
    thumbnail_list_settings().layer_size = 3;
    window =
        bp::NewWindow({0, 0, int16_t(kRows * kRowHeight), 300}, "layers", true, 0, true, false, 0);
    window->surface = &surface;
    list.Draw(window, bounds);  // fills the cache
  }
  ~ListScene() {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    set_current_picture(nullptr);
    if (doc != nullptr) release_picture(doc);
  }
  canvas* doc = nullptr;
  bp::Surface surface{300, kRows* kRowHeight};
  bp::WindowRef window = nullptr;
  QDRect bounds{0, 0, int16_t(kRows* kRowHeight), 300};
  CFloThumbList list;
};

void BM_LayersListDraw(benchmark::State& state) {
  ListScene scene;
  if (scene.doc == nullptr) return state.SkipWithError("no canvas");
  for (auto _ : state) scene.list.Draw(scene.window, scene.bounds);
}
BENCHMARK(BM_LayersListDraw)->Unit(benchmark::kMillisecond);

void BM_LayersListRefreshNothingChanged(benchmark::State& state) {
  ListScene scene;
  if (scene.doc == nullptr) return state.SkipWithError("no canvas");
  for (auto _ : state) scene.list.RefreshChangedRows(scene.window, scene.bounds);
}
BENCHMARK(BM_LayersListRefreshNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
