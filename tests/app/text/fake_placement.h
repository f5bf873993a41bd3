// A placement whose "text" is one solid rectangle in picture pixels, so the
// effect passes can be checked against known coverage. Every render slot
// counts its calls.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/text/TextPlacement.h"
#include "rip/LongRects.h"
#include "rip/PixelView.h"

namespace fake_placement {

class RectPlacement : public CObjectPlacement {
 public:
  explicit RectPlacement(const DTRect& rect, uint32_t fill = 0x00FF0000u,
                         DTCurveTransformation* curve = nullptr)
      : CObjectPlacement(nullptr, &fill, curve) {
    bounds_ = rect;
  }
  ~RectPlacement() override {
    for (RasterBitmap** p : {&text_picture_, &shadow_picture_}) {
      if (*p == nullptr) continue;
      pixel_view_free(*p);
      delete *p;
      *p = nullptr;
    }
  }

  bool RenderCoverage(DTPoint shift, const RasterBitmap& coverage, const IntRect& clip,
                      const DTMatrix& transform) override {
    ++coverage_calls;
    Cover(coverage, clip, transform, shift);
    return true;
  }
  bool RenderShadow(const RasterBitmap& destination, const IntRect& clip, const DTMatrix& transform,
                    bool to_mask) override {
    ++shadow_calls;
    Paint(destination, clip, transform, shadow_offset_, shadow_fill_, to_mask);
    return true;
  }
  bool RenderShadowCoverage(const RasterBitmap& coverage, const IntRect& clip,
                            const DTMatrix& transform) override {
    ++coverage_calls;
    Cover(coverage, clip, transform, shadow_offset_);
    return true;
  }
  bool RenderText(const RasterBitmap& destination, const IntRect& clip, const DTMatrix& transform,
                  bool to_mask, bool) override {
    ++text_calls;
    Paint(destination, clip, transform, DTPoint{0.0f, 0.0f}, text_fill_, to_mask);
    return true;
  }
  bool RenderCoverageAtOrigin(const RasterBitmap& coverage, const IntRect& clip,
                              const DTMatrix& transform) override {
    ++coverage_calls;
    Cover(coverage, clip, transform, DTPoint{0.0f, 0.0f});
    return true;
  }
  void GetInverseScale(float* sx, float* sy) const override {
    *sx = inverse_scale;
    *sy = inverse_scale;
  }

  // The rectangle's pixels in a buffer.
  IntRect Mapped(const DTMatrix& transform, DTPoint shift) const {
    DTRect r = bounds_;
    dt_rect_offset(&r, shift);
    dt_matrix_apply_rect(transform, &r);
    return IntRect{int32_t(std::lround(r.left)), int32_t(std::lround(r.top)),
                   int32_t(std::lround(r.right)), int32_t(std::lround(r.bottom))};
  }

  uint8_t TextState() const { return text_picture_state_; }
  uint8_t ShadowState() const { return shadow_picture_state_; }
  void SetTextOpacity(float o) { text_opacity_ = o; }

  int coverage_calls = 0;
  int shadow_calls = 0;
  int text_calls = 0;
  float inverse_scale = 1.0f;

 private:
  IntRect Clipped(const RasterBitmap& view, const IntRect& clip, const DTMatrix& transform,
                  DTPoint shift) const {
    IntRect r = Mapped(transform, shift);
    sect_long_rect(&r, clip);
    sect_long_rect(&r, IntRect{0, 0, view.width, view.height});
    return r;
  }
  void Cover(const RasterBitmap& view, const IntRect& clip, const DTMatrix& transform,
             DTPoint shift) const {
    const IntRect r = Clipped(view, clip, transform, shift);
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) pixel_view_row<MaskPixel>(view, y)[x] = 255;
  }
  void Paint(const RasterBitmap& view, const IntRect& clip, const DTMatrix& transform,
             DTPoint shift, uint32_t fill, bool to_mask) const {
    const IntRect r = Clipped(view, clip, transform, shift);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      uint32_t* row = pixel_view_row<ArgbPixel>(view, y);
      for (int32_t x = r.left; x < r.right; ++x)
        row[x] = to_mask ? (row[x] & 0x00FFFFFFu) : (fill & 0x00FFFFFFu) | (row[x] & 0xFF000000u);
    }
  }
};

// A top-down 32-bit buffer of one colour and a view on it.
struct Buffer {
  Buffer(int32_t w, int32_t h, uint32_t colour)
      : width(w), height(h), pixels(size_t(w * h), colour) {
    init_pixmap(&view, pixels.data(), w * 4, w, h, 32, 4, true, 0);
  }
  uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y * width + x)]; }
  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
  RasterBitmap view{};
};

// The same for 8-bit coverage.
struct Coverage {
  Coverage(int32_t w, int32_t h) : width(w), height(h), bytes(size_t(w * h), 0xEE) {
    init_pixmap(&view, bytes.data(), w, w, h, 8, 1, true, 0);
  }
  uint8_t At(int32_t x, int32_t y) const { return bytes[size_t(y * width + x)]; }
  int32_t width;
  int32_t height;
  std::vector<uint8_t> bytes;
  RasterBitmap view{};
};

inline constexpr DTMatrix kIdentity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

}  // namespace fake_placement
