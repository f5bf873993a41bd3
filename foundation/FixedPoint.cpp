#include "foundation/FixedPoint.h"

uint32_t pack_point(PointPair p) {
  return (static_cast<uint32_t>(p.first) << 16) | (static_cast<uint32_t>(p.second) & 0xFFFFu);
}

void unpack_point(uint32_t word, int32_t out[2]) {
  out[0] = static_cast<int16_t>(word >> 16);
  out[1] = static_cast<int16_t>(word & 0xFFFFu);
}

bool point_in_xywh_rect(const XYWHRect& r, int32_t px, int32_t py) {
  // Edges are summed in 64 bits so a rectangle reaching past INT_MAX stays whole.
  const int64_t right = int64_t(r.x) + r.width;
  const int64_t bottom = int64_t(r.y) + r.height;
  return px >= r.x && px <= right && py >= r.y && py <= bottom;
}
