// The stroke core's colour merge procedures for layer and canvas targets.
// They belong to the stroke core, which installs them here; the dab method
// table and the eraser row procedure install them by name. Each is called as
// (merge run, dab state) and writes only the pixels of its run. A missing
// entry installs a null merge procedure (the row procedures then merge
// nothing).
#pragma once

#include "BrushEngine/Source/EngineState.h"
#include "platform/seams.h"

struct colour_merge_procedures {
  merge_proc_t paint_flat_overwrite = nullptr;
  merge_proc_t paint_flat_overwrite_source = nullptr;
  merge_proc_t paint_opacity = nullptr;
  merge_proc_t paint_opacity_source = nullptr;
  merge_proc_t paint_subtractive = nullptr;
  merge_proc_t paint_grain_flat_opacity = nullptr;
  merge_proc_t paint_grain_opacity = nullptr;
  merge_proc_t paint_grain_opacity_source = nullptr;
  merge_proc_t paint_grain_pen_subtractive = nullptr;
  merge_proc_t paint_grain_threshold_overwrite = nullptr;
  merge_proc_t paint_grain_bandpass_opacity = nullptr;
  merge_proc_t paint_grain_bandpass_opacity_source = nullptr;
  merge_proc_t paint_grain_bandpass_subtractive = nullptr;
  merge_proc_t paint_bandpass_subtractive = nullptr;
  merge_proc_t paint_eraser = nullptr;
  merge_proc_t paint_mask_colorize = nullptr;
  merge_proc_t paint_remove_density = nullptr;
  merge_proc_t paint_increase_density = nullptr;
  merge_proc_t paint_grain_threshold_subtractive = nullptr;
  merge_proc_t paint_grain_wet_subtractive = nullptr;
  merge_proc_t paint_wet_remove_density = nullptr;
  merge_proc_t paint_wet_diffuse_subtractive = nullptr;
  merge_proc_t paint_grain_colorize = nullptr;
  merge_proc_t paint_grain_digital_wet_subtractive = nullptr;
  merge_proc_t paint_digital_wet_remove_density = nullptr;
  merge_proc_t paint_digital_wet_diffuse_subtractive = nullptr;
  merge_proc_t paint_grain_marker_opacity = nullptr;
};
BW_SEAM_TABLE(colour_merge_procedures, paint_flat_overwrite, paint_flat_overwrite_source,
              paint_opacity, paint_opacity_source, paint_subtractive, paint_grain_flat_opacity,
              paint_grain_opacity, paint_grain_opacity_source, paint_grain_pen_subtractive,
              paint_grain_threshold_overwrite, paint_grain_bandpass_opacity,
              paint_grain_bandpass_opacity_source, paint_grain_bandpass_subtractive,
              paint_bandpass_subtractive, paint_eraser, paint_mask_colorize, paint_remove_density,
              paint_increase_density, paint_grain_threshold_subtractive,
              paint_grain_wet_subtractive, paint_wet_remove_density, paint_wet_diffuse_subtractive,
              paint_grain_colorize, paint_grain_digital_wet_subtractive,
              paint_digital_wet_remove_density, paint_digital_wet_diffuse_subtractive,
              paint_grain_marker_opacity)

const colour_merge_procedures& colour_merges();
