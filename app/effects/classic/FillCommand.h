// Effects > Fill: the paint target (the canvas's selection, the current
// layer or the mask channel being edited) filled from one of four sources
// at an opacity: the current colour (0), gradient (1), clone source (2) or
// weave (3). The source is the paint bucket's ("Fill With", data source
// 181); the opacity lasts for the run. The pixel passes are the paint
// bucket's rectangle passes, each one undo step (kind 48).
//
// Script: the command writes "opac_fill_3" (record 145: the source and the
// opacity as an extended real); "fill" (48, "with" optional, 0..20) and
// "fill_3" (115, the opacity put to 1.0) are read, printed and played for
// older scripts.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class canvas;
class picture;

namespace bw::effectsclassic {

// The fill's opacity, 0..1 (1.0 at start).
double fill_opacity();
void set_fill_opacity(double opacity);

// Dialog 222: the source (check boxes 3-6 acting as one choice; 5, the
// clone source, dimmed without one) and the opacity in percent (item 7).
inline constexpr int16_t kFillDialog = 222;
// Shows it over the present values and stores the choice; false on Cancel.
bool run_fill_dialog();

// The command: `source` -1 uses the current source (with `record`, asked
// in the dialog first), 0 or more that one for this fill only. With
// `record` the fill is recorded. Nothing to fill (no document, a group or
// a layer that is not a plain pixel layer): success, nothing done. Out of
// memory: alert 11, nothing recorded.
Status do_fill_command(int16_t source, bool record);

// The canvas filled with its paper colour, not recorded (the document's
// source-image set-up).
void fill_with_paper(canvas* document);

// The checkerboard a transparent background shows: cells of `d` pixels,
// colour a where the column and row cell parities ((x + 1) / d, (y + 1) / d)
// agree and b elsewhere, so the first row and column of cells are d - 1
// wide. Into the colour plane of `p`.
void draw_checkerboard(picture* p, uint32_t a, uint32_t b, int32_t d);
// The same into one plane of `p`: 0 colour, 1 wet, 2 depth, 3 wet paint, 4
// the markers' wet paint (a plane never made is left alone). The cells are
// counted from the picture's content corner, so a margin layer's squares
// meet the canvas's. On a canvas's colour plane the top byte of every pixel,
// its selection mask, is kept; elsewhere the values are written whole.
// False when nothing was filled (no plane, a size below 1, a tile that could
// not be written).
bool fill_checkerboard(picture* p, int16_t plane, uint32_t a, uint32_t b, int32_t d);

void register_fill_command();
void reset_fill_command_for_tests();

}  // namespace bw::effectsclassic
