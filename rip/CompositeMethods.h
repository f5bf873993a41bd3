// Composite methods and the choice of row kernel.
//
// Everything that draws one row of pixels over another first selects a row
// kernel for a composite method, an opacity and a few flags, then calls the
// prologue and the kernel once per row:
//
//   SelectCompositeKernelEx(g, opacity, ...);
//   CallCompositePrologue(g, x, y);
//   GetCompositeKernel(g)(destination, source, count);
//
// The selection stores kernel, prologue and opacity in the raster globals
// record (rip/RIPGlobals.h); kernels read the opacity from there on every
// call, so no other selection may come between a selection and the kernel
// calls that rely on it. Rows may be composited on several threads under one
// selection.
//
// Code that composites several selections at once (the canvas display draws
// every layer of a view tile on one thread) takes each selection out of the
// record right after making it, as a CompositePass, and draws through that:
// the pass carries its kernel's explicit form, opacity and dissolve flag, and
// reads no process-wide state.
//
// Composite methods (16-bit numbers):
//    0 normal ("alg_opacity")        13 overlay ("alg_overlay")
//    1 dye absorption                14 soft light ("alg_soft_light")
//      ("alg_dye_absorption")        15 hard light ("alg_hard_light")
//    2 HLS colour                    17 darken ("alg_darken")
//    3 invert                        18 lighten ("alg_lighten")
//    4 multiply (as 11)              19 difference ("alg_difference")
//    5 lighter by luminance          21 HSV hue
//    6 lightness to hue              22 HSV saturation
//    8 normal (as 0)                 23 HSV colour
//    9 dissolve ("alg_dissolve")     24 HSV value
//   11 multiply ("alg_multiply")     25 dye blend (extended selection only)
//   12 screen ("alg_screen")
// Methods 7, 10, 16 and 20, negative numbers and numbers past the range have
// no kernel of their own: their selection installs composite_none, so such a
// layer draws nothing, whatever was selected before.
#pragma once

#include "rip/RIPGlobals.h"

#include <cstdint>

// How the per-pixel weight is made from the opacity, the source's top byte and
// the destination's top byte.
enum class CompositeVariant : uint8_t {
  plain,             // opacity only
  masked,            // destination top byte is a mask
  inverse_masked,    // ... an inverted mask
  onto_transparent,  // both top bytes are transparency; result's is written
  alpha,             // source top byte is transparency
  alpha_masked,
  alpha_inverse_masked,
  coverage,  // source top byte is coverage
  coverage_masked,
  coverage_inverse_masked,
};
inline constexpr int kCompositeVariantCount = 10;

// The kernel rows: one per distinct method, and the normal row used at full
// opacity.
enum class CompositeRow : uint8_t {
  normal,
  dye_absorption,
  hls_color,
  invert,
  multiply,
  lighter_luminance,
  lightness_to_hue,
  dissolve,
  screen,
  overlay,
  soft_light,
  hard_light,
  darken,
  lighten,
  difference,
  hsv_hue,
  hsv_saturation,
  hsv_color,
  hsv_value,
  dye_blend,
  normal_full_opacity,
};
inline constexpr int kCompositeRowCount = 21;

inline constexpr uint16_t kFullOpacity = 0xFFFF;

// The row of a method; false for a method without one. Method 25 has a row
// only for the extended selection.
bool CompositeMethodRow(int16_t method, bool extended, CompositeRow* row);

// The merge-mode key naming the method in the interface, or null.
const char* CompositeMethodKey(int16_t method);

// The variant the extended selection's flags choose.
CompositeVariant ChooseCompositeVariant(bool use_source_alpha, bool source_alpha_is_coverage,
                                        bool use_destination_mask, bool invert_destination_mask,
                                        bool transparent_destination);

// What a selection installs, without installing it.
struct CompositeSelection {
  CompositeKernel kernel;      // never null
  CompositePrologue prologue;  // null or dissolve_seed
  uint16_t opacity;
  bool method_defined;  // false when the method has no kernel row
  // The explicit form of `kernel`; null for the dissolve row without its
  // prologue (its draws continue the process-wide counter).
  CompositeArgsKernel args_kernel = nullptr;
};

// A selection taken out of the record: drawing a row through it gives the
// bytes that CallCompositePrologue(x, y) and the kernel give under the
// selection, and touches no process-wide state (the dissolve counter
// included), so passes may be drawn on any thread in any order.
struct CompositePass {
  CompositeArgsKernel kernel = nullptr;
  uint16_t opacity = 0;
  bool dissolve = false;  // the prologue seeds the draws with the row's (x, y)
  // The vector row `kernel` ends in, found once for the pass, or null.
  CompositeRowFunction row = nullptr;
  void draw(uint32_t* destination, const uint32_t* source, int16_t count, int32_t x,
            int32_t y) const {
    if (row) {
      if (count > 0) row(destination, source, count, opacity);
      return;
    }
    CompositeArgs a;
    a.opacity = opacity;
    if (dissolve) {
      a.dissolve_counter = static_cast<uint32_t>(x);
      a.dissolve_seed = static_cast<int16_t>(y);
    }
    kernel(destination, source, count, a);
  }
};

// The record's current selection as a pass; false when it has none: a kernel
// stored directly (SetCompositeKernel), or a dissolve row without its prologue.
bool CurrentCompositePass(CompositePass* out);

CompositeSelection ChooseCompositeKernel(uint16_t opacity, int16_t method);
CompositeSelection ChooseCompositeKernelEx(uint16_t opacity, bool mask_view, int16_t method,
                                           bool use_source_alpha, bool source_alpha_is_coverage,
                                           bool use_destination_mask, bool invert_destination_mask,
                                           bool transparent_destination);

// The `alpha` kernel of the method's row (composite_normal_opaque for the
// normal method at full opacity). Shape fills and strokes draw through it.
void SelectCompositeKernel(RIPGlobals* globals, uint16_t opacity, int16_t method);

// The extended selection used by layer compositing.
void SelectCompositeKernelEx(RIPGlobals* globals, uint16_t opacity, bool mask_view, int16_t method,
                             bool use_source_alpha, bool source_alpha_is_coverage,
                             bool use_destination_mask, bool invert_destination_mask,
                             bool transparent_destination);

// The kernel of the last selection; composite_none before any.
CompositeKernel GetCompositeKernel(RIPGlobals* globals);

// Calls the installed prologue with (a, b), or does nothing without one.
void CallCompositePrologue(RIPGlobals* globals, int32_t a, int32_t b);

void SetCompositeOpacity(RIPGlobals* globals, uint16_t opacity);
uint16_t GetCompositeOpacity(RIPGlobals* globals);

// Stores a kernel directly; a null kernel stores composite_none.
void SetCompositeKernel(RIPGlobals* globals, CompositeKernel kernel);

// Back to the start-up state: composite_none, no prologue, opacity 0, and the
// dissolve counter and seed at 0 (tests).
void ResetCompositeState();
