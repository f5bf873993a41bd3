#include "app/document/model/FrameMapping.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace frame_mapping_detail {

int32_t trunc32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// 16.16 in, 16.16 out.
int32_t map_fixed(int32_t value, int32_t source, int32_t scale, int32_t dest) {
  const double scaled = (double(value) - double(source)) * double(scale) / 65536.0;
  return trunc32(double(trunc32(scaled)) + double(dest));
}

int16_t map_pixel(int16_t value, int32_t source, int32_t scale, int32_t dest) {
  const int64_t mapped = map_fixed(int32_t(value) * 65536, source, scale, dest);
  return static_cast<int16_t>(std::clamp<int64_t>((mapped + 0x8000) >> 16, 0, INT16_MAX));
}

int16_t scale_length(int16_t* length, int32_t scale) {
  const int64_t scaled = trunc32(double(*length) * double(scale));
  const int64_t rounded = (scaled + 0x8000) >> 16;  // floor, also below 0
  *length = static_cast<int16_t>(std::clamp<int64_t>(rounded, INT16_MIN, INT16_MAX));
  return *length;
}

double map_real(double value, int32_t source, int32_t scale, int32_t dest) {
  const int32_t fixed = trunc32(value * 65536.0 + 0.5);
  return double(map_fixed(fixed, source, scale, dest)) / 65536.0;
}

}  // namespace frame_mapping_detail

void map_point_long(const frame_mapping& m, int32_t* x, int32_t* y) {
  *x = frame_mapping_detail::map_fixed(*x, m.source_x, m.scale_x, m.dest_x);
  *y = frame_mapping_detail::map_fixed(*y, m.source_y, m.scale_y, m.dest_y);
}

void map_point_long(const frame_mapping& m, LongPoint* p) {
  map_point_long(m, &p->x, &p->y);
}

void map_point16(const frame_mapping& m, QDPoint* p) {
  p->h = frame_mapping_detail::map_pixel(p->h, m.source_x, m.scale_x, m.dest_x);
  p->v = frame_mapping_detail::map_pixel(p->v, m.source_y, m.scale_y, m.dest_y);
}

void map_rect16(const frame_mapping& m, QDRect* r) {
  QDPoint top_left{r->top, r->left}, bottom_right{r->bottom, r->right};
  map_point16(m, &top_left);
  map_point16(m, &bottom_right);
  *r = QDRect{top_left.v, top_left.h, bottom_right.v, bottom_right.h};
}

int16_t scale_width16(const frame_mapping& m, int16_t* length) {
  return frame_mapping_detail::scale_length(length, m.scale_x);
}

int16_t scale_height16(const frame_mapping& m, int16_t* length) {
  return frame_mapping_detail::scale_length(length, m.scale_y);
}

void map_real_point(const frame_mapping& m, double* x, double* y) {
  *x = frame_mapping_detail::map_real(*x, m.source_x, m.scale_x, m.dest_x);
  *y = frame_mapping_detail::map_real(*y, m.source_y, m.scale_y, m.dest_y);
}
