// The effect passes of a text placement: 100 characters of DejaVu Sans at
// 72 pixels to the em (five lines of twenty) drawn into a 2,000 x 500
// buffer.
//
//   Plain         no effect: the outlines drawn straight into the buffer.
//   BlurredText   the text blurred by 5: coverage rendered into the cached
//                 picture, blurred and composited (target 40 ms).
//   InnerShadow   text and inner shadow both blurred by 5, then the shadow
//                 layer pass, which knocks the shifted copy out of the text.
//   DragBlurredText  a text and drop shadow blurred by 5, moved by a whole
//                 pixel and drawn again, as a drag does; "renders" counts
//                 the coverage renderings per move (target 0: the cached
//                 pictures travel with the text).
//
// The first three mark the layout changed before each pass, so every
// iteration renders and blurs afresh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/text/DTCurveTransformation.h"
#include "app/text/FontCache.h"
#include "app/text/PlacedGlyph.h"
#include "app/text/TextPlacement.h"
#include "app/text/text_wiring.h"
#include "platform/os/fonts.h"
#include "rip/ScanConverter.h"

namespace {

constexpr int32_t kWidth = 2000;
constexpr int32_t kHeight = 500;
constexpr DTMatrix kIdentity{1, 0, 0, 1, 0, 0};
constexpr IntRect kClip{0, 0, kWidth, kHeight};

class Owner : public TextPlacementOwner {
 public:
  uint8_t GetCurveStyle() const override { return 0; }
  const DTMatrix* GetDisplayTransform() const override { return nullptr; }
  float GetDisplayScale() const override { return 1.0f; }
  int32_t GetViewZoom() const override { return 0; }
  void InvalidateRect(const DTRect&) override {}
};

// Counts the coverage renderings the passes ask for.
class CountingPlacement : public CTextPlacement {
 public:
  using CTextPlacement::CTextPlacement;
  bool RenderCoverage(DTPoint shift, const RasterBitmap& coverage, const IntRect& clip,
                      const DTMatrix& transform) override {
    ++renders;
    return CTextPlacement::RenderCoverage(shift, coverage, clip, transform);
  }
  int64_t renders = 0;
};

struct Scene {
  TVXFontHolder font;
  TFontList list;
  CScanConverter converter;
  std::unique_ptr<CFontCache> cache;
  Owner owner;
  DTCurveTransformation curve;
  uint32_t fill = 0x00203040u;
  std::unique_ptr<CountingPlacement> placement;
  std::vector<uint32_t> pixels;
  RasterBitmap view{};

  Scene() : pixels(size_t(kWidth) * kHeight, 0x00FFFFFFu) {
    init_pixmap(&view, pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
    install_text_services();
    const int32_t face =
        bw::platform::OpenFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
    if (face < 0) return;
    auto* f = new TVXFont;
    TVXStringUTF8 name;
    name.SetUTF8("DejaVu Sans");
    f->SetFullName(name);
    f->SetFamilyName(name);
    f->SetOutlineKind(0);
    f->SetSource(kFontSourceEnumerated);
    f->SetPlatformFace(face);
    font.Adopt(f);
    list.SetDefaultFont(f);
    cache = std::make_unique<CFontCache>(&list, &converter);
    CFont* record = font_cache_find_by_font(cache.get(), font.get());
    if (record == nullptr) return;
    placement = std::make_unique<CountingPlacement>(&owner, record, &fill, &curve);
    placement->SetOrigin(DTPoint{1000.0f, 90.0f});
    placement->SetMarkerMode(2);
    placement->SetAlignment(1);
    DTTransformParams p = placement->TransformParams();
    p.scale = 2.0;
    placement->SetTransformParams(p);
    placement->ResetGlyphBounds();
    std::vector<uint16_t> codes;
    const char* line = "Brushwerk paints it";
    for (int l = 0; l < 5; ++l) {
      for (const char* c = line; *c != 0; ++c) codes.push_back(uint16_t(*c));
      codes.push_back(uint16_t('0' + l));
      if (l < 4) codes.push_back(kLineBreakCode);
    }
    if (!placement->SetGlyphCodes(codes.data(), uint32_t(codes.size()))) placement.reset();
  }
  ~Scene() {
    if (placement) placement->DeleteGlyphs();
  }
};

void BM_Plain(benchmark::State& state) {
  Scene s;
  if (!s.placement) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  for (auto _ : state) {
    s.placement->RenderEffects(s.view, kClip, kIdentity, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);

void BM_BlurredText(benchmark::State& state) {
  Scene s;
  if (!s.placement) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  s.placement->SetTextBlur(5.0f);
  for (auto _ : state) {
    s.placement->Changed();
    s.placement->RenderEffects(s.view, kClip, kIdentity, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlurredText)->Unit(benchmark::kMillisecond);

void BM_InnerShadow(benchmark::State& state) {
  Scene s;
  if (!s.placement) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CountingPlacement& p = *s.placement;
  p.SetShadowOn(1);
  p.SetShadowOnly(0);
  p.UpdateShadowFlags();
  p.SetShadowFill(0x00000000u);
  p.SetShadowOpacity(0.75f);
  p.SetTextBlur(5.0f);
  p.SetShadowBlur(5.0f);
  std::vector<uint32_t> layer(size_t(kWidth) * kHeight, 0xFF000000u);
  RasterBitmap layer_view{};
  init_pixmap(&layer_view, layer.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
  for (auto _ : state) {
    p.Changed();
    p.RenderEffects(s.view, kClip, kIdentity, false);
    p.RenderShadowLayerPass(layer_view, kClip, kIdentity);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InnerShadow)->Unit(benchmark::kMillisecond);

void BM_DragBlurredText(benchmark::State& state) {
  Scene s;
  if (!s.placement) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CountingPlacement& p = *s.placement;
  p.SetTextBlur(5.0f);
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  p.SetShadowBlur(5.0f);
  p.RenderEffects(s.view, kClip, kIdentity, false);
  p.renders = 0;
  float step = 1.0f;
  int64_t moves = 0;
  for (auto _ : state) {
    // Back and forth, so the text stays where it was rendered whole.
    p.MoveBy(DTPoint{step, 0.0f});
    step = -step;
    p.RenderEffects(s.view, kClip, kIdentity, false);
    ++moves;
    benchmark::ClobberMemory();
  }
  state.counters["renders"] = double(p.renders) / double(moves > 0 ? moves : 1);
}
BENCHMARK(BM_DragBlurredText)->Unit(benchmark::kMillisecond);

}  // namespace
