// Transformed image placement: an image-hose element rotated and scaled about
// its hot spot. Placement works out the picture-to-image and image-to-picture
// maps and the four corners of the covered quadrilateral; rendering walks the
// quadrilateral row by row, samples the element image through the inverse map
// for every covered pixel and hands each finished row to a row sink (the
// nozzle row compositor, Nozzles.h, by default).
//
// All values are 16.16 unless said otherwise; angles are fractions of a full
// turn, 0x10000 = 360 degrees. Main thread only.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

class IMip;

// A 2 x 3 affine map: x' = a x + b y + tx, y' = d x + e y + ty (16.16).
struct affine_2x3 {
  int32_t a = 0, b = 0, tx = 0;
  int32_t d = 0, e = 0, ty = 0;
};

struct image_placement {
  int32_t hot_x = 0, hot_y = 0;                  // image coordinates of the point placed
  int32_t pos_x = 0, pos_y = 0;                  // where it lands in the picture
  int32_t scale_x = 0x10000, scale_y = 0x10000;  // at least 256 (1/256)
  int32_t angle = 0;                             // 0x10000 = a full turn
  affine_2x3 to_image;                           // picture -> image
  affine_2x3 to_picture;                         // image -> picture
  // Top-most, right-most, bottom-most, left-most.
  LongPoint corners[4]{};
};

// The element grid of a nozzle sheet.
struct nozzle_element_grid {
  int16_t columns = 1;  // elements per sheet row
  int16_t width = 0;
  int16_t height = 0;
};

// Where element pixels come from: the sheet picture (sampled through the
// host's tile sampler at the element's cell) or, when it is given and
// enabled, the sheet's mip-map sampler (cell-local points, a level and the
// element index).
struct element_image {
  PaintTarget* sheet = nullptr;
  IMip* mip = nullptr;
  bool mip_enabled = false;
};

// The row consumer: (target, row of element pixels, x, y, count, channel
// flag, tint flag, opacity flag).
using placement_row_sink_t = void (*)(PaintTarget* target, const EnginePixel* row, int16_t x,
                                      int16_t y, int16_t count, uint8_t channel, uint8_t tint,
                                      uint8_t opacity);

// out = map(in); each product in double precision, truncated toward zero on
// its own.
void apply_affine(const affine_2x3& map, const LongPoint& in, LongPoint* out);

// Fills the placement and returns the covered pixel box {top, left, bottom,
// right} (each the rounded extreme corner). `element` is the element's
// rectangle in image coordinates (whole pixels).
QDRect place_transformed_image(image_placement* placement, const QDRect& element, int32_t pos_x,
                               int32_t pos_y, int32_t hot_x, int32_t hot_y, int32_t scale,
                               uint16_t angle);

// Renders the placed element into `target` row by row. `element` is the
// element's cell-local rectangle; without an enabled mip-map sampler it is
// moved to the element's cell of the sheet (`grid`) and image points are read
// there. Image points outside the element read as fully transparent, so a
// neighbouring element of the sheet never shows. Rows go to `sink`
// (put_nozzle_row when null). False when the row buffer cannot be had.
bool render_transformed_image(const image_placement* placement, PaintTarget* target,
                              const element_image& image, QDRect* element, int32_t scale,
                              int32_t element_index, uint8_t channel, uint8_t tint, uint8_t opacity,
                              const nozzle_element_grid& grid, placement_row_sink_t sink = nullptr);

// The mip level for a scale: trunc(log2(65536 / scale) x 65536 + 0.5).
int32_t mip_level_for_scale(int32_t scale);
