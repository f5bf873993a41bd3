// The two-colour blend of the workspace's highlight gradients: a vertical
// axial shading from a first to a second colour, evaluated by the drawing
// layer at each position t (0 at the first colour, 1 at the second) through
// a function-callback record. The info block is eight floats, the first
// colour then the second, each red, green, blue, alpha; its maker allocates
// it with malloc and hands it to the function, whose release frees it.
//
// Any thread the drawing layer evaluates on; the block is only read.
#pragma once

#include <cstdint>

// output[i] = (1 - t) * first[i] + t * second[i] for the four components,
// t = input[0]. Nothing for a null block, input or output.
void shading_blend_evaluate(void* info, const float* input, float* output);
// Frees the info block (malloc'd); null is ignored.
void shading_blend_release(void* info);

// The function-callback record of the blend: one input, four outputs.
struct ShadingFunctionCallbacks {
  uint32_t version;
  void (*evaluate)(void* info, const float* input, float* output);
  void (*release)(void* info);
};
inline constexpr ShadingFunctionCallbacks kShadingBlendCallbacks{0, &shading_blend_evaluate,
                                                                 &shading_blend_release};

namespace bw::platform::cg {
class Context;
}

// The two colours of the selection highlight's gradient made from one
// colour (components 0..1): the top one brighter by 0.3 (at most 1) and
// less saturated by 0.12 (at least 0), the bottom one darker by 0.045 (at
// least 0) and more saturated by 0.12 (at most 1; 0 when the colour's own
// saturation is at most 0.04, so greys stay grey).
struct HighlightGradientColours {
  float top[3];
  float bottom[3];
};
HighlightGradientColours highlight_gradient_colours(float red, float green, float blue);
// Fills {x, y, width, height} of the context (device space, y down) with
// that gradient, top to bottom, inside the context's clip.
void fill_highlight_gradient(bw::platform::cg::Context* context, float red, float green, float blue,
                             double x, double y, double width, double height);
