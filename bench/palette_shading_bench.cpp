// The older palettes' drawing: the soft shadow of a 200 x 40 rectangle with
// the shadow settings' band of 6 (target 20 us, no allocation after the
// falloff table), and a full three-phase redraw of a 220 x 800 drawer
// palette of 40 objects with shadows, mini buttons, flat colour areas and
// check boxes (target 3 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/palettes/PaletteButtons.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/Shading.h"
#include "platform/toolbox/surface.h"

namespace {

namespace bp = bw::platform;

void BM_ShadeSoftRect(benchmark::State& state) {
  bp::Surface s(240, 80);
  const palettes::ShadowSettings& k = palettes::shadow_settings();
  const PixelBlockRef buffer = palettes::shade_buffer_of(s);
  for (auto _ : state) {
    palettes::shade_soft_rect({20, 20, 60, 220}, k.dh, k.dv, k.size, 0x8000, buffer,
                              {0, 0, 80, 240}, false);
    benchmark::DoNotOptimize(s.pixels()[1000]);
  }
}
BENCHMARK(BM_ShadeSoftRect);

template <class Kind>
Kind* add(std::vector<std::unique_ptr<palette_obj_base>>& objects, QDRect r) {
  auto o = std::make_unique<Kind>();
  o->bounds_ = r;
  o->frame = r;
  Kind* made = o.get();
  objects.push_back(std::move(o));
  return made;
}

void BM_DrawerPaletteRedraw(benchmark::State& state) {
  std::vector<std::unique_ptr<palette_obj_base>> objects;
  for (int16_t i = 0; i < 10; ++i) {
    const auto top = static_cast<int16_t>(10 + i * 78);
    auto* shadow = add<palettes::shaped_shadow_object>(objects, {top, 8, int16_t(top + 30), 212});
    shadow->mask.adopt(palettes::new_picture_handle(30, 204, 1, 0x80), -1);
    auto* mini = add<palettes::mini_btn_object>(objects, {top, 10, int16_t(top + 24), 34});
    mini->picture.adopt(palettes::new_picture_handle(24, 24, 4, 0x336699), -1);
    mini->pressed = i % 2 == 0;
    auto* flat = add<palettes::rect_flat_color_object>(objects, {top, 40, int16_t(top + 24), 200});
    flat->color = 0x808080;
    auto* box =
        add<palettes::check_box_object>(objects, {int16_t(top + 30), 10, int16_t(top + 50), 200});
    box->name[0] = 5;
    std::copy_n("Grain", 5, box->name + 1);
  }
  bp::Surface buffer(220, 800);
  PaletteDrawTarget target{&buffer, 0, 0};
  const QDRect area{0, 0, 800, 220};
  for (auto _ : state) {
    std::fill_n(buffer.pixels(), 220 * 800, 0xDCDCDCu);
    for (const int16_t phase : {kPaletteShadowPhase, kPalettePixelPhase, kPaletteDrawPhase})
      for (const auto& o : objects) o->draw(target, area, phase);
    benchmark::DoNotOptimize(buffer.pixels()[5000]);
  }
}
BENCHMARK(BM_DrawerPaletteRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
