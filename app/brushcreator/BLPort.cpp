#include "app/brushcreator/BLPort.h"

#include <algorithm>
#include <memory>

#include "app/framework/PixelHandle.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/surface.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

pf::RegionRect region_rect(const QDRect& r) {
  return pf::RegionRect{r.left, r.top, r.right, r.bottom};
}

QDRect qd_rect_of(const pf::RegionRect& r) {
  return QDRect{pf::clamp_to_int16(r.top), pf::clamp_to_int16(r.left), pf::clamp_to_int16(r.bottom),
                pf::clamp_to_int16(r.right)};
}

bool rect_is_empty(const QDRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

BLPort::BLPort(int32_t width, int32_t height) : legacy_(width, height) {
  ClipRect(QDRect{0, 0, pf::clamp_to_int16(height), pf::clamp_to_int16(width)});
}

void BLPort::Resize(int32_t width, int32_t height) {
  legacy_.width = std::max(width, 0);
  legacy_.height = std::max(height, 0);
  legacy_.pixels.assign(size_t(legacy_.width) * size_t(legacy_.height), 0xFFFFFFu);
  ClipRect(QDRect{0, 0, pf::clamp_to_int16(legacy_.height), pf::clamp_to_int16(legacy_.width)});
}

void BLPort::SetClip(const pf::Region& clip) {
  clip_ = clip;
  clip_.intersect(pf::Region(pf::RegionRect{0, 0, legacy_.width, legacy_.height}));
  port_set_clip(legacy_, qd_rect_of(clip_.bounds()));
}

void BLPort::ClipRect(const QDRect& r) {
  SetClip(pf::Region(region_rect(r)));
}

void BLPort::SetDefaultColors() {
  fore_ = kPortDefaultForeColor;
  SetBackColor(kPortDefaultBackColor);
}

void BLPort::PenNormal() {
  pen_size_ = 1;
  pen_xor_ = false;
}

template <class Draw>
void BLPort::each_clip_rect(const QDRect& area, Draw&& draw) {
  if (rect_is_empty(area)) return;
  pf::Region part(region_rect(area));
  part.intersect(clip_);
  const QDRect kept = legacy_.clip;
  const bool kept_clipped = legacy_.clipped;
  for (const pf::RegionRect& r : part.rects()) {
    port_set_clip(legacy_, qd_rect_of(r));
    draw(r);
  }
  legacy_.clip = kept;
  legacy_.clipped = kept_clipped;
}

template <class Pixel>
void BLPort::each_block_pixel(int32_t left, int32_t top, int32_t width, int32_t height,
                              Pixel&& pixel) {
  const QDRect area{pf::clamp_to_int16(top), pf::clamp_to_int16(left),
                    pf::clamp_to_int16(int64_t(top) + height),
                    pf::clamp_to_int16(int64_t(left) + width)};
  each_clip_rect(area, [&](const pf::RegionRect& r) {
    const int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, legacy_.width);
    const int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, legacy_.height);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x)
        pixel(x - left, y - top, legacy_.pixels[size_t(y) * size_t(legacy_.width) + x]);
  });
}

void BLPort::EraseRect(const QDRect& r) {
  each_clip_rect(r, [&](const pf::RegionRect&) { port_paint_rect(legacy_, r, back_); });
}

void BLPort::PaintRect(const QDRect& r, uint32_t rgb) {
  each_clip_rect(r, [&](const pf::RegionRect&) { port_paint_rect(legacy_, r, rgb); });
}

void BLPort::Line(int32_t h0, int32_t v0, int32_t h1, int32_t v1, uint32_t rgb) {
  const QDRect span{pf::clamp_to_int16(std::min(v0, v1)), pf::clamp_to_int16(std::min(h0, h1)),
                    pf::clamp_to_int16(std::max(v0, v1) + 1),
                    pf::clamp_to_int16(std::max(h0, h1) + 1)};
  each_clip_rect(span, [&](const pf::RegionRect&) { port_line(legacy_, h0, v0, h1, v1, rgb); });
}

void BLPort::DrawText(const std::wstring& text, int16_t size, int32_t left, int32_t top,
                      int32_t room, uint32_t rgb) {
  if (text.empty() || room <= 0) return;
  int32_t w = 0, h = 0;
  if (pf::GetThemeTextDimensions(text, size, &w, &h) != pf::kNoErr) return;
  const std::wstring shown = pf::TruncateThemeText(text, size, room);
  const QDRect area{pf::clamp_to_int16(top), pf::clamp_to_int16(left),
                    pf::clamp_to_int16(int64_t(top) + h), pf::clamp_to_int16(int64_t(left) + room)};
  const pf::cg::ColorComponents ink{double((rgb >> 16) & 0xFF) / 255.0,
                                    double((rgb >> 8) & 0xFF) / 255.0, double(rgb & 0xFF) / 255.0,
                                    1.0};
  each_clip_rect(area, [&](const pf::RegionRect& r) {
    pf::cg::Context context(legacy_.pixels.data(), legacy_.width, legacy_.height,
                            legacy_.width * 4);
    context.ClipToRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    pf::draw_theme_text_line(&context, shown, size, left, top, ink);
  });
  // The context writes opaque words; the port keeps the top byte clear.
  const int32_t y0 = std::max<int32_t>(area.top, 0),
                y1 = std::min<int32_t>(area.bottom, legacy_.height);
  const int32_t x0 = std::max<int32_t>(area.left, 0),
                x1 = std::min<int32_t>(area.right, legacy_.width);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x)
      legacy_.pixels[size_t(y) * size_t(legacy_.width) + x] &= 0xFFFFFF;
}

void BLPort::DrawControl(pf::ControlRef control) {
  if (control == nullptr || !pf::IsControlVisible(control)) return;
  const QDRect b = control->bounds;
  if (rect_is_empty(b)) return;
  // Only the part the clip leaves is drawn: the look goes into a buffer
  // over that part (what the port shows there first), then is laid in.
  pf::Region part(region_rect(b));
  part.intersect(clip_);
  if (part.empty()) return;
  const pf::RegionRect box = part.bounds();
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  pf::Surface look(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      look.pixels()[size_t(y) * size_t(w) + x] =
          legacy_.pixel(box.left + x, box.top + y) & 0xFFFFFF;
  if (!pf::draw_control_into(control, &look, box.left, box.top)) return;
  each_clip_rect(b, [&](const pf::RegionRect& r) {
    const int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, legacy_.width);
    const int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, legacy_.height);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x)
        legacy_.pixels[size_t(y) * size_t(legacy_.width) + x] =
            look.pixel(x - box.left, y - box.top) & 0xFFFFFF;
  });
}

void BLPort::BlendArgb(const uint32_t* argb, int32_t width, int32_t height, int32_t left,
                       int32_t top) {
  if (argb == nullptr || width <= 0 || height <= 0) return;
  each_block_pixel(left, top, width, height, [&](int32_t col, int32_t row, uint32_t& d) {
    const uint32_t s = argb[size_t(row) * size_t(width) + size_t(col)];
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      // Rounded: a full alpha copies the source exactly.
      out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
    }
    d = out;
  });
}

void BLPort::CopyMasked(const uint32_t* pixels, int32_t row_pixels, int32_t width, int32_t height,
                        int32_t left, int32_t top, const uint32_t* mask, int32_t mask_row_pixels) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  each_block_pixel(left, top, width, height, [&](int32_t col, int32_t row, uint32_t& d) {
    const uint32_t s = pixels[size_t(row) * size_t(row_pixels) + size_t(col)];
    if (mask == nullptr) {
      d = s & 0xFFFFFFu;
      return;
    }
    const uint32_t m = mask[size_t(row) * size_t(mask_row_pixels) + size_t(col)];
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      const uint32_t mc = (m >> shift) & 0xFF;
      out |= ((sc * (255 - mc) + dc * mc + 127) / 255) << shift;
    }
    d = out;
  });
}

void BLPort::DrawPixelHandle(pf::Handle pixels, const QDRect& dest) {
  if (pixels == nullptr) return;
  each_clip_rect(dest, [&](const pf::RegionRect&) { draw_pixel_handle(pixels, dest, legacy_); });
}

void BLPort::DrawThroughSurface(
    const QDRect& area,
    const std::function<void(pf::Surface& pixels, int32_t left, int32_t top)>& draw) {
  const int32_t x0 = std::max<int32_t>(area.left, 0),
                x1 = std::min<int32_t>(area.right, legacy_.width);
  const int32_t y0 = std::max<int32_t>(area.top, 0),
                y1 = std::min<int32_t>(area.bottom, legacy_.height);
  if (x1 <= x0 || y1 <= y0) return;
  const int32_t w = x1 - x0;
  pf::Surface pixels(w, y1 - y0);
  for (int32_t y = y0; y < y1; ++y)
    std::copy_n(legacy_.pixels.data() + size_t(y) * size_t(legacy_.width) + x0, w,
                pixels.pixels() + size_t(y - y0) * size_t(w));
  draw(pixels, x0, y0);
  each_block_pixel(x0, y0, w, y1 - y0, [&](int32_t column, int32_t row, uint32_t& pixel) {
    pixel = pixels.pixels()[size_t(row) * size_t(w) + size_t(column)] & 0xFFFFFFu;
  });
}

}  // namespace Quarn::Brushwerk::BrushCreator
