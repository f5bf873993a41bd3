#include "rip/MaskPaint.h"

#include "rip/BlendModes.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int32_t kMaskFull = 0x10000;

// The rows and columns common to the views; false when one has no pixels.
bool CommonSize(std::initializer_list<const RasterBitmap*> views, int32_t* rows, int32_t* cols) {
  *rows = INT32_MAX;
  *cols = 0x7FFF;  // row kernels count in 16 bits
  for (const RasterBitmap* v : views) {
    if (!pixel_view_has_pixels(*v)) return false;
    *rows = std::min(*rows, v->height);
    *cols = std::min(*cols, v->width);
  }
  return true;
}

// Calls row(y, cols) for every row common to the views; nothing when one has
// no pixels.
template <class RowFn>
inline void EachCommonRow(std::initializer_list<const RasterBitmap*> views, RowFn row) {
  int32_t rows, cols;
  if (!CommonSize(views, &rows, &cols)) return;
  const auto count = static_cast<int16_t>(cols);
  for (int32_t y = 0; y < rows; ++y) row(y, count);
}

template <class P>
inline P* Row(const RasterBitmap& v, int32_t y) {
  return pixel_view_row<P>(v, y);
}

// --- 16-bit pixels ---------------------------------------------------------------

inline Rgb555Pixel Product(Rgb555Pixel d, Rgb555Pixel s) {
  return make_rgb555(rgb555_flag(s), (rgb555_red(d) * rgb555_red(s)) >> 5,
                     (rgb555_green(d) * rgb555_green(s)) >> 5,
                     (rgb555_blue(d) * rgb555_blue(s)) >> 5);
}

inline Rgb555Pixel Mix(int16_t mode, Rgb555Pixel d, Rgb555Pixel s, int32_t w) {
  return rgb555_blend(d, mode == kRgb555Multiply ? Product(d, s) : s, w);
}

inline bool Known(int16_t mode, int16_t count) {
  return (mode == kRgb555Normal || mode == kRgb555Multiply) && count > 0;
}

inline bool FullNormal(int16_t mode, int32_t o) {
  return mode == kRgb555Normal && o == kMaskFull;
}

// --- The over rule ----------------------------------------------------------------------

inline int32_t Effective(int32_t opacity, uint32_t m) {
  return static_cast<int32_t>(std::clamp<int64_t>((int64_t{opacity} * m + 0x8000) >> 16, 0, 255));
}

inline uint32_t OverArgb(uint32_t d, uint32_t s, int32_t e) {
  if (e == 0) return d;
  const auto b = static_cast<int32_t>(d >> 24);
  if (e == 255 || b == 255) return (s & 0x00FFFFFFu) | (static_cast<uint32_t>(255 - e) << 24);
  int32_t a;
  int64_t w;
  if (b > 0) {
    a = e + ((255 - b) * (255 - e) * 257) / 65536;
    w = (int64_t{e} * 65536) / a;
  } else {
    a = 255;
    w = e * 257;
  }
  uint32_t out = static_cast<uint32_t>(255 - a) << 24;
  for (int sh = 0; sh <= 16; sh += 8) {
    const auto dc = static_cast<int32_t>((d >> sh) & 0xFFu);
    const auto sc = static_cast<int32_t>((s >> sh) & 0xFFu);
    const auto c = static_cast<int32_t>(dc + ((w * (sc - dc) + 0x8000) >> 16));
    out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << sh;
  }
  return out;
}

inline Rgb555Pixel Over555(Rgb555Pixel d, Rgb555Pixel s, int32_t e) {
  if (e == 0) return d;
  if (e == 255) return static_cast<Rgb555Pixel>(s | 0x8000u);
  if (rgb555_flag(d) == 0) {
    return static_cast<Rgb555Pixel>(e >= 128 ? (s | 0x8000u) : (s & 0x7FFFu));
  }
  const int64_t w = int64_t{e} * 257;
  auto move = [w](uint32_t dc, uint32_t sc) {
    const int64_t c = int64_t(dc) + ((w * (int64_t(sc) - int64_t(dc)) + 0x8000) >> 16);
    return static_cast<uint32_t>(std::clamp<int64_t>(c, 0, 31));
  };
  return make_rgb555(1, move(rgb555_red(d), rgb555_red(s)), move(rgb555_green(d), rgb555_green(s)),
                     move(rgb555_blue(d), rgb555_blue(s)));
}

}  // namespace

// --- 32-bit view drivers ------------------------------------------------------------

void mask_view_paint_mode(const RasterBitmap& mask, RasterBitmap* dest, uint32_t colour,
                          int16_t mode, int32_t opacity) {
  EachCommonRow({&mask, dest}, [&](int32_t y, int16_t cols) {
    argb_row_paint_masked(mode, opacity, Row<uint32_t>(*dest, y), colour, Row<uint8_t>(mask, y),
                          cols);
  });
}

void mask_view_paint_behind(const RasterBitmap& mask, RasterBitmap* dest, uint32_t colour,
                            int32_t opacity) {
  EachCommonRow({&mask, dest}, [&](int32_t y, int16_t cols) {
    argb_row_paint_behind_masked(opacity, Row<uint32_t>(*dest, y), colour, Row<uint8_t>(mask, y),
                                 cols);
  });
}

void argb_view_blend_masked(const RasterBitmap& source, const RasterBitmap& mask,
                            RasterBitmap* dest, int16_t mode, int32_t opacity) {
  EachCommonRow({&source, &mask, dest}, [&](int32_t y, int16_t cols) {
    argb_row_blend_masked(mode, opacity, Row<uint32_t>(*dest, y), Row<uint32_t>(source, y),
                          Row<uint8_t>(mask, y), cols);
  });
}

void argb_view_blend(const RasterBitmap& source, RasterBitmap* dest, int16_t mode,
                     int32_t opacity) {
  EachCommonRow({&source, dest}, [&](int32_t y, int16_t cols) {
    argb_row_blend(mode, opacity, Row<uint32_t>(*dest, y), Row<uint32_t>(source, y), cols);
  });
}

void argb_view_paint_by_alpha(const RasterBitmap& coverage, RasterBitmap* dest, int16_t mode,
                              int32_t opacity, uint32_t colour) {
  EachCommonRow({&coverage, dest}, [&](int32_t y, int16_t cols) {
    argb_row_paint_by_alpha(mode, opacity, Row<uint32_t>(*dest, y), Row<uint32_t>(coverage, y),
                            cols, colour);
  });
}

void argb_view_behind_masked(const RasterBitmap& source, const RasterBitmap& mask,
                             RasterBitmap* dest, int32_t opacity) {
  EachCommonRow({&source, &mask, dest}, [&](int32_t y, int16_t cols) {
    argb_row_behind_masked(opacity, Row<uint32_t>(*dest, y), Row<uint32_t>(source, y),
                           Row<uint8_t>(mask, y), cols);
  });
}

void argb_view_behind(const RasterBitmap& source, RasterBitmap* dest, int32_t opacity) {
  EachCommonRow({&source, dest}, [&](int32_t y, int16_t cols) {
    argb_row_behind(opacity, Row<uint32_t>(*dest, y), Row<uint32_t>(source, y), cols);
  });
}

void argb_view_fill_behind(RasterBitmap* view, uint32_t colour, int32_t opacity) {
  EachCommonRow({view}, [&](int32_t y, int16_t cols) {
    argb_row_fill_behind(opacity, Row<uint32_t>(*view, y), colour, cols);
  });
}

// --- 16-bit view drivers ----------------------------------------------------------------

void rgb555_view_blend_masked(const RasterBitmap& source, const RasterBitmap& mask,
                              RasterBitmap* dest, int16_t mode, int32_t opacity) {
  EachCommonRow({&source, &mask, dest}, [&](int32_t y, int16_t cols) {
    rgb555_row_blend_masked(mode, opacity, Row<Rgb555Pixel>(*dest, y), Row<Rgb555Pixel>(source, y),
                            Row<uint8_t>(mask, y), cols);
  });
}

void rgb555_view_blend(const RasterBitmap& source, RasterBitmap* dest, int16_t mode,
                       int32_t opacity) {
  EachCommonRow({&source, dest}, [&](int32_t y, int16_t cols) {
    rgb555_row_blend_flagged(mode, opacity, Row<Rgb555Pixel>(*dest, y), Row<Rgb555Pixel>(source, y),
                             cols);
  });
}

void rgb555_view_paint_flagged(const RasterBitmap& coverage, RasterBitmap* dest, int16_t mode,
                               int32_t opacity, Rgb555Pixel colour) {
  EachCommonRow({&coverage, dest}, [&](int32_t y, int16_t cols) {
    rgb555_row_paint_flagged(mode, opacity, Row<Rgb555Pixel>(*dest, y),
                             Row<Rgb555Pixel>(coverage, y), cols, colour);
  });
}

// --- The over rule -------------------------------------------------------------------------

void argb_view_paint_masked(RasterBitmap* dest, const RasterBitmap& source,
                            const RasterBitmap& mask, int32_t opacity) {
  EachCommonRow({dest, &source, &mask}, [&](int32_t y, int16_t cols) {
    uint32_t* d = Row<uint32_t>(*dest, y);
    const uint32_t* s = Row<uint32_t>(source, y);
    const uint8_t* m = Row<uint8_t>(mask, y);
    for (int32_t x = 0; x < cols; ++x) d[x] = OverArgb(d[x], s[x], Effective(opacity, m[x]));
  });
}

void argb_view_paint_colour_masked(RasterBitmap* dest, const RasterBitmap& mask, int32_t opacity,
                                   uint32_t colour) {
  EachCommonRow({&mask, dest}, [&](int32_t y, int16_t cols) {
    uint32_t* d = Row<uint32_t>(*dest, y);
    const uint8_t* m = Row<uint8_t>(mask, y);
    for (int32_t x = 0; x < cols; ++x) d[x] = OverArgb(d[x], colour, Effective(opacity, m[x]));
  });
}

void rgb555_view_paint_masked(RasterBitmap* dest, const RasterBitmap& source,
                              const RasterBitmap& mask, int32_t opacity) {
  EachCommonRow({dest, &source, &mask}, [&](int32_t y, int16_t cols) {
    Rgb555Pixel* d = Row<Rgb555Pixel>(*dest, y);
    const Rgb555Pixel* s = Row<Rgb555Pixel>(source, y);
    const uint8_t* m = Row<uint8_t>(mask, y);
    for (int32_t x = 0; x < cols; ++x) d[x] = Over555(d[x], s[x], Effective(opacity, m[x]));
  });
}

void rgb555_view_paint_colour_masked(RasterBitmap* dest, const RasterBitmap& mask, int32_t opacity,
                                     Rgb555Pixel colour) {
  EachCommonRow({&mask, dest}, [&](int32_t y, int16_t cols) {
    Rgb555Pixel* d = Row<Rgb555Pixel>(*dest, y);
    const uint8_t* m = Row<uint8_t>(mask, y);
    for (int32_t x = 0; x < cols; ++x) d[x] = Over555(d[x], colour, Effective(opacity, m[x]));
  });
}

// --- 16-bit row blenders --------------------------------------------------------------------

Rgb555Pixel rgb555_blend(Rgb555Pixel d, Rgb555Pixel s, int32_t weight) {
  if (weight >= kMaskFull) return s;
  if (weight <= 0) return d;
  const int32_t w = weight >> 1;
  auto mix = [w](uint32_t dc, uint32_t sc) {
    const int32_t c = static_cast<int32_t>(dc) +
                      (((static_cast<int32_t>(sc) - static_cast<int32_t>(dc)) * w + 0x4000) >> 15);
    return static_cast<uint32_t>(c);
  };
  return make_rgb555(rgb555_flag(d), mix(rgb555_red(d), rgb555_red(s)),
                     mix(rgb555_green(d), rgb555_green(s)), mix(rgb555_blue(d), rgb555_blue(s)));
}

void rgb555_row_blend_coverage(int16_t mode, int32_t o, Rgb555Pixel* dest,
                               const Rgb555Pixel* source, const int32_t* coverage, int16_t count) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = coverage[i];
    dest[i] = full ? rgb555_blend(dest[i], source[i], v)
                   : Mix(mode, dest[i], source[i], coverage_weight(v, o));
  }
}

void rgb555_row_blend_masked(int16_t mode, int32_t o, Rgb555Pixel* dest, const Rgb555Pixel* source,
                             const uint8_t* mask, int16_t count) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t m = mask[i];
    if (m == 0) continue;
    if (full) {
      dest[i] =
          m == 255 ? source[i] : rgb555_blend(dest[i], source[i], static_cast<int32_t>(m * 257u));
    } else {
      dest[i] = Mix(mode, dest[i], source[i], byte_weight(m, o));
    }
  }
}

void rgb555_row_blend_flagged(int16_t mode, int32_t o, Rgb555Pixel* dest, const Rgb555Pixel* source,
                              int16_t count) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    if (rgb555_flag(source[i]) == 0) continue;
    dest[i] = full ? source[i] : Mix(mode, dest[i], source[i], o);
  }
}

void rgb555_row_paint_flagged(int16_t mode, int32_t o, Rgb555Pixel* dest,
                              const Rgb555Pixel* coverage, int16_t count, Rgb555Pixel colour) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    if (rgb555_flag(coverage[i]) == 0) continue;
    dest[i] = full ? colour : Mix(mode, dest[i], colour, o);
  }
}

void rgb555_row_paint_coverage(int16_t mode, int32_t o, Rgb555Pixel* dest, Rgb555Pixel colour,
                               const int32_t* coverage, int16_t count) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = coverage[i];
    if (!full) {
      dest[i] = Mix(mode, dest[i], colour, coverage_weight(v, o));
      continue;
    }
    if (v >= kMaskFull) {
      dest[i] = colour;
    } else if (v > 0) {
      const int32_t f = v >> 1;
      const Rgb555Pixel d = dest[i];
      auto move = [f, colour](uint32_t c, uint32_t k) {
        const auto ci = static_cast<int32_t>(c);
        return static_cast<uint32_t>(colour == 0
                                         ? ci - ((ci * f) >> 15)
                                         : ci + (((static_cast<int32_t>(k) - ci) * f) >> 15));
      };
      dest[i] = make_rgb555(rgb555_flag(d), move(rgb555_red(d), rgb555_red(colour)),
                            move(rgb555_green(d), rgb555_green(colour)),
                            move(rgb555_blue(d), rgb555_blue(colour)));
    }
  }
}

void rgb555_row_paint_masked(int16_t mode, int32_t o, Rgb555Pixel* dest, Rgb555Pixel colour,
                             const uint8_t* mask, int16_t count) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t m = mask[i];
    if (m == 0) continue;
    if (!full) {
      dest[i] = Mix(mode, dest[i], colour, byte_weight(m, o));
    } else if (m == 255) {
      dest[i] = static_cast<Rgb555Pixel>((dest[i] & 0x8000u) | (colour & 0x7FFFu));
    } else {
      dest[i] = rgb555_blend(dest[i], colour, static_cast<int32_t>(m * 257u));
    }
  }
}

void rgb555_row_paint_inverse_masked(int16_t mode, int32_t o, Rgb555Pixel* dest, Rgb555Pixel colour,
                                     const uint8_t* mask, int16_t count) {
  if (!Known(mode, count)) return;
  const bool full = FullNormal(mode, o);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t k = 255u - mask[i];
    if (k == 0) continue;
    if (!full) {
      dest[i] = Mix(mode, dest[i], colour, byte_weight(k, o));
    } else if (k == 255) {
      dest[i] = colour;
    } else {
      dest[i] = rgb555_blend(dest[i], colour, static_cast<int32_t>(k * 257u));
    }
  }
}

void rgb555_row_fill(int16_t mode, int32_t o, Rgb555Pixel* dest, Rgb555Pixel colour,
                     int16_t count) {
  if (!Known(mode, count)) return;
  if (FullNormal(mode, o)) {
    std::fill(dest, dest + count, colour);
    return;
  }
  for (int32_t i = 0; i < count; ++i) dest[i] = Mix(mode, dest[i], colour, o);
}
