#include "app/workspace/ShadingBlend.h"

#include <cstdlib>

void shading_blend_evaluate(void* info, const float* input, float* output) {
  if (info == nullptr || input == nullptr || output == nullptr) return;
  const float* colours = static_cast<const float*>(info);
  const float t = input[0];
  for (int i = 0; i < 4; ++i) output[i] = (1.0f - t) * colours[i] + t * colours[4 + i];
}

void shading_blend_release(void* info) {
  std::free(info);
}
