// One classic dab placed and plotted: the whole-pixel position and phase
// image of a pen for a 16.16 point, the wrap-around copies of a position on a
// pattern-wrapped canvas, and the per-dab step that clips the dab to the
// stroke layer and calls the installed dab-stamp procedures.
//
// Main thread; the dab-stamp procedures may open parallel regions of their
// own.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

struct pen_record;

// With n the pen's phase count (1, 2, 4 or 8) and X = floor(x / 65536 x n +
// 0.5), Y likewise: the position (X / n, Y / n) packed with the column in the
// high half, and the phase image (Y mod n) x n + (X mod n). False (nothing
// stored) for a null pen, a phase count outside those four or a missing image.
bool pen_phase_at(int32_t x, int32_t y, const pen_record* pen, uint32_t* position,
                  const pen_image** image);

// Plots `image` at `position` into the stroke's picture (that of the host's
// stroke slot), once for every wrap copy of a pattern-wrapped canvas (the
// stroke canvas's settings for a layer of it): the dab rectangle clipped to
// the layer (nothing when it lies wholly
// outside) goes into the dab state's clip rectangle, then the installed
// dab-stamp procedure and the depth one run, the depth one only when its
// merge procedure is installed, the layer has a depth plane and the dab
// state's z-drawing mask has bit 2 (the colour one then only with bit 1).
// Each plotted rectangle is reported to the host as stroke damage.
// The dab state's position_x/position_y get the whole pixels of `position`.
// Grows `into` by a painted rectangle; an empty `into` becomes it, an empty
// rectangle changes nothing.
void unite_dab_rect(QDRect* into, const QDRect& r);

void plot_dab_at(const pen_image* image, uint32_t position);
// The same for effects that make their own dabs: nothing is reported to the
// host; every plotted rectangle is united into `painted` (left as it was
// when nothing was plotted; an empty `painted` takes the first rectangle).
void plot_dab_collecting(const pen_image* image, uint32_t position, QDRect* painted);

// How plot_dab_with plots: on which picture of which canvas (a stroke's
// own; without them, those of the host's stroke slots); the dab's 16.16
// point (x, y), whose wrap copies the stamp procedures see in
// position_x/position_y; where the plotted rectangles go (united into
// `painted` when given, else reported to the host); and whether each
// plotted rectangle wets a watercolour stroke layer (a dry one takes it as
// its wet rectangle and becomes wet, a wet one unites it in).
struct dab_plot_options {
  PaintTarget* target = nullptr;
  const PaintTarget* document = nullptr;
  int32_t x = 0, y = 0;
  QDRect* painted = nullptr;
  bool wet_watercolour = false;
};
void plot_dab_with(const pen_image* image, uint32_t position, const dab_plot_options& options);
