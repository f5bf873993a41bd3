// Drawing a Brush Creator view tree: a window of 800 x 600 with a tab
// control whose page holds a grid of 8 x 6 views (bevel buttons, labels,
// and plain opaque views) and 6 sliders with ticks.
//
// BM_BLDrawWholeWindow: one draw of the whole window (every view, the
// port laid in the window's surface). Bound: <= 15 ms.
// BM_BLDrawOneButton: an update of one button's frame, as a press or a
// hover asks for; only the views the update meets draw. Bound: <= 1 ms,
// and well under a tenth of the whole draw.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLWindow.h"
#include "platform/toolbox/window.h"

namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace pf = bw::platform;

struct Scene {
  Scene() {
    window = pf::NewWindow(pf::RegionRect{50, 50, 850, 650}, "bench", true, 0, true, false, 0);
    root = std::make_unique<bc::BLWindow>(window);
    auto* tabs = new bc::BLTabControl(QDRect{10, 10, 590, 790});
    root->AddSubview(tabs);
    static const unsigned char kTitle[] = {5, 'T', 'i', 't', 'l', 'e'};
    auto* page = new bc::BLView(tabs->GetTabContentRect());
    page->SetOpaque(false);
    tabs->AddTab(kTitle, page);
    tabs->AddTab(kTitle, new bc::BLView(tabs->GetTabContentRect()));
    for (int row = 0; row < 6; ++row)
      for (int col = 0; col < 8; ++col) {
        const QDRect r{int16_t(50 + row * 50), int16_t(20 + col * 95), int16_t(90 + row * 50),
                       int16_t(105 + col * 95)};
        if ((row + col) % 3 == 0) {
          auto* b = new bc::BLBevelButton(r, kTitle, 0);
          page->AddSubview(b);
          if (button == nullptr) button = b;
        } else if ((row + col) % 3 == 1) {
          auto* t = new bc::BLStaticText(r);
          t->SetText(kTitle);
          page->AddSubview(t);
        } else {
          page->AddSubview(new bc::BLView(r));
        }
      }
    for (int i = 0; i < 6; ++i) {
      auto* s = new bc::BLSlider(QDRect{int16_t(360 + i * 35), 20, int16_t(390 + i * 35), 770}, 0,
                                 10, int16_t(i));
      s->SetTitle(kTitle);
      s->SetTickCount(5);
      page->AddSubview(s);
    }
  }
  ~Scene() {
    root.reset();
    pf::DisposeWindow(window);
  }
  pf::WindowRef window = nullptr;
  std::unique_ptr<bc::BLWindow> root;
  bc::BLView* button = nullptr;
};

void BM_BLDrawWholeWindow(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.root->Draw(nullptr);
    benchmark::DoNotOptimize(scene.root->GetPort()->pixel(100, 100));
  }
}
BENCHMARK(BM_BLDrawWholeWindow)->Unit(benchmark::kMillisecond);

void BM_BLDrawOneButton(benchmark::State& state) {
  Scene scene;
  scene.root->Draw(nullptr);
  const QDRect f = scene.button->Frame();
  const pf::Region update(pf::RegionRect{f.left, f.top, f.right, f.bottom});
  for (auto _ : state) {
    scene.root->Draw(&update);
    benchmark::DoNotOptimize(scene.root->GetPort()->pixel(f.left, f.top));
  }
}
BENCHMARK(BM_BLDrawOneButton)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
