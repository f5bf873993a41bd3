#include "rip/CompositeMethods.h"

#include "rip/CompositeKernels.h"

namespace {

using R = CompositeRow;
using V = CompositeVariant;

struct MethodEntry {
  bool defined;
  R row;
  const char* key;
};

// Indexed by method number. Methods 7, 10, 16 and 20 have no row.
constexpr MethodEntry kMethods[26] = {
    {true, R::normal, "alg_opacity"},  // 0
    {true, R::dye_absorption, "alg_dye_absorption"},
    {true, R::hls_color, nullptr},
    {true, R::invert, nullptr},
    {true, R::multiply, nullptr},  // 4, as 11
    {true, R::lighter_luminance, nullptr},
    {true, R::lightness_to_hue, nullptr},
    {false, R::normal, nullptr},  // 7
    {true, R::normal, nullptr},   // 8, as 0
    {true, R::dissolve, "alg_dissolve"},
    {false, R::normal, nullptr},  // 10
    {true, R::multiply, "alg_multiply"},
    {true, R::screen, "alg_screen"},
    {true, R::overlay, "alg_overlay"},
    {true, R::soft_light, "alg_soft_light"},
    {true, R::hard_light, "alg_hard_light"},
    {false, R::normal, nullptr},  // 16
    {true, R::darken, "alg_darken"},
    {true, R::lighten, "alg_lighten"},
    {true, R::difference, "alg_difference"},
    {false, R::normal, nullptr},  // 20
    {true, R::hsv_hue, nullptr},
    {true, R::hsv_saturation, nullptr},
    {true, R::hsv_color, nullptr},
    {true, R::hsv_value, nullptr},
    {true, R::dye_blend, nullptr},  // 25, extended selection only
};

// An undefined method installs composite_none: the layer draws nothing
// rather than running whatever kernel an earlier selection left behind.
CompositeSelection Undefined(uint16_t opacity) {
  return {composite_none, nullptr, opacity, false, composite_none_args};
}

void Install(RIPGlobals* /*globals*/, const CompositeSelection& s) {
  RIPGlobals* g = GetRIPGlobals();
  g->kernel = s.kernel;
  g->prologue = s.prologue;
  g->opacity = s.opacity;
  g->args_kernel = s.args_kernel;
}

}  // namespace

bool CompositeMethodRow(int16_t method, bool extended, CompositeRow* row) {
  if (method < 0 || method > 25) return false;
  if (method == 25 && !extended) return false;
  const MethodEntry& e = kMethods[method];
  if (!e.defined) return false;
  if (row != nullptr) *row = e.row;
  return true;
}

const char* CompositeMethodKey(int16_t method) {
  if (method < 0 || method > 25) return nullptr;
  return kMethods[method].key;
}

CompositeVariant ChooseCompositeVariant(bool use_source_alpha, bool source_alpha_is_coverage,
                                        bool use_destination_mask, bool invert_destination_mask,
                                        bool transparent_destination) {
  if (!use_source_alpha) {
    if (use_destination_mask) return invert_destination_mask ? V::inverse_masked : V::masked;
    return V::plain;
  }
  if (!source_alpha_is_coverage) {
    if (use_destination_mask)
      return invert_destination_mask ? V::alpha_inverse_masked : V::alpha_masked;
    return transparent_destination ? V::onto_transparent : V::alpha;
  }
  if (use_destination_mask)
    return invert_destination_mask ? V::coverage_inverse_masked : V::coverage_masked;
  return V::coverage;
}

CompositeSelection ChooseCompositeKernel(uint16_t opacity, int16_t method) {
  if (opacity == 0) return {composite_none, nullptr, opacity, true, composite_none_args};
  R row;
  if (!CompositeMethodRow(method, false, &row)) return Undefined(opacity);
  if (row == R::normal && opacity == kFullOpacity) row = R::normal_full_opacity;
  return {CompositeKernelFor(row, V::alpha), nullptr, opacity, true,
          row == R::dissolve ? nullptr : CompositeArgsKernelFor(row, V::alpha)};
}

CompositeSelection ChooseCompositeKernelEx(uint16_t opacity, bool mask_view, int16_t method,
                                           bool use_source_alpha, bool source_alpha_is_coverage,
                                           bool use_destination_mask, bool invert_destination_mask,
                                           bool transparent_destination) {
  if (opacity == 0) return {composite_none, nullptr, opacity, true, composite_none_args};
  if (mask_view && !transparent_destination) {
    const bool full = opacity == kFullOpacity;
    return {full ? composite_mask_grey_opaque : composite_mask_grey, nullptr, opacity, true,
            full ? composite_mask_grey_opaque_args : composite_mask_grey_args};
  }
  R row;
  if (!CompositeMethodRow(method, true, &row)) return Undefined(opacity);
  const CompositePrologue prologue = row == R::dissolve ? dissolve_seed : nullptr;
  const V variant =
      ChooseCompositeVariant(use_source_alpha, source_alpha_is_coverage, use_destination_mask,
                             invert_destination_mask, transparent_destination);
  // The full-opacity normal row has no onto_transparent kernel of its own;
  // its entry is the normal row's.
  if (row == R::normal && opacity == kFullOpacity) row = R::normal_full_opacity;
  return {CompositeKernelFor(row, variant), prologue, opacity, true,
          CompositeArgsKernelFor(row, variant)};
}

void SelectCompositeKernel(RIPGlobals* globals, uint16_t opacity, int16_t method) {
  Install(globals, ChooseCompositeKernel(opacity, method));
}

void SelectCompositeKernelEx(RIPGlobals* globals, uint16_t opacity, bool mask_view, int16_t method,
                             bool use_source_alpha, bool source_alpha_is_coverage,
                             bool use_destination_mask, bool invert_destination_mask,
                             bool transparent_destination) {
  Install(globals, ChooseCompositeKernelEx(opacity, mask_view, method, use_source_alpha,
                                           source_alpha_is_coverage, use_destination_mask,
                                           invert_destination_mask, transparent_destination));
}

CompositeKernel GetCompositeKernel(RIPGlobals* /*globals*/) {
  return GetRIPGlobals()->kernel;
}

bool CurrentCompositePass(CompositePass* out) {
  const RIPGlobals* g = GetRIPGlobals();
  if (g->args_kernel == nullptr) return false;
  if (g->prologue != nullptr && g->prologue != dissolve_seed) return false;
  out->kernel = g->args_kernel;
  out->opacity = g->opacity;
  out->dissolve = g->prologue != nullptr;
  out->row = out->dissolve ? nullptr : CompositeRowFunctionOf(g->args_kernel);
  return true;
}

void CallCompositePrologue(RIPGlobals* /*globals*/, int32_t a, int32_t b) {
  const CompositePrologue p = GetRIPGlobals()->prologue;
  if (p != nullptr) p(a, b);
}

void SetCompositeOpacity(RIPGlobals* /*globals*/, uint16_t opacity) {
  GetRIPGlobals()->opacity = opacity;
}

uint16_t GetCompositeOpacity(RIPGlobals* /*globals*/) {
  return GetRIPGlobals()->opacity;
}

void SetCompositeKernel(RIPGlobals* /*globals*/, CompositeKernel kernel) {
  RIPGlobals* g = GetRIPGlobals();
  g->kernel = kernel != nullptr ? kernel : composite_none;
  g->args_kernel = kernel != nullptr ? nullptr : composite_none_args;
}

void ResetCompositeState() {
  RIPGlobals* g = GetRIPGlobals();
  g->kernel = composite_none;
  g->prologue = nullptr;
  g->opacity = 0;
  g->args_kernel = nullptr;
  dissolve_seed(0, 0);
}
