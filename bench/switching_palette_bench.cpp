// One redraw of the brush controls hosted in the Brush Creator's stroke
// designer: a switching palette of 200 x 460 pixels showing a section of
// 40 push buttons in two columns.
//
// BM_SwitchingPaletteRenderRect: BLPixmapRenderer::RenderRect of the whole
// frame (the scratch block is smaller than 200 x 460, so it renders in
// halves). Bound: <= 10 ms.
// BM_SwitchingPaletteDraw: the whole view's draw, the third pass into the
// port included.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "app/brushcreator/BLPixmapViews.h"
#include "app/brushcreator/BLWindow.h"
#include "app/palettes/BrushControlSections.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/toolbox/window.h"

namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace pf = bw::platform;

struct Scene {
  Scene() {
    auto p = std::make_unique<legacy_palette>();
    p->id = kBrushControlsPaletteId;
    p->content = std::make_unique<compiled_palette>();
    p->window =
        pf::NewWindow(pf::RegionRect{900, 100, 1100, 600}, "controls", false, 0, false, false, 0);
    auto s = std::make_unique<compiled_palette_state>();
    s->record.id = 24;
    for (int i = 0; i < 40; ++i) {
      auto b = std::make_unique<push_btn_object>();
      const auto top = int16_t(kBrushControlsSectionTop + 4 + (i / 2) * 22);
      const auto left = int16_t(8 + (i % 2) * 94);
      b->bounds_ = QDRect{top, left, int16_t(top + 20), int16_t(left + 88)};
      b->frame = b->bounds_;
      b->kind = kPushButtonKind;
      static const char kName[] = "Button";
      b->name[0] = uint8_t(std::strlen(kName));
      std::memcpy(b->name + 1, kName, b->name[0]);
      s->objects.push_back(std::move(b));
    }
    p->content->states.push_back(std::move(s));
    legacy_palette* added = add_legacy_palette(std::move(p));
    set_current_palette_state(added, added->content->states[0].get());
    attach_compiled_palette(*added->content, added);

    window = pf::NewWindow(pf::RegionRect{50, 50, 650, 600}, "creator", true, 0, true, false, 0);
    root = std::make_unique<bc::BLWindow>(window);
    palette = new bc::BLSwitchingPalette(QDRect{40, 150, 500, 350});
    root->AddSubview(palette);
    root->SetActive(true, false);
    palette->Host();
  }
  ~Scene() {
    root.reset();
    pf::DisposeWindow(window);
    reset_palettes_for_tests();
  }
  pf::WindowRef window = nullptr;
  std::unique_ptr<bc::BLWindow> root;
  bc::BLSwitchingPalette* palette = nullptr;
};

void BM_SwitchingPaletteRenderRect(benchmark::State& state) {
  Scene scene;
  if (scene.palette->HostedPalette() == nullptr) state.SkipWithError("nothing hosted");
  for (auto _ : state) scene.palette->RenderRect(scene.palette->Frame());
}
BENCHMARK(BM_SwitchingPaletteRenderRect)->Unit(benchmark::kMillisecond);

void BM_SwitchingPaletteDraw(benchmark::State& state) {
  Scene scene;
  const pf::Region frame(bc::region_rect(scene.palette->Frame()));
  for (auto _ : state) scene.root->Draw(&frame);
}
BENCHMARK(BM_SwitchingPaletteDraw)->Unit(benchmark::kMillisecond);

}  // namespace
