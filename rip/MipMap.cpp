#include "rip/MipMap.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

namespace {

constexpr int32_t kMipOne = 0x10000;
constexpr int32_t kHalf = 0x8000;
constexpr int32_t kMaxPictureSide = INT16_MAX;

uint32_t byte_of(uint32_t p, int shift) {
  return (p >> shift) & 0xFF;
}

// A pixel index as a 16.16 pixel centre; indices past the largest picture
// are held at its last pixel (the bounds clamp them anyway).
int32_t centre(int64_t index) {
  index = std::clamp<int64_t>(index, -kMaxPictureSide, kMaxPictureSide - 1);
  return int32_t(index) * kMipOne + kHalf;
}

bool has_atlas(const Mip& m) {
  return m.atlas_picture != nullptr && m.atlas.colour != nullptr;
}

// Cell k's origin at level c: in the source for c = 0, in the atlas above.
LongPoint level_origin(const Mip& m, int32_t k, int c) {
  if (c == 0) return {m.cell_origins[k].left, m.cell_origins[k].top};
  return {k * m.level_width[c], m.level_offset[c]};
}

// Reduces level i - 1 of cell k into level i.
bool reduce_level(Mip& m, int32_t k, int i) {
  const int c = i - 1;
  const SampleLayer* from = c == 0 ? m.source : &m.atlas;
  const LongPoint origin = level_origin(m, k, c);
  const IntRect bounds{origin.x * kMipOne, origin.y * kMipOne,
                       origin.x * kMipOne + m.level_size[c].width,
                       origin.y * kMipOne + m.level_size[c].height};
  const int16_t repeat_offset = int16_t(m.source->repeat_offset >> c);
  const int32_t width = m.level_width[i];
  std::vector<uint32_t> row(size_t(width), 0);
  for (int32_t Y = 0; Y < m.level_height[i]; ++Y) {
    const int32_t y = centre(int64_t(origin.y) + 2 * int64_t(Y));
    for (int32_t X = 0; X < width; ++X) {
      const int32_t x = centre(int64_t(origin.x) + 2 * int64_t(X));
      uint32_t top[2], bottom[2];
      uint16_t fx, fy;
      if (!fetch_plane_2x2(from, kPlaneColour, x, y, &bounds, &repeat_offset, top, bottom, &fx,
                           &fy)) {
        return false;
      }
      row[size_t(X)] = m.weighted != 0
                           ? mip_reduce_weighted(top, bottom, m.source->inverted_transparency != 0)
                           : mip_reduce_plain(top, bottom);
    }
    if (!WritePictureRow(m.atlas_picture, m.level_offset[i] + Y, k * width, width, row.data())) {
      return false;
    }
  }
  return true;
}

}  // namespace

IMip::~IMip() = default;

Mip::Mip() = default;

Mip::~Mip() {
  mip_clear(this);
}

uint32_t Mip::sample(int32_t x, int32_t y, int32_t level, int32_t cell) {
  return mip_sample(this, x, y, level, cell);
}

void mip_clear(Mip* mip) {
  if (mip->atlas_picture != nullptr) FreeTilePicture(mip->atlas_picture);
  mip->atlas_picture = nullptr;
  mip->atlas = SampleLayer{};
  delete[] mip->cell_origins;
  mip->cell_origins = nullptr;
  mip->level_count = 0;
}

uint32_t mip_reduce_plain(const uint32_t top[2], const uint32_t bottom[2]) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sum = byte_of(top[0], shift) + byte_of(top[1], shift) +
                         byte_of(bottom[0], shift) + byte_of(bottom[1], shift);
    out |= (sum / 4) << shift;
  }
  return out;
}

uint32_t mip_reduce_weighted(const uint32_t top[2], const uint32_t bottom[2], bool inverted) {
  const uint32_t px[4] = {top[0], top[1], bottom[0], bottom[1]};
  uint32_t weight[4];
  uint32_t total = 0;
  for (int n = 0; n < 4; ++n) {
    const uint32_t t = px[n] >> 24;
    weight[n] = inverted ? t : 255 - t;
    total += weight[n];
  }
  uint32_t colour = 0;
  uint32_t opacity = 0;
  if (total != 0) {
    for (int shift = 0; shift < 24; shift += 8) {
      uint32_t sum = 0;
      for (int n = 0; n < 4; ++n) sum += weight[n] * byte_of(px[n], shift);
      colour |= (sum / total) << shift;
    }
    opacity = total / 4;
  }
  const uint32_t top_byte = inverted ? opacity : 255 - opacity;
  return colour | (top_byte << 24);
}

bool mip_build(Mip* mip, const SampleLayer* source, bool weighted, int32_t cols, int32_t rows) {
  Mip& m = *mip;
  mip_clear(mip);
  m.source = source;
  m.weighted = weighted ? 1 : 0;
  m.cols = cols;
  m.rows = rows;
  m.level_count = 0;
  if (source == nullptr || cols < 1 || rows < 1) return false;
  int32_t cw = source->width / cols;
  int32_t ch = source->height / rows;
  if (cw < 1 || ch < 1) return false;

  int32_t size_w = cw * kMipOne;
  int32_t size_h = ch * kMipOne;
  int32_t offset = 0;
  for (int i = 0; i < kMipMaxLevels; ++i) {
    m.level_width[i] = i == 0 ? cw : cw + 1;
    m.level_height[i] = i == 0 ? ch : ch + 1;
    m.level_size[i] = {size_w, size_h};
    size_w >>= 1;
    size_h >>= 1;
    m.level_offset[i] = i == 0 ? 0 : offset;
    if (i >= 1) offset += ch + 1;
    ++m.level_count;
    if (cw == 1 && ch == 1) break;
    cw = (cw + 1) / 2;
    ch = (ch + 1) / 2;
  }

  const int64_t cells = int64_t(cols) * rows;
  m.cell_origins = new (std::nothrow) MipCellOrigin[size_t(cells)];
  if (m.cell_origins == nullptr) {
    m.level_count = 0;
    return false;
  }
  for (int64_t k = 0; k < cells; ++k) {
    m.cell_origins[k] = {int16_t((k / cols) * m.level_height[0]),
                         int16_t((k % cols) * m.level_width[0])};
  }
  if (m.level_count == 1) return true;

  // Every cell side by side: a grid of many wide cells can be wider than any
  // picture, and then only level 0 is offered.
  const int64_t atlas_width = int64_t(m.level_width[1]) * cells;
  const int64_t atlas_height = offset;
  if (atlas_width > kMaxPictureSide || atlas_height > kMaxPictureSide) {
    m.level_count = 1;
    return false;
  }
  TilePicture* picture =
      CreateTilePicture(int16_t(atlas_width), int16_t(atlas_height), -1, kPixelARGB, 0.0, 0.0);
  if (picture == nullptr || picture->valid == 0) {
    if (picture != nullptr) FreeTilePicture(picture);
    m.level_count = 1;
    return false;
  }
  m.atlas_picture = picture;
  SampleLayer& a = m.atlas;
  a.width = int16_t(atlas_width);
  a.height = int16_t(atlas_height);
  a.colour = picture;
  a.is_layer = 1;
  a.carries_transparency = source->carries_transparency;
  a.inverted_transparency = source->inverted_transparency;
  a.repeat_on = source->repeat_on;
  a.repeat_mode = source->repeat_mode;
  a.repeat_offset = source->repeat_offset;
  return true;
}

bool mip_update_cell(Mip* mip, const IntRect* rect, int32_t cell) {
  Mip& m = *mip;
  if (!has_atlas(m) || m.level_count < 2) return true;
  if (cell < 0 || int64_t(cell) >= int64_t(m.cols) * m.rows) return true;
  const MipCellOrigin o = m.cell_origins[cell];
  IntRect area{o.left, o.top, o.left + m.level_width[0], o.top + m.level_height[0]};
  if (rect != nullptr) {
    area.left = std::max(area.left, rect->left);
    area.top = std::max(area.top, rect->top);
    area.right = std::min(area.right, rect->right);
    area.bottom = std::min(area.bottom, rect->bottom);
  }
  if (area.right <= area.left || area.bottom <= area.top) return true;
  for (int i = 1; i < m.level_count; ++i) {
    if (!reduce_level(m, cell, i)) return false;
  }
  return true;
}

bool mip_update_all(Mip* mip, const IntRect* rect) {
  bool ok = true;
  const int64_t cells = int64_t(mip->cols) * mip->rows;
  for (int64_t k = 0; k < cells && mip->level_count > 0; ++k) {
    ok = mip_update_cell(mip, rect, int32_t(k)) && ok;
  }
  return ok;
}

uint32_t mip_sample(Mip* mip, int32_t x, int32_t y, int32_t level, int32_t cell) {
  Mip& m = *mip;
  if (m.level_count < 1 || m.source == nullptr || m.cell_origins == nullptr) return 0;
  if (cell < 0 || int64_t(cell) >= int64_t(m.cols) * m.rows) return 0;
  int32_t l = int32_t((int64_t(level) + kHalf) >> 16);
  if (l <= 0) l = 0;
  if (l >= m.level_count) l = m.level_count - 1;
  if (l >= 1 && !has_atlas(m)) l = 0;

  LongPoint p{x, y};
  wrap_fixed_point_in_bounds(m.source, &p, nullptr, nullptr);
  if (l == 0) {
    const MipCellOrigin o = m.cell_origins[cell];
    return sample_tile_store(m.source, p.x + o.left * kMipOne + kHalf,
                             p.y + o.top * kMipOne + kHalf);
  }
  return sample_tile_store(&m.atlas, (p.x >> l) + cell * m.level_width[l] * kMipOne + kHalf,
                           (p.y >> l) + m.level_offset[l] * kMipOne + kHalf);
}
