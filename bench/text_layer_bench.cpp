// Time of the text layer's own paths: drawing 100 characters at 72 points
// into a 2,000 x 500 buffer (plain, with a drop shadow, with a blur of 5),
// setting a text of 1,000 characters on an empty layer (the whole text is
// laid out once), typing at the end of such a text, and rasterising 200 characters at 120 points
// with their shadow in a 4,000 x 3,000 picture.
//
// Over the platform's font list; without DejaVu Sans the cases are skipped.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerRendering.h"
#include "app/text/text_wiring.h"
#include "platform/os/fonts.h"

namespace {

constexpr char kSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i % 40 == 39) ? '\r' : char('a' + i % 26);
  return s;
}

TVXStringUTF8 Utf8(const std::string& s) {
  TVXStringUTF8 t;
  t.SetUTF8(s.c_str());
  return t;
}

struct Scene {
  canvas* doc = nullptr;
  text_cruiser* layer = nullptr;

  bool Make(int32_t height, int32_t width) {
    if (bw::platform::OpenFontFace(kSansFile, 0) < 0) return false;
    install_text_services();
    if (!text_engine_startup()) return false;
    doc = NewPicture(height, width, "", 0x00FFFFFF, false);
    if (doc == nullptr) return false;
    doc->resolution = 72.0f;
    layer = new_text_layer(LongPoint{20 << 16, 100 << 16}, doc, nullptr);
    return layer != nullptr;
  }
  ~Scene() {
    release_cruiser(layer);
    release_picture(doc);
  }
};

// range(0): 0 plain, 1 drop shadow, 2 blur 5.
void BM_RenderTextLayer(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(500, 2000)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  TextAttributes* a = scene.layer->text_attributes;
  a->SetText(Utf8(std::string(100, 'w').replace(50, 1, "\r")));
  a->SetPointSize(72.0f);
  if (state.range(0) == 1) a->SetShadowState(1);
  if (state.range(0) == 2) a->SetBlur(5.0f);
  std::vector<uint32_t> pixels(size_t(2000) * 500, 0x00FFFFFF);
  const DTMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  for (auto _ : state) {
    render_text_layer(a, identity, pixels.data(), 500, 2000, QDRect{0, 0, 500, 2000}, false);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderTextLayer)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_SetText1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(500, 2000)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  TextAttributes* a = scene.layer->text_attributes;
  const TVXStringUTF8 text = Utf8(Letters(1000));
  const TVXStringUTF8 empty;
  for (auto _ : state) {
    a->SetText(empty);
    a->SetText(text);
    benchmark::DoNotOptimize(a->GetGlyphCount());
  }
}
BENCHMARK(BM_SetText1000)->Unit(benchmark::kMillisecond);

// One character typed at the end of a centred text of 1,000 characters and
// deleted again (without undo records): the whole text is laid out again on
// every key.
void BM_TypeAtEnd1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(500, 2000)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  TextAttributes* a = scene.layer->text_attributes;
  a->SetAlignment(1);
  a->SetText(Utf8(Letters(1000)));
  a->SetSelection(1000, 1000);
  for (auto _ : state) {
    a->InsertChar('x', false);
    a->DeleteBackward(false);
  }
}
BENCHMARK(BM_TypeAtEnd1000)->Unit(benchmark::kMillisecond);

void BM_RasterizeWithShadow(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(3000, 4000)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  TextAttributes* a = scene.layer->text_attributes;
  a->SetText(Utf8(Letters(200)));
  a->SetPointSize(120.0f);
  a->SetShadowState(1);
  for (auto _ : state) {
    layer* text = nullptr;
    layer* shadow = nullptr;
    bool above = true;
    RasterizeTextIntoLayers(a, &text, &shadow, &above, TVXStringUTF8());
    release_layer(text);
    release_layer(shadow);
  }
}
BENCHMARK(BM_RasterizeWithShadow)->Unit(benchmark::kMillisecond);

}  // namespace
