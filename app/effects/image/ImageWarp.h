// Image Warp: the current paint target deformed by a list of circular
// displacement fields. In the dialog (148) each drag inside the preview adds
// one field and the preview shows the deformed target at once; on OK every
// pixel takes the colour found at its position moved through all fields in
// order, sampled bilinearly from the target as it was before the pass.
// Reached from "MenuSurfaceControl|Image_Warp" (entry point
// "image_warp_command") and from the "image_warp" script command (record
// type 113), whose text spans a line per field ("vector_field") and ends
// with "end_image_warp".
//
// Positions, displacements and radii live in a frame laid over the target:
// the longer side spans 0..1, the shorter is centred on it, and y grows
// upwards (the top row is y_max). A field's values are kept as the record
// stores them (2.30 fixed point, held within what 32 bits carry), so that a
// dialog's fields replay exactly as they were applied.
//
// A failed or cancelled run undoes itself and records nothing; a successful
// one records itself once (also when played back). The fields exist for one
// run only; the falloff type and drag scale live for the application's run.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace fximage {

struct WarpFrame {
  double sx = 1, sy = 1;
  double x_min = 0, x_max = 1;
  double y_min = 0, y_max = 1;
};
// The frame of a target `width` x `height` pixels.
WarpFrame warp_frame(int32_t width, int32_t height);

// Falloff types; any other weighs by the squared distance itself.
enum : int16_t {
  kWarpLinear = 0,
  kWarpSmooth = 1,
  kWarpRound = 2,
};
struct WarpField {
  int16_t type = 1;
  double x = 0, y = 0;
  double r = 0, r2 = 0, inv_r = 0, inv_r2 = 0;
  double dx = 0, dy = 0;
};

// A value in the record's 2.30 form, held within 32 bits, and back.
int32_t warp_to_fixed(double v);
inline double warp_from_fixed(int32_t v) {
  return double(v) / 1073741824.0;
}
// The field of the record's values (2.30).
WarpField new_warp_field(int16_t type, int32_t x, int32_t y, int32_t dx, int32_t dy,
                         int32_t radius);

// The offset the field gives at (x, y); false outside its radius (a point
// at exactly the radius is outside).
bool warp_field_offset(const WarpField& f, double x, double y, double* ox, double* oy);
// Moves the point through the fields in order, each evaluated where the
// ones before left it; false when none moved it (or there are none).
bool warp_point(const std::vector<WarpField>& fields, double* x, double* y);

// The dialog's preview grid: the warped frame position (x, y pairs, as
// floats) of each of `columns` x `rows` preview pixels, row by row from the
// frame's top. A new field moves only the grid points (warp_grid_apply_field)
// instead of evaluating every field again.
std::vector<float> warp_preview_grid(const WarpFrame& frame, const std::vector<WarpField>& fields,
                                     int32_t columns, int32_t rows);
void warp_grid_apply_field(std::vector<float>* grid, const WarpField& field);

struct ImageWarpSettings {
  int16_t type = 1;               // given to new fields
  double drag_scale = 0.5;        // 0.001..1
  std::vector<WarpField> fields;  // this run's
};
ImageWarpSettings& image_warp_settings();

// The warp of the current target by the current fields; `interactive`
// shows the dialog first (its drags make the fields).
Status run_image_warp(bool interactive);

// The entry point and the script command.
void register_image_warp();

void reset_image_warp_for_tests();

}  // namespace fximage
