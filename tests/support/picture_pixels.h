// The pixels of a test's picture: all of them read back, or noise written
// in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"

namespace bwtest {

// Every pixel, row by row from the top, as the colour plane holds it.
inline std::vector<uint32_t> PicturePixels(canvas* c) {
  std::vector<uint32_t> px(size_t(c->width) * size_t(c->height));
  for (int32_t y = 0; y < c->height; ++y)
    ReadPictureRow(colour_plane_of(c), y, 0, c->width, &px[size_t(y) * size_t(c->width)]);
  return px;
}

// A new opaque picture of noise from `seed`, so that no writer's run-length
// coding can shrink it much; null when it cannot be made.
inline canvas* NoisePicture(int32_t height, int32_t width, const std::string& path, uint32_t seed) {
  canvas* c = NewPicture(height, width, path.c_str(), 0xFF000000u, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t& p : row) p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  return c;
}

}  // namespace bwtest
