// Services of the stroke core (the classic dab path of the brush models)
// that the engine's own stroke routines call per dab: choosing the pen of a
// point, the per-dab resaturation and bleed of the carried colour, and the
// graduation colour procedure. The stroke core installs them when it starts;
// until then each is null and its callers do without (no pen: no dab).
//
// Animator factors come through per_point_services
// (TexturedTriangles.h).
#pragma once

#include <cstdint>

#include "BrushEngine/Source/EngineState.h"
#include "platform/seams.h"

struct pen_record;
struct stroke_segment;

struct stroke_core_services {
  // The pen of the dab from the variant's animators and the pen table's
  // counts; it also makes the pen's forward transform the stroke's spacing
  // transform when the table has two angles or more. Null: no dab.
  const pen_record* (*select_pen)(const stroke_segment* segment) = nullptr;
  // Before a dab at `position` (column << 16 | row) with a pen of size
  // `pen_size` (16.16): keeps the colour under the dab for the bleed when
  // the variant bleeds, then unless `resat` is 1.0 mixes `colour` toward the
  // dab colour by the resaturation animator and installs it (set_dab_color).
  void (*resaturate_dab_colour)(uint32_t position, int32_t pen_size, EnginePixel colour,
                                float resat, const stroke_segment* segment) = nullptr;
  // After the dab: mixes the dab colour toward the colour kept before it by
  // the variant's bleed and its animator, installs it and returns it.
  EnginePixel (*bleed_dab_colour)(const stroke_segment* segment) = nullptr;
  // The graduation colour procedure (operation 3 moves the colour toward the
  // background colour by the graduation animator; true when it changed it).
  // Its point argument is the dab's stroke_segment.
  colour_proc_t graduation_proc = nullptr;
};
BW_SEAM_TABLE(stroke_core_services, select_pen, resaturate_dab_colour, bleed_dab_colour,
              graduation_proc)

const stroke_core_services& current_stroke_core_services();
void reset_stroke_core_services_for_tests();
