#include "app/colour/ColorSetEngineCallbacks.h"

#include <algorithm>

#include "BrushEngine/EngineHost.h"
#include "app/colour/MixerPad.h"
#include "rip/CompositeKernels.h"
#include "rip/CompositeMethods.h"

namespace color_set_engine_callbacks_detail {

// The raster kernels take a 16-bit count; longer rows go in pieces.
void run_kernel(CompositeRow row, CompositeVariant variant, uint32_t* destination,
                const uint32_t* source, int32_t count) {
  const CompositeKernel kernel = CompositeKernelFor(row, variant);
  while (count > 0) {
    const int32_t piece = std::min<int32_t>(count, 0x7FFF);
    kernel(destination, source, int16_t(piece));
    destination += piece;
    source += piece;
    count -= piece;
  }
}

void fill_callbacks(engine_host_callbacks* callbacks) {
  callbacks->convert_row_8 = &colour_composite_normal_opaque;
  callbacks->convert_row_9 = &colour_composite_behind;
  callbacks->convert_row_10 = &colour_composite_over_paint;
  callbacks->convert_row_11 = &colour_composite_normal;
  callbacks->row_kernel = &colour_composite_behind_opacity;
  callbacks->convert_row_13 = &colour_composite_over_paint_opacity;
  callbacks->clear_mixer_brush_colours = &forget_mixer_brush_colours;
}

}  // namespace color_set_engine_callbacks_detail

using color_set_engine_callbacks_detail::run_kernel;

// The full-opacity row carries the weights without the opacity factor.
void colour_composite_normal_opaque(uint32_t* destination, const uint32_t* source, int32_t count) {
  run_kernel(CompositeRow::normal_full_opacity, CompositeVariant::alpha, destination, source,
             count);
}

void colour_composite_behind(uint32_t* destination, const uint32_t* source, int32_t count) {
  run_kernel(CompositeRow::normal_full_opacity, CompositeVariant::alpha_masked, destination, source,
             count);
}

void colour_composite_over_paint(uint32_t* destination, const uint32_t* source, int32_t count) {
  run_kernel(CompositeRow::normal_full_opacity, CompositeVariant::alpha_inverse_masked, destination,
             source, count);
}

void colour_composite_normal(uint32_t* destination, const uint32_t* source, int32_t count) {
  run_kernel(CompositeRow::normal, CompositeVariant::alpha, destination, source, count);
}

void colour_composite_behind_opacity(uint32_t* destination, const uint32_t* source, int32_t count) {
  run_kernel(CompositeRow::normal, CompositeVariant::alpha_masked, destination, source, count);
}

void colour_composite_over_paint_opacity(uint32_t* destination, const uint32_t* source,
                                         int32_t count) {
  run_kernel(CompositeRow::normal, CompositeVariant::alpha_inverse_masked, destination, source,
             count);
}

void forget_mixer_brush_colours() {
  mixer_pad().ForgetBrushColours();
}

void register_color_set_engine_callbacks() {
  register_engine_callback_provider("colour", &color_set_engine_callbacks_detail::fill_callbacks);
}
