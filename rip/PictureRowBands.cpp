#include "rip/PictureRowBands.h"

#include <algorithm>
#include <cstring>

#include "rip/PicDB.h"

PictureRowBands::PictureRowBands(TilePicture* p, int32_t x, int32_t count, uint32_t missing,
                                 int32_t band_rows)
    : p_(p),
      x_(x),
      count_(std::max<int32_t>(count, 0)),
      missing_(missing),
      band_rows_(std::max<int32_t>(band_rows, 1)),
      band_(size_t(band_rows_) * size_t(std::max<int32_t>(count_, 1)), missing) {}

void PictureRowBands::ReadBand(int32_t y) {
  const int32_t height = p_ != nullptr && p_->valid ? int32_t{GetTilesDown(p_)} * kTileSize : 0;
  top_ = y;
  rows_ = y < 0 || y >= height ? 1 : std::min(band_rows_, height - y);
  const ptrdiff_t stride = count_;
  if (rows_ == 1 && (y < 0 || y >= height)) {
    std::fill_n(band_.begin(), count_, missing_);
    return;
  }
  if (!GetPictureRows(p_, y, rows_, int16_t(x_), int16_t(count_), band_.data(), stride)) {
    // The parts that could not be had are left as they were: they read as
    // `missing`, the rest as a second read finds them.
    std::fill_n(band_.begin(), size_t(rows_) * size_t(count_), missing_);
    GetPictureRows(p_, y, rows_, int16_t(x_), int16_t(count_), band_.data(), stride);
  }
}

const uint32_t* PictureRowBands::Row(int32_t y) {
  if (rows_ == 0 || y < top_ || y >= top_ + rows_) {
    // Rows asked for upwards (a file stored bottom up) take the band that
    // ends at the row.
    const bool upwards = rows_ != 0 && y == top_ - 1 && y >= 0;
    ReadBand(upwards ? std::max(0, y - band_rows_ + 1) : y);
  }
  return band_.data() + ptrdiff_t{y - top_} * count_;
}

void PictureRowBands::Read(int32_t y, uint32_t* out) {
  std::memcpy(out, Row(y), size_t(count_) * 4);
}
