// Time of laying out a text placement of 1,000 characters (lines of about
// 60, the glyph outlines rebuilt from the font at every layout), and of the
// part of a keystroke at the end of a centred text that grows with its
// length: the line is one character wider and every glyph of it is moved
// back onto the centre. That realignment is linear in the line's length on
// every key, so typing a whole text that way is quadratic by design.
//
// The font is DejaVu Sans from its installed path; without it the cases are
// skipped.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/text/DTCurveTransformation.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "app/text/wiring.h"
#include "platform/fonts.h"
#include "rip/ScanConverter.h"

namespace {

constexpr char kSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kCharacters = 1000;

class NoOwner : public TextPlacementOwner {
 public:
  uint8_t GetCurveStyle() const override { return 0; }
  const DTMatrix* GetDisplayTransform() const override { return nullptr; }
  float GetDisplayScale() const override { return 1.0f; }
  int32_t GetViewZoom() const override { return 0; }
  void InvalidateRect(const DTRect&) override {}
};

struct Scene {
  TVXFontHolder font;
  TFontList list;
  CScanConverter converter;
  std::unique_ptr<CFontCache> cache;
  NoOwner owner;
  DTCurveTransformation curve;
  uint32_t fill = 0;
  std::unique_ptr<CTextPlacement> placement;

  // False when the font is missing.
  bool Make(bool lines) {
    install_text_services();
    const int32_t face = bw::platform::OpenFontFace(kSansFile, 0);
    if (face < 0) return false;
    auto* f = new TVXFont;
    TVXStringUTF8 name;
    name.SetUTF8("DejaVu Sans");
    f->SetFullName(name);
    f->SetFamilyName(name);
    f->SetOutlineKind(0);
    f->SetSource(kFontSourceEnumerated);
    f->SetStyleFlags(0);
    f->SetPlatformFace(face);
    font.Adopt(f);
    list.SetDefaultFont(f);
    cache = std::make_unique<CFontCache>(&list, &converter);
    CFont* record = font_cache_find_by_font(cache.get(), f);
    placement.reset(create_text_placement(&owner, record, &fill, &curve));
    if (placement == nullptr) return false;
    const char* words = "The quick brown fox jumps over the lazy dog. ";
    std::vector<uint16_t> codes;
    for (uint32_t i = 0; i < kCharacters; ++i) {
      const bool brk = lines && i % 60 == 59;
      codes.push_back(brk ? kLineBreakCode : uint16_t(words[i % 45]));
    }
    return placement->SetGlyphCodes(codes.data(), uint32_t(codes.size()));
  }
  ~Scene() {
    placement.reset();
    cache.reset();
    font.Reset();
    text_engine_shutdown();
  }
};

void BM_Layout1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(true)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(scene.placement->Layout());
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_Layout1000)->Unit(benchmark::kMillisecond);

void BM_RealignAfterKeyCentred1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(false)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  CPlacedGlyph* last = p.Glyph(p.GlyphCount() - 1);
  const float width = last->GetAdvance();
  float sign = 1.0f;
  DTRect changed;
  for (auto _ : state) {
    // The line grows (or shrinks back) by one character's width.
    last->Translate(DTPoint{sign * width, 0.0f});
    sign = -sign;
    benchmark::DoNotOptimize(p.AlignLines(&changed));
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_RealignAfterKeyCentred1000)->Unit(benchmark::kMicrosecond);

}  // namespace
