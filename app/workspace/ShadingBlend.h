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
