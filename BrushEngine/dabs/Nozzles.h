// Image-hose nozzle stamping: each dab of an image-hose stroke stamps one
// element of the current nozzle, a sheet of equally sized images laid out in
// a grid. Up to three ranks index the sheet; each rank's element comes from a
// controlling value of the stroke (a 16.16 fraction) or from a counter that
// steps through the rank. An element is composited into the target picture
// (layer or canvas colour plane, or the current channel's byte plane), or,
// rotated or scaled, placed through ImagePlacement.h, which calls back
// put_nozzle_row for every row.
//
// Main-thread stroke work; the counters and buffers are not shared with other
// threads.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/host/EngineAlerts.h"
#include "BrushEngine/host/EngineState.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

class IMip;
struct TilePicture;

// A rank value meaning "follow the rank's counter".
inline constexpr int32_t kNozzleRankCounter = static_cast<int32_t>(0x80000000u);

// The nozzle record the nozzle library builds.
struct nozzle_record {
  int16_t columns = 0;  // elements per row of the sheet
  int16_t element_width = 0;
  int16_t element_height = 0;
  int16_t rank_counts[3] = {0, 0, 0};
  int16_t rank_count = 1;  // ranks in use, 1 to 3
  uint8_t grid_align = 0;
  // Capacity (pixels) of the three row buffers: nozzle row, target row, copy
  // of the target row. They only grow.
  int16_t row_capacity = 0;
  std::vector<EnginePixel> row_buffers[3];
  // Sequential position of each rank; persists between dabs and strokes.
  int16_t rank_counters[3] = {0, 0, 0};
  // The sheet: its colour plane holds the elements (top byte transparency).
  PaintTarget* sheet = nullptr;
  // The sheet's mip-map sampler (owned by the nozzle library) and whether it
  // is in use.
  IMip* mip = nullptr;
  uint8_t mip_enabled = 0;
};

// The element index for the rank values (advancing sequential counters when
// `advance` is set). Values outside [0, 1) are held to the rank's ends.
int32_t nozzle_element_index(nozzle_record* nozzle, int32_t rank1, int32_t rank2, int32_t rank3,
                             bool advance);

// Stamps one element at (x, y) (16.16). 1 when something was painted (`out`
// then holds the painted rectangle), 0 otherwise. Alert 388 for an element
// outside its sheet or a malformed grid.
int16_t stamp_nozzle_element(PaintTarget* target, int32_t x, int32_t y, int32_t rank1,
                             int32_t rank2, int32_t rank3, uint16_t rotation, int32_t scale,
                             QDRect* out, bool advance, nozzle_record* nozzle);

// Composites one row of already transformed element pixels into the target,
// or into the current channel's byte plane when `channel` is set.
void put_nozzle_row(PaintTarget* target, const EnginePixel* row, int16_t x, int16_t y,
                    int16_t count, uint8_t channel, uint8_t tint, uint8_t opacity);

// The plain compositing of an element row over a target row through the
// normal row kernels, chosen by the opacity flag and the target's selection
// (none, paint inside, paint outside).
void merge_nozzle_row(PaintTarget* target, EnginePixel* target_row, const EnginePixel* element_row,
                      int16_t count, uint8_t opacity);

// Saves every tile of `plane` that meets `rect` for undo (tiles 960 wide for
// byte planes, else 240). Returns false when any tile could not be saved;
// those tiles are then left unpainted by the stamp in progress.
bool save_rect_tiles_for_undo(TilePicture* plane, const QDRect& rect, bool undo_disabled,
                              bool byte_plane);

// The grey level of a Pixel: (R x 30 + G x 59 + B x 11 + 50) / 100.
int32_t nozzle_luminance(EnginePixel pixel);

// Frees the engine-wide scratch rows (tests).
void reset_nozzles_for_tests();
