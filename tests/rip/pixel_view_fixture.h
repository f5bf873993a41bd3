// Views over a test's own pixel buffers, for the pixel-view tests.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/PixelView.h"

namespace viewtest {

// A caller's buffer described as a view of width x height pixels of P,
// `row_pixels` apart (the width when 0).
template <class P>
RasterBitmap Borrow(std::vector<P>& buffer, int32_t width, int32_t height, bool top_down = true,
                    int32_t row_pixels = 0) {
  if (row_pixels == 0) row_pixels = width;
  RasterBitmap v;
  init_pixmap(&v, buffer.data(), row_pixels * static_cast<int32_t>(sizeof(P)), width, height,
              static_cast<int32_t>(sizeof(P) * 8), static_cast<int32_t>(sizeof(P)), top_down, 0);
  return v;
}

}  // namespace viewtest
