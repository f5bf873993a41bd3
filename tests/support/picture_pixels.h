// Every pixel of a test's picture, row by row from the top, as its colour
// plane holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "rip/PicDB.h"

namespace bwtest {

inline std::vector<uint32_t> PicturePixels(canvas* c) {
  std::vector<uint32_t> px(size_t(c->width) * size_t(c->height));
  for (int32_t y = 0; y < c->height; ++y)
    ReadPictureRow(colour_plane_of(c), y, 0, c->width, &px[size_t(y) * size_t(c->width)]);
  return px;
}

}  // namespace bwtest
