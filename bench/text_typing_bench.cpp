// Time of one keystroke at the end of a centred text of 1,000 characters
// on one line (the glyph is made and outlined, and the whole line moved
// back onto the centre), of a backspace there, and of typing a text of
// 1,000 characters key by key into an empty placement: each key realigns
// its line, so typing a whole line is quadratic in its length.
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
constexpr char kWords[] = "The quick brown fox jumps over the lazy dog. ";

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

  // False when the font is missing. Centred, as a new text is.
  bool Make(uint32_t characters) {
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
    std::vector<uint16_t> codes;
    for (uint32_t i = 0; i < characters; ++i) codes.push_back(uint16_t(kWords[i % 45]));
    return placement->SetGlyphCodes(codes.data(), uint32_t(codes.size()));
  }
  ~Scene() {
    placement.reset();
    cache.reset();
    font.Reset();
    text_engine_shutdown();
  }
};

void BM_KeystrokeAtTheEndCentred1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(kCharacters)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  for (auto _ : state) {
    DTRect r;
    empty_float_rect(&r);
    benchmark::DoNotOptimize(p.InsertChar('x', &r, true));
    state.PauseTiming();
    p.DeleteBackward(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeystrokeAtTheEndCentred1000)->Unit(benchmark::kMicrosecond);

void BM_BackspaceAtTheEndCentred1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(kCharacters)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.DeleteBackward(true));
    state.PauseTiming();
    p.InsertChar('x', nullptr, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackspaceAtTheEndCentred1000)->Unit(benchmark::kMicrosecond);

void BM_TypeAWholeLine1000(benchmark::State& state) {
  Scene scene;
  if (!scene.Make(0)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CTextPlacement& p = *scene.placement;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCharacters; ++i)
      p.InsertChar(uint16_t(kWords[i % 45]), nullptr, true);
    state.PauseTiming();
    p.SelectAll();
    p.DeleteSelection();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_TypeAWholeLine1000)->Unit(benchmark::kMillisecond);

}  // namespace
