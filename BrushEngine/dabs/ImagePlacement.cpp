#include "BrushEngine/dabs/ImagePlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrushEngine/dabs/Nozzles.h"
#include "rip/MipMap.h"

namespace {

constexpr double kTurn = 6.28318530717958;
constexpr EnginePixel kTransparent = 0xFF000000u;

// trunc(p x q / 65536), the product in double precision.
int32_t mul16(int32_t p, int32_t q) {
  return static_cast<int32_t>(
      std::trunc(static_cast<double>(p) * static_cast<double>(q) / 65536.0));
}

int32_t round16(int32_t v) {
  return static_cast<int32_t>((static_cast<int64_t>(v) + 0x8000) >> 16);
}

int32_t fixed_of(int32_t whole) {
  return static_cast<int32_t>(static_cast<uint32_t>(whole) << 16);
}

// Slope in 16.16 per row between two corners; 0 when their rows are equal.
int32_t edge_slope(const LongPoint& from, int32_t from_row, const LongPoint& to, int32_t to_row) {
  if (to_row == from_row) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(to.x) - from.x) / (to_row - from_row));
}

}  // namespace

void apply_affine(const affine_2x3& m, const LongPoint& in, LongPoint* out) {
  const double x = in.x, y = in.y;
  const int32_t ox = static_cast<int32_t>(std::trunc(m.a * x / 65536.0)) + m.tx +
                     static_cast<int32_t>(std::trunc(m.b * y / 65536.0));
  const int32_t oy = static_cast<int32_t>(std::trunc(m.d * x / 65536.0)) + m.ty +
                     static_cast<int32_t>(std::trunc(m.e * y / 65536.0));
  out->x = ox;
  out->y = oy;
}

QDRect place_transformed_image(image_placement* p, const QDRect& element, int32_t pos_x,
                               int32_t pos_y, int32_t hot_x, int32_t hot_y, int32_t scale,
                               uint16_t angle) {
  p->hot_x = hot_x;
  p->hot_y = hot_y;
  p->pos_x = pos_x;
  p->pos_y = pos_y;
  p->scale_x = p->scale_y = std::max(scale, 256);
  p->angle = angle;
  const int32_t sx = p->scale_x, sy = p->scale_y;

  const double radians = angle * (1.0 / 65536.0) * kTurn;
  const double sine = std::sin(radians), cosine = std::cos(radians);
  const int32_t s16 = static_cast<int32_t>(std::trunc(sine * 65536.0 + 0.5));
  const int32_t c16 = static_cast<int32_t>(std::trunc(cosine * 65536.0 + 0.5));
  const int32_t ix = static_cast<int32_t>(std::trunc(65536.0 / sx * 65536.0));
  const int32_t iy = static_cast<int32_t>(std::trunc(65536.0 / sy * 65536.0));

  affine_2x3& m = p->to_image;
  m.a = mul16(c16, ix);
  m.b = mul16(-s16, iy);
  m.d = mul16(s16, ix);
  m.e = mul16(c16, iy);
  m.tx = hot_x + mul16(-pos_x, m.a) + mul16(-pos_y, m.b);
  m.ty = hot_y + mul16(-pos_x, m.d) + mul16(-pos_y, m.e);

  affine_2x3& f = p->to_picture;
  f.a = mul16(sx, c16);
  f.b = mul16(sy, s16);
  f.d = mul16(sx, -s16);
  f.e = mul16(sy, c16);
  f.tx = pos_x + mul16(-hot_x, f.a) + mul16(-hot_y, f.b);
  f.ty = pos_y + mul16(-hot_x, f.d) + mul16(-hot_y, f.e);

  // The unrotated box, its corners in the cyclic order TL, TR, BR, BL.
  const int32_t left = pos_x - mul16(sx, hot_x - fixed_of(element.left));
  const int32_t top = pos_y - mul16(sy, hot_y - fixed_of(element.top));
  const int32_t right = left + mul16(sx, fixed_of(element.right - element.left));
  const int32_t bottom = top + mul16(sy, fixed_of(element.bottom - element.top));
  const LongPoint box[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};

  // The corner that is top-most after the rotation comes first; angle 0
  // counts as a full turn.
  const int32_t turn = angle == 0 ? 0x10000 : angle;
  int first = 0;
  if (turn <= 16384)
    first = 1;
  else if (turn <= 32768)
    first = 2;
  else if (turn <= 49152)
    first = 3;

  const double px = pos_x / 65536.0, py = pos_y / 65536.0;
  for (int i = 0; i < 4; ++i) {
    const LongPoint& c = box[(first + i) % 4];
    const double dx = (c.x - static_cast<double>(pos_x)) / 65536.0;
    const double dy = (c.y - static_cast<double>(pos_y)) / 65536.0;
    p->corners[i].x =
        static_cast<int32_t>(std::trunc((px + dy * sine + dx * cosine) * 65536.0 + 0.5));
    p->corners[i].y =
        static_cast<int32_t>(std::trunc((py - dx * sine + dy * cosine) * 65536.0 + 0.5));
  }

  QDRect covered;
  covered.top = static_cast<int16_t>(round16(p->corners[0].y));
  covered.left = static_cast<int16_t>(round16(p->corners[3].x));
  covered.bottom = static_cast<int16_t>(round16(p->corners[2].y));
  covered.right = static_cast<int16_t>(round16(p->corners[1].x));
  return covered;
}

int32_t mip_level_for_scale(int32_t scale) {
  const double s = std::max(scale, 256);
  return static_cast<int32_t>(std::trunc(std::log2(65536.0 / s) * 65536.0 + 0.5));
}

bool render_transformed_image(const image_placement* p, PaintTarget* target,
                              const element_image& image, QDRect* element, int32_t scale,
                              int32_t element_index, uint8_t channel, uint8_t tint, uint8_t opacity,
                              const nozzle_element_grid& grid, placement_row_sink_t sink) {
  if (p == nullptr || element == nullptr) return false;
  if (sink == nullptr) sink = put_nozzle_row;

  // The element's own extent in image coordinates; points outside it are
  // transparent.
  const int32_t in_left = fixed_of(element->left), in_top = fixed_of(element->top);
  const int32_t in_right = fixed_of(element->right), in_bottom = fixed_of(element->bottom);

  const bool use_mip = image.mip != nullptr && image.mip_enabled;
  const int32_t level = use_mip ? mip_level_for_scale(scale) : 0;
  int32_t shift_x = 0, shift_y = 0;
  const auto& e = engine_state();
  if (!use_mip) {
    const int32_t columns = grid.columns > 0 ? grid.columns : 1;
    const int32_t cell_left = (element_index % columns) * grid.width;
    const int32_t cell_top = (element_index / columns) * grid.height;
    shift_x = fixed_of(cell_left - element->left);
    shift_y = fixed_of(cell_top - element->top);
    const int16_t w = static_cast<int16_t>(element->right - element->left);
    const int16_t h = static_cast<int16_t>(element->bottom - element->top);
    element->left = static_cast<int16_t>(cell_left);
    element->top = static_cast<int16_t>(cell_top);
    element->right = static_cast<int16_t>(cell_left + w);
    element->bottom = static_cast<int16_t>(cell_top + h);
  }
  auto sample = [&](int32_t x, int32_t y) -> EnginePixel {
    if (x < in_left || x >= in_right || y < in_top || y >= in_bottom) return kTransparent;
    if (use_mip) return image.mip->sample(x, y, level, element_index);
    if (e.callbacks.sample_tile_store == nullptr || image.sheet == nullptr) return kTransparent;
    return e.callbacks.sample_tile_store(image.sheet, x + shift_x, y + shift_y);
  };

  const LongPoint* c = p->corners;
  const int32_t y0 = round16(c[0].y), y1 = round16(c[1].y), y2 = round16(c[2].y),
                y3 = round16(c[3].y);
  const int32_t covered_width = round16(c[1].x) - round16(c[3].x);
  const int32_t capacity = std::max(covered_width, 0) + 3;
  std::vector<EnginePixel> row;
  try {
    row.resize(static_cast<size_t>(capacity));
  } catch (const std::bad_alloc&) {
    return false;
  }

  int32_t slope_left = edge_slope(c[0], y0, c[3], y3);
  int32_t slope_right = edge_slope(c[0], y0, c[1], y1);
  const int32_t centre =
      static_cast<int32_t>((static_cast<uint32_t>(c[0].y) & 0xFFFF0000u) | 0x8000u);
  const int64_t lead = static_cast<int64_t>(centre) - c[0].y;
  int64_t left_x = c[0].x + ((slope_left * lead) >> 16);
  int64_t right_x = c[0].x + ((slope_right * lead) >> 16);

  const affine_2x3& m = p->to_image;
  LongPoint img;
  apply_affine(m, LongPoint{static_cast<int32_t>(left_x), centre}, &img);
  int64_t ix = img.x, iy = img.y;
  int32_t left = round16(static_cast<int32_t>(left_x));

  for (int32_t y = y0; y < y2; ++y) {
    if (y == y1) {
      right_x = c[1].x;
      slope_right = edge_slope(c[1], y1, c[2], y2);
    }
    if (y == y3) {
      left_x = c[3].x;
      slope_left = edge_slope(c[3], y3, c[2], y2);
      const int32_t new_left = round16(static_cast<int32_t>(left_x));
      ix += static_cast<int64_t>(m.a) * (new_left - left);
      iy += static_cast<int64_t>(m.d) * (new_left - left);
      left = new_left;
    }
    const int32_t right = round16(static_cast<int32_t>(right_x));
    // A single-pixel row is drawn in both halves (the upper half used to drop
    // it, losing the tip of a rotated element).
    int32_t count = right - left + 1;
    if (count > capacity) count = capacity;
    if (count > 0) {
      int64_t sx = ix, sy = iy;
      for (int32_t i = 0; i < count; ++i) {
        row[static_cast<size_t>(i)] = sample(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
        sx += m.a;
        sy += m.d;
      }
      if (y >= INT16_MIN && y <= INT16_MAX && left >= INT16_MIN && left <= INT16_MAX)
        sink(target, row.data(), static_cast<int16_t>(left), static_cast<int16_t>(y),
             static_cast<int16_t>(count), channel, tint, opacity);
    }
    left_x += slope_left;
    right_x += slope_right;
    const int32_t next_left = round16(static_cast<int32_t>(left_x));
    ix += m.b + static_cast<int64_t>(m.a) * (next_left - left);
    iy += m.e + static_cast<int64_t>(m.d) * (next_left - left);
    left = next_left;
  }
  return true;
}
