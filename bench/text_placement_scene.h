// A text placement in DejaVu Sans without an owner of its own, for the text
// benchmarks: made centred, as a new text is, from glyph codes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/text/DTCurveTransformation.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "app/text/text_wiring.h"
#include "rip/ScanConverter.h"
#include "tests/support/sans_font.h"

namespace bwbench {

inline constexpr char kPangram[] = "The quick brown fox jumps over the lazy dog. ";

// `count` characters of the pangram; with `line` above 0 every line-th is
// a line break.
inline std::vector<uint16_t> pangram_codes(uint32_t count, uint32_t line = 0) {
  std::vector<uint16_t> codes;
  codes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const bool brk = line > 0 && i % line == line - 1;
    codes.push_back(brk ? kLineBreakCode : uint16_t(kPangram[i % 45]));
  }
  return codes;
}

class NoOwner : public TextPlacementOwner {
 public:
  uint8_t GetCurveStyle() const override { return 0; }
  const DTMatrix* GetDisplayTransform() const override { return nullptr; }
  float GetDisplayScale() const override { return 1.0f; }
  int32_t GetViewZoom() const override { return 0; }
  void InvalidateRect(const DTRect&) override {}
};

struct TextPlacementScene {
  TVXFontHolder font;
  TFontList list;
  CScanConverter converter;
  std::unique_ptr<CFontCache> cache;
  NoOwner owner;
  DTCurveTransformation curve;
  uint32_t fill = 0;
  std::unique_ptr<CTextPlacement> placement;

  // False when the font is missing.
  bool Make(const std::vector<uint16_t>& codes) {
    install_text_services();
    TVXFont* f = bwtest::make_sans_font(&font);
    if (f == nullptr) return false;
    list.SetDefaultFont(f);
    cache = std::make_unique<CFontCache>(&list, &converter);
    CFont* record = font_cache_find_by_font(cache.get(), f);
    placement.reset(create_text_placement(&owner, record, &fill, &curve));
    if (placement == nullptr) return false;
    return placement->SetGlyphCodes(codes.data(), uint32_t(codes.size()));
  }
  ~TextPlacementScene() {
    placement.reset();
    cache.reset();
    font.Reset();
    text_engine_shutdown();
  }
};

}  // namespace bwbench
