// Rows of a picture read a band of rows at a time, for readers that take
// whole pictures row after row (the file writers). A whole-width row of a
// large picture is a short run in each of its tiles, which one core pulls
// in much slower than one stream; a band's rows come from each tile as one
// long run (GetPictureRows), and PictureRowBands hands them out from the
// band, which stays in the core's own cache.
//
// A band holds its rows as they were when it was read: the picture is not
// written while its rows are read this way. One thread per reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TilePicture;

// Rows top .. top + rows - 1 into buf, `stride` words from one row to the
// next: the words and the answer of that many GetPictureRow calls
// (rip/PicDB.h), read a tile's run of rows at a time.
bool GetPictureRows(TilePicture* p, int32_t top, int32_t rows, int16_t x, int16_t count,
                    uint32_t* buf, ptrdiff_t stride);

// Eight whole-width rows of an 8,000-pixel picture are 256 KB, half a
// core's second-level cache.
constexpr int32_t kPictureRowBand = 8;

class PictureRowBands {
 public:
  // Rows of `p` over columns x .. x + count - 1. A part the tile store
  // cannot supply reads as `missing`.
  PictureRowBands(TilePicture* p, int32_t x, int32_t count, uint32_t missing,
                  int32_t band_rows = kPictureRowBand);

  // Row y: what GetPictureRow leaves in a row of `missing` words, read once
  // more when it fails (all `missing` for a row off the picture's grid).
  // When y is not in the band at hand the band from y down is read, or the
  // band up to y when y is the row above it. Valid until the next call.
  const uint32_t* Row(int32_t y);
  // The same into `out` (count words).
  void Read(int32_t y, uint32_t* out);

 private:
  void ReadBand(int32_t y);
  TilePicture* p_;
  int32_t x_, count_;
  uint32_t missing_;
  int32_t band_rows_;
  int32_t top_ = 0, rows_ = 0;  // the band at hand
  std::vector<uint32_t> band_;
};
