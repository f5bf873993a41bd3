// The layer indicators of a crowded document: 1000 layers, 100 of them
// selected, with open groups nested two deep, marked over a 1200 x 900 view
// (bound 5 ms a drawing). Each run draws the marks and takes them away, so
// the surface stays as it was.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace {

namespace bp = bw::platform;

void BM_DrawLayerBoxes(benchmark::State& st) {
  canvas* doc = NewPicture(900, 1200, "bench", 0xFFFFFFFFu, false);
  bp::WindowRef window = bp::NewWindow(bp::RegionRect{0, 0, 1200, 900}, "", true, 0, true, true, 0);
  auto area = std::make_unique<BwrkEditArea>(LongRect{0, 0, 1200, 900}, doc, window, false);
  bp::Surface surface(1200, 900);
  area->surface = &surface;
  layer_switches().show_layer_indicators = 1;
  std::vector<cruiser*> made;
  int32_t n = 0;
  const auto add = [&](auto* parent, cruiser* f) {
    const int16_t x = int16_t((n * 37) % 1100), y = int16_t((n * 23) % 800);
    f->kind = f->kind == kFloaterGroup ? kFloaterGroup : int16_t(n % 3 == 0 ? kFloaterText : 0);
    f->bounds = QDRect{y, x, int16_t(y + 60), int16_t(x + 80)};
    f->selected = n % 10 == 0 ? 1 : 0;
    append_child(parent, f);
    made.push_back(f);
    ++n;
  };
  // 100 open groups, each holding an open group of 4 layers and 5 more.
  for (int g = 0; g < 100; ++g) {
    auto* outer = new cruiser_group();
    outer->kind = kFloaterGroup;
    outer->expanded = 1;
    add(doc, outer);
    auto* inner = new cruiser_group();
    inner->kind = kFloaterGroup;
    inner->expanded = 1;
    add(outer, inner);
    for (int i = 0; i < 4; ++i) add(inner, new cruiser());
    for (int i = 0; i < 4; ++i) add(outer, new cruiser());
  }
  for (auto _ : st) {
    draw_layer_boxes(*area, doc);
    draw_layer_boxes(*area, doc);
  }
  st.counters["layers"] = double(n);
  st.SetItemsProcessed(st.iterations() * 2);
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    unlink_floater(*it);
    delete *it;
  }
  area.reset();
  bp::DisposeWindow(window);
  release_picture(doc);
  reset_layer_switches_for_tests();
}

BENCHMARK(BM_DrawLayerBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
