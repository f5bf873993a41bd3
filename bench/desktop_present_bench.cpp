// What a display pays per frame for the desktop on a 1280 x 1024 screen with
// three document windows: composing it (bound: 2 ms) and finding the
// rectangles that changed since the frame shown, for one dab-sized change
// (bound: 1 ms). Together they stay well inside one frame of 16 ms. A
// palette of controls with their texts costs its drawing only when it
// changed (bound: 2 ms, a slider's value each frame), not on the frames
// between.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace {

namespace pf = bw::platform;

void desktop_of_three_windows() {
  pf::reset_windows_for_tests();
  pf::SetHeadlessScreen({0, 0, 1280, 1024}, 0);
  pf::NewWindow({40, 60, 840, 660}, "one", true, 0, true, true, 0);
  pf::NewWindow({200, 160, 1100, 860}, "two", true, 0, true, true, 0);
  pf::NewWindow({400, 300, 1240, 1000}, "three", true, 0, true, true, 0);
}

void BM_ComposeDesktop(benchmark::State& state) {
  desktop_of_three_windows();
  pf::Surface frame(1280, 1024);
  for (auto _ : state) benchmark::DoNotOptimize(pf::compose_desktop_into(&frame));
  pf::reset_windows_for_tests();
}
BENCHMARK(BM_ComposeDesktop)->Unit(benchmark::kMicrosecond);

void BM_ChangedRectanglesOfADab(benchmark::State& state) {
  desktop_of_three_windows();
  const pf::Surface shown = pf::compose_desktop();
  pf::Surface next = shown;
  for (int32_t y = 500; y < 560; ++y)
    for (int32_t x = 700; x < 760; ++x) next.pixels()[y * 1280 + x] = 0x202020;
  for (auto _ : state) benchmark::DoNotOptimize(pf::changed_rectangles(shown, next));
  pf::reset_windows_for_tests();
}
BENCHMARK(BM_ChangedRectanglesOfADab)->Unit(benchmark::kMicrosecond);

// The three documents and a titled 240 x 400 palette of ten labelled
// sliders and ten check boxes; answers the first slider.
pf::ControlRef desktop_with_a_palette() {
  desktop_of_three_windows();
  const QDRect bounds = pf::qd_rect(1000, 80, 240, 400);
  pf::WindowRef palette = nullptr;
  pf::CreateNewWindow(pf::kFloatingWindowClass, pf::kWindowCloseBoxAttribute, &bounds, &palette);
  pf::SetThemeWindowBackground(palette, pf::kThemeBrushDialogBackgroundActive, true);
  pf::SetWindowTitleWithCFString(palette, pf::PlatformString::fromUTF8("Brush Controls"));
  pf::ShowWindow(palette);
  pf::ControlRef first = nullptr;
  for (int16_t i = 0; i < 10; ++i) {
    const std::wstring name = L"Setting " + std::to_wstring(i);
    const auto top = int16_t(8 + i * 38);
    pf::ControlRef c = nullptr;
    QDRect r{top, 8, int16_t(top + 16), 80};
    pf::CreateStaticTextControl(palette, &r, &name, nullptr, &c);
    pf::ShowControl(c);
    r = {top, 84, int16_t(top + 18), 232};
    pf::CreateSliderControl(palette, &r, 50, 0, 100, 0, 0, true, nullptr, &c);
    pf::ShowControl(c);
    if (first == nullptr) first = c;
    r = {int16_t(top + 18), 8, int16_t(top + 36), 232};
    pf::CreateCheckBoxControl(palette, &r, &name, i % 2, true, &c);
    pf::ShowControl(c);
  }
  return first;
}

void BM_ComposeDesktopWithAnUnchangedPalette(benchmark::State& state) {
  desktop_with_a_palette();
  pf::Surface frame(1280, 1024);
  pf::compose_desktop_into(&frame);
  for (auto _ : state) benchmark::DoNotOptimize(pf::compose_desktop_into(&frame));
  pf::reset_windows_for_tests();
}
BENCHMARK(BM_ComposeDesktopWithAnUnchangedPalette)->Unit(benchmark::kMicrosecond);

void BM_ComposeDesktopAsAPaletteSliderMoves(benchmark::State& state) {
  pf::ControlRef slider = desktop_with_a_palette();
  pf::Surface frame(1280, 1024);
  int32_t value = 0;
  for (auto _ : state) {
    pf::SetControl32BitValue(slider, value = (value + 7) % 100);
    benchmark::DoNotOptimize(pf::compose_desktop_into(&frame));
  }
  pf::reset_windows_for_tests();
}
BENCHMARK(BM_ComposeDesktopAsAPaletteSliderMoves)->Unit(benchmark::kMicrosecond);

}  // namespace
