// Mip-map pyramids: reduced copies (levels) of a picture for sampling at
// small scales, so that a pattern or a nozzle image drawn small does not
// alias.
//
// The source is divided into a grid of cells (one image a cell; a pattern is
// one cell). Level 0 is the source itself. Levels 1 and up of every cell live
// in one extra picture, the atlas: each cell has its own column strip, and the
// levels of a cell are stacked one under the other, each with one border
// column and row that repeat the cell's last pixels. Each level halves the
// previous one (rounding up) until a cell is 1 x 1, at most 13 levels.
//
// Sampling picks the nearest level and reads it bilinearly; there is no
// blending between levels.
//
// Main thread only, except mip_sample, which reads like the samplers do.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"

class IMip {
 public:
  virtual ~IMip();
  // A packed pixel of cell k at (x, y) (16.16, cell-local) and level number
  // `level` (16.16).
  virtual uint32_t sample(int32_t x, int32_t y, int32_t level, int32_t cell) = 0;
};

constexpr int kMipMaxLevels = 13;

struct MipCellOrigin {
  int16_t top;
  int16_t left;
};

struct MipLevelSize {
  int32_t width;   // 16.16
  int32_t height;  // 16.16
};

class Mip : public IMip {
 public:
  Mip();
  ~Mip() override;  // mip_clear
  Mip(const Mip&) = delete;
  Mip& operator=(const Mip&) = delete;

  uint32_t sample(int32_t x, int32_t y, int32_t level, int32_t cell) override;

  // The layer sampled at level 0; not owned.
  const SampleLayer* source = nullptr;
  // Levels 1 and up: the atlas picture (owned) and the layer record that
  // describes it for the samplers. atlas.colour is null without an atlas.
  SampleLayer atlas;
  TilePicture* atlas_picture = nullptr;
  // Row of the atlas where level i of every cell begins (0 for level 0).
  int32_t level_offset[kMipMaxLevels] = {};
  // A cell's size at level i in pixels, with the border column and row for
  // i >= 1.
  int32_t level_width[kMipMaxLevels] = {};
  int32_t level_height[kMipMaxLevels] = {};
  // The exact cell size at level i: the level-0 size shifted right by i.
  MipLevelSize level_size[kMipMaxLevels] = {};
  // cols x rows entries, row-major (owned).
  MipCellOrigin* cell_origins = nullptr;
  int32_t cols = 0;
  int32_t rows = 0;
  // Levels including level 0 (0 before building or after a failed build).
  int32_t level_count = 0;
  // Opacity-weighted reduction (nozzles) instead of plain averages (patterns).
  uint8_t weighted = 0;
};

// Lays out the levels of a cols x rows grid over the source and creates the
// atlas (filled with 0xFFFFFFFF until updated). False, with the Mip usable at
// level 0 at most, when the grid is empty or finer than the pixels (level
// count 0), when the cell table cannot be allocated (level count 0), or when
// the atlas cannot be made, including an atlas wider or taller than a picture
// can be (level count 1).
bool mip_build(Mip* mip, const SampleLayer* source, bool weighted, int32_t cols, int32_t rows);
// mip_update_cell for every cell. False when any reduction failed.
bool mip_update_all(Mip* mip, const IntRect* rect);
// Rebuilds levels 1 and up of cell k when the cell meets `rect` (source
// pixels, half-open; null: the whole cell). False when a tile could not be
// read or written (the cell's levels are then incomplete).
bool mip_update_cell(Mip* mip, const IntRect* rect, int32_t cell);
// Level l = nearest to `level` (16.16), clamped to the levels built; the
// point is wrapped or clamped into the source's bounds. 0 for a cell outside
// the grid or a Mip that was never built.
uint32_t mip_sample(Mip* mip, int32_t x, int32_t y, int32_t level, int32_t cell);
// Frees the atlas and the cell table; level count 0.
void mip_clear(Mip* mip);

// One level's reduction of a 2 x 2 block (exposed for the reducers' tests):
// plain, each byte the floor of the mean; weighted, colour weighted by
// opacity (255 - T, or T when inverted) and top byte from the mean opacity.
uint32_t mip_reduce_plain(const uint32_t top[2], const uint32_t bottom[2]);
uint32_t mip_reduce_weighted(const uint32_t top[2], const uint32_t bottom[2], bool inverted);
