// The effect passes of a text placement over a 2,000 x 500 buffer: a text
// blurred by 5, an inner shadow (text and shadow blurred by 5, the shadow
// knocked out of the text), and dragging a blurred text by whole pixels.
//
// The placement's glyphs are 100 solid cells of a 72 pt text at 150 dpi
// (about 50 x 70 pixels each, five lines of twenty), so what is measured is
// the passes themselves: rendering coverage into the cached pictures,
// blurring and compositing them. The first two cases mark the layout changed
// before each pass, so every iteration renders and blurs afresh; the drag
// case does not, and its "renders" counter is the number of coverage
// renderings per move (0: the cached pictures travel with the text).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/text/TextPlacement.h"
#include "rip/LongRects.h"
#include "rip/PixelView.h"

namespace {

constexpr int32_t kWidth = 2000;
constexpr int32_t kHeight = 500;

// Glyph cells in picture pixels, drawn as full coverage.
class CellPlacement : public CObjectPlacement {
 public:
  CellPlacement() : CObjectPlacement(nullptr, &kFill, nullptr) {
    for (int32_t line = 0; line < 5; ++line)
      for (int32_t i = 0; i < 20; ++i)
        cells_.push_back(DTRect{float(40 + i * 96), float(30 + line * 90), float(40 + i * 96 + 50),
                                float(30 + line * 90 + 70)});
    bounds_ = DTRect{40, 30, float(40 + 19 * 96 + 50), float(30 + 4 * 90 + 70)};
  }
  ~CellPlacement() override {
    for (RasterBitmap** p : {&text_picture_, &shadow_picture_}) {
      if (*p == nullptr) continue;
      pixel_view_free(*p);
      delete *p;
      *p = nullptr;
    }
  }
  bool RenderCoverage(DTPoint shift, const RasterBitmap& coverage, const IntRect& clip,
                      const DTMatrix& transform) override {
    ++renders;
    Cover(coverage, clip, transform, shift);
    return true;
  }
  bool RenderShadow(const RasterBitmap&, const IntRect&, const DTMatrix&, bool) override {
    return true;
  }
  bool RenderShadowCoverage(const RasterBitmap& coverage, const IntRect& clip,
                            const DTMatrix& transform) override {
    Cover(coverage, clip, transform, shadow_offset_);
    return true;
  }
  bool RenderText(const RasterBitmap&, const IntRect&, const DTMatrix&, bool, bool) override {
    return true;
  }
  bool RenderCoverageAtOrigin(const RasterBitmap& coverage, const IntRect& clip,
                              const DTMatrix& transform) override {
    Cover(coverage, clip, transform, DTPoint{0, 0});
    return true;
  }
  void GetInverseScale(float* sx, float* sy) const override { *sx = *sy = 1.0f; }

  int64_t renders = 0;

 private:
  static constexpr uint32_t kFill = 0x00203040u;

  void Cover(const RasterBitmap& view, const IntRect& clip, const DTMatrix& transform,
             DTPoint shift) const {
    // The cells follow the text as MoveBy moves its bounds.
    const DTPoint moved{bounds_.left - 40.0f + shift.x, bounds_.top - 30.0f + shift.y};
    for (DTRect cell : cells_) {
      dt_rect_offset(&cell, moved);
      dt_matrix_apply_rect(transform, &cell);
      IntRect r = dt_rect_round_out(cell);
      sect_long_rect(&r, clip);
      sect_long_rect(&r, IntRect{0, 0, view.width, view.height});
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) pixel_view_row<MaskPixel>(view, y)[x] = 255;
    }
  }

  std::vector<DTRect> cells_;
};

struct Canvas {
  Canvas() : pixels(size_t(kWidth) * kHeight, 0x00FFFFFFu) {
    init_pixmap(&view, pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
  }
  std::vector<uint32_t> pixels;
  RasterBitmap view{};
};

constexpr DTMatrix kIdentity{1, 0, 0, 1, 0, 0};
constexpr IntRect kClip{0, 0, kWidth, kHeight};

void BM_BlurredText(benchmark::State& state) {
  CellPlacement p;
  p.SetTextBlur(5.0f);
  Canvas canvas;
  for (auto _ : state) {
    p.Changed();
    p.RenderEffects(canvas.view, kClip, kIdentity, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlurredText)->Unit(benchmark::kMillisecond);

void BM_InnerShadow(benchmark::State& state) {
  CellPlacement p;
  p.SetShadowOn(1);
  p.SetShadowOnly(0);
  p.UpdateShadowFlags();
  p.SetShadowFill(0x00000000u);
  p.SetShadowOpacity(0.75f);
  p.SetTextBlur(5.0f);
  p.SetShadowBlur(5.0f);
  Canvas canvas;
  Canvas layer;
  for (auto _ : state) {
    p.Changed();
    p.RenderEffects(canvas.view, kClip, kIdentity, false);
    // The shadow layer pass knocks the shifted copy out of the text.
    p.RenderShadowLayerPass(layer.view, kClip, kIdentity);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InnerShadow)->Unit(benchmark::kMillisecond);

void BM_DragBlurredText(benchmark::State& state) {
  CellPlacement p;
  p.SetTextBlur(5.0f);
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  p.SetShadowBlur(5.0f);
  Canvas canvas;
  p.RenderEffects(canvas.view, kClip, kIdentity, false);
  p.renders = 0;
  int32_t step = 1;
  int64_t moves = 0;
  for (auto _ : state) {
    // Back and forth, so the text stays inside the buffer.
    p.MoveBy(DTPoint{float(step), 0});
    step = -step;
    p.RenderEffects(canvas.view, kClip, kIdentity, false);
    ++moves;
    benchmark::ClobberMemory();
  }
  state.counters["renders"] = double(p.renders) / double(moves > 0 ? moves : 1);
}
BENCHMARK(BM_DragBlurredText)->Unit(benchmark::kMillisecond);

}  // namespace
