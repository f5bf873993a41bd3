// The text engine's hot paths over DejaVu Sans: the first use of 200
// distinct characters (outline walk, contour sink, nesting tree; target
// 50 us a glyph), draw_glyph of 10,000 characters at 11 px from a warm glyph
// cache into 32-bit pixels (target 1 us a glyph, no new bitmaps after the
// warm-up: the "bitmaps" counter stays put), and a line of 60 glyphs at
// 48 px rendered from their contour trees into a coverage bitmap (target
// 1.5 ms a line).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/text/FontCache.h"
#include "app/text/text_wiring.h"
#include "platform/os/fonts.h"
#include "rip/CShape.h"
#include "rip/CoverageSpans.h"
#include "rip/FixedGeometry.h"
#include "tests/support/sans_font.h"

namespace {

constexpr int32_t kPx = 0x10000;

struct Sans {
  TVXFontHolder font;
  TFontList list;
  CScanConverter converter;
  bool ok = false;

  Sans() {
    install_text_services();
    TVXFont* f = bwtest::make_sans_font(&font);
    if (f == nullptr) return;
    list.SetDefaultFont(f);
    ok = true;
  }
};

Sans& TheSans() {
  static Sans s;
  return s;
}

std::vector<uint16_t> DistinctCodes() {
  std::vector<uint16_t> codes;
  for (uint16_t c = 0x21; c < 0x7F; ++c) codes.push_back(c);
  for (uint16_t c = 0xA1; codes.size() < 200; ++c) codes.push_back(c);
  return codes;
}

void BM_GlyphFirstUse(benchmark::State& state) {
  Sans& s = TheSans();
  if (!s.ok) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  const std::vector<uint16_t> codes = DistinctCodes();
  for (auto _ : state) {
    CFontCache cache(&s.list, &s.converter);
    CFont* f = font_cache_find_by_font(&cache, s.font.get());
    for (uint16_t c : codes) benchmark::DoNotOptimize(find_glyph_record(f, c));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}
BENCHMARK(BM_GlyphFirstUse)->Unit(benchmark::kMicrosecond);

void BM_DrawGlyphCached(benchmark::State& state) {
  Sans& s = TheSans();
  if (!s.ok) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CFontCache cache(&s.list, &s.converter);
  CFont* f = font_cache_find_by_font(&cache, s.font.get());
  const std::string text = "The quick brown fox jumps over the lazy dog, 0123456789. ";
  constexpr int32_t kWidth = 1000, kHeight = 16;
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFF);
  RasterBitmap view;
  init_pixmap(&view, pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
  auto draw = [&](int32_t count) {
    LongPoint pen{0, 12 * kPx};
    for (int32_t i = 0; i < count; ++i) {
      if (pen.x > (kWidth - 20) * kPx) pen.x = (i % 8) * (kPx / 8);
      draw_glyph(f, view, uint16_t(text[size_t(i) % text.size()]), 11 * kPx, &pen, 0, 0x10000, 0,
                 nullptr);
    }
  };
  draw(10000);  // warm: every glyph at every phase it lands on
  const int32_t warm = f->pool_count;
  for (auto _ : state) draw(10000);
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["bitmaps"] = double(f->pool_count);
  state.counters["new_after_warmup"] = double(f->pool_count - warm);
}
BENCHMARK(BM_DrawGlyphCached)->Unit(benchmark::kMillisecond);

void BM_ContourLine48(benchmark::State& state) {
  Sans& s = TheSans();
  if (!s.ok) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CFontCache cache(&s.list, &s.converter);
  CFont* f = font_cache_find_by_font(&cache, s.font.get());
  const std::string text = "Hamburgefonstiv quick brown fox jumps over the lazy dog ABCDE";
  constexpr int32_t kWidth = 1800, kHeight = 64;
  std::vector<uint8_t> bytes(size_t(kWidth) * kHeight, 0);
  RasterBitmap view;
  init_gray_bitmap(&view, kHeight, kWidth, bytes.data());
  const IntRect clip{0, 0, kWidth, kHeight};
  for (char c : text) find_glyph_record(f, uint16_t(c));
  for (auto _ : state) {
    int32_t pen = 0;
    for (size_t i = 0; i < 60; ++i) {
      CGlyphRecord* r = find_glyph_record(f, uint16_t(text[i % text.size()]));
      FixedMatrix t;
      fixed_matrix_set(&t, 48 * kPx, 0, 0, 48 * kPx, pen, 50 * kPx);
      for (CQueue* q = r->contours.next; q != &r->contours; q = q->next)
        render_shape_coverage(&s.converter, static_cast<CShape*>(q), t, view, clip);
      pen += int32_t((int64_t(r->metrics[2]) * 48) / 2);  // glyphs overlap: the line fits
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_ContourLine48)->Unit(benchmark::kMicrosecond);

}  // namespace
