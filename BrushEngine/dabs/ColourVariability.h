// Colour variability and dab jitter of the classic dab path, and the
// clone-source row reader of the colour well and effects.
//
// The colour procedures answer the protocol of host slots 50 and 51
// (colour_proc_t): operation 2 asks whether they are active, 1 whether they
// work on the hue-lightness-saturation form, 3 changes the colour in place
// and answers whether it did. Their point argument is the dab's
// stroke_segment (or null). install_colour_variability puts the variant's
// procedure in the slots and the dab-position jitter in the stroke state.
//
// Main thread only (they draw from the program's random sequence).
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

struct stroke_point;
struct stroke_segment;

// The operations of the colour procedure protocol.
enum ColourProcOperation : int16_t {
  kColourProcWorksOnHls = 1,
  kColourProcActive = 2,
  kColourProcApply = 3,
};
// The variant's "color-variability-type": which procedure varies the colour.
enum class ColourVariabilityType : int16_t { kHsv = 0, kRgb = 1, kGradient = 2, kColorSet = 3 };

// `count` pixels of the clone source's row y from column x, at the same
// coordinates (no clone offset). Without a clone source nothing is written.
// Without pattern wrap only the pixels inside the source are written; with
// it the row wraps by the source's wrap mode. A canvas source is read with
// its layers composited (host callback 33).
void FetchCanvasSourceRow(int16_t y, int16_t x, int16_t count, EnginePixel* out);

// The variant's colour procedure in host slots 51 and 50 (the graduation
// procedure when it varies nothing, empty without either), and the
// dab-position jitter when the variant jitters. Nothing without a variant.
void install_colour_variability();

// The colour procedures.
uint8_t apply_color_jitter(int16_t operation, void* segment, uint32_t* colour);
uint8_t apply_rgb_jitter(int16_t operation, void* segment, uint32_t* colour);
uint8_t apply_gradient_colour(int16_t operation, void* segment, uint32_t* colour);
uint8_t apply_colour_set_colour(int16_t operation, void* segment, uint32_t* colour);
// Moves each channel toward the host's secondary colour by the graduation
// animator (colour = secondary + (colour - secondary) x b).
uint8_t apply_graduation(int16_t operation, void* segment, uint32_t* colour);

// Moves the dab's point by a random offset of up to jitter x dab size.
void jitter_dab_position(stroke_point* position, const stroke_segment* segment);

// The colour through the variant's colour variability procedure (host slot
// 50), as a brush model's bristle or dab takes it; unchanged without one.
EnginePixel apply_colour_variability(EnginePixel colour);
// Whether that procedure is there and active: apply_colour_variability
// changes nothing (and draws nothing) when it is not.
bool colour_variability_active();
// The gradient's colour at `position` (0..1) of the host's ramp; 0 without
// a ramp.
EnginePixel gradient_colour_at(float position);
