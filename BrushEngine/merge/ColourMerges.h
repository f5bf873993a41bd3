// The colour merge procedures for layer and canvas targets, named by the
// dab method table and the eraser row procedure. Each is called as
// (merge run, dab state) and writes only the pixels of its run.
//
// The common frame of the procedures that paint colour (all but the
// watercolour, digital-wet and marker ones):
//   - bits 0-3 of the run's mode: 1 paints by coverage alone, 2 weights by
//     the selection byte S, 3 by 255 - S; any other mode writes nothing.
//     S is the target pixel's own top byte when the stroke paints the
//     canvas, else the top byte of the run's mask pixel.
//   - pixels of coverage 0 are never touched.
//   - on the canvas, or a layer whose transparency is kept
//     (write_layer_transparency 0), each colour channel moves toward the
//     target by a 15-bit weight w, x + ((w (t - x) + 0x4000) >> 15), and the
//     top byte stays; on a layer whose transparency may change the pixel is
//     taken in its white-amount form, its white lowered by w >> 7, moved the
//     same way and packed again.
//   - the clone procedures (a source row) obey the variant's clone flags: 0x01
//     weights by 255 minus the source's top byte (the flat overwrite skips
//     pixels whose source top byte is 128 or more); 0x02 writes the smaller
//     of the target's and the source's top bytes and always takes the
//     direct path.
//   - paint_opacity rounds with the dither table of the raster library
//     (one term per painted pixel, drawn through the calling thread's cursor,
//     which each run places from its position).
//
// Merges run on the stamping threads; they read the dab state and the
// variant and write only their run's pixels.
#pragma once

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/MergeProcs.h"

// While a scope lasts, the spans the calling thread's merges open take the
// stroke's canvas test and the raster library's random data as they stood
// when it began instead of reading them again at every span: a band of a
// dab run paints the rows of one run, on one picture, within one stroke
// (PaintTargets.cpp). The thread's dither cursor is left where the last
// span left it as the scope ends rather than after every span. Rows are
// short, and those reads and writes came to a tenth of a row's merge.
// Scopes do not nest.
class MergeSpanScope {
 public:
  MergeSpanScope();
  ~MergeSpanScope();
  MergeSpanScope(const MergeSpanScope&) = delete;
  MergeSpanScope& operator=(const MergeSpanScope&) = delete;
};

// Lerp procedures (15-bit weight toward a target colour).
void paint_flat_overwrite(merge_run* run, dab_state* state);
void paint_flat_overwrite_source(merge_run* run, dab_state* state);
void paint_opacity(merge_run* run, dab_state* state);
// The rows of a dab on a layer's own pixels (each its own selection in
// modes 2 and 3), row i at coverage + i x coverage_stride, destination +
// i x destination_stride and picture (column, row + i x row_step).
struct opacity_dab_rows {
  const uint8_t* coverage = nullptr;
  int32_t coverage_stride = 0;  // bytes
  uint32_t* destination = nullptr;
  int32_t destination_stride = 0;  // words
  int32_t count = 0;               // pixels a row
  int32_t rows = 0;
  int16_t column = 0, row = 0;
  int16_t row_step = 1;
  uint16_t mode = 0;  // as a merge run's
};
// Merges them as paint_opacity merges each row handed to it in order: the
// same words, the same terms, and the thread's dither cursor left where the
// last row leaves it.
void paint_opacity_rows(const opacity_dab_rows& rows, dab_state* state);
// paint_opacity a pixel at a time, through the common frame: the reference its
// row kernel (OpacityMergeRow.h) is held to.
void paint_opacity_per_pixel(merge_run* run, dab_state* state);
void paint_opacity_source(merge_run* run, dab_state* state);
void paint_grain_flat_opacity(merge_run* run, dab_state* state);
void paint_grain_opacity(merge_run* run, dab_state* state);
void paint_grain_opacity_source(merge_run* run, dab_state* state);
void paint_grain_threshold_overwrite(merge_run* run, dab_state* state);
void paint_grain_bandpass_opacity(merge_run* run, dab_state* state);
void paint_grain_bandpass_opacity_source(merge_run* run, dab_state* state);
// Toward the paper colour; always the direct path.
void paint_eraser(merge_run* run, dab_state* state);
// Toward the colour ramp's entry of the pixel's top byte (which is also its
// selection byte), or of the grain byte; nothing without a colour ramp.
void paint_mask_colorize(merge_run* run, dab_state* state);
void paint_grain_colorize(merge_run* run, dab_state* state);

// Density procedures: each channel x becomes D[d[x] + ((t d[k]) >> 16)] (d the
// dab state's density table, D its absorption table, k the brush colour's
// channel, t a 16-bit weight), or is scaled in density.
void paint_subtractive(merge_run* run, dab_state* state);
void paint_grain_pen_subtractive(merge_run* run, dab_state* state);
void paint_grain_bandpass_subtractive(merge_run* run, dab_state* state);
void paint_bandpass_subtractive(merge_run* run, dab_state* state);
void paint_grain_threshold_subtractive(merge_run* run, dab_state* state);
void paint_remove_density(merge_run* run, dab_state* state);
void paint_increase_density(merge_run* run, dab_state* state);

// Watercolour procedures: the target row holds packed 10-bit densities, the
// second row the water (floats; packed densities for the remove procedure).
void paint_grain_wet_subtractive(merge_run* run, dab_state* state);
void paint_wet_remove_density(merge_run* run, dab_state* state);
void paint_wet_diffuse_subtractive(merge_run* run, dab_state* state);

// Digital-wet procedures: the target row is the wet-paint plane (top byte the
// wetness byte), the second row the layer's colour plane.
void paint_grain_digital_wet_subtractive(merge_run* run, dab_state* state);
void paint_digital_wet_remove_density(merge_run* run, dab_state* state);
void paint_digital_wet_diffuse_subtractive(merge_run* run, dab_state* state);
// Marker ink: the target row is the marker plane, whose top byte is the
// lightness of the ink laid (0 where none is); darker ink wins.
void paint_grain_marker_opacity(merge_run* run, dab_state* state);
