#include "app/workspace/ShadingBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/toolbox/cg/context.h"

void shading_blend_evaluate(void* info, const float* input, float* output) {
  if (info == nullptr || input == nullptr || output == nullptr) return;
  const float* colours = static_cast<const float*>(info);
  const float t = input[0];
  for (int i = 0; i < 4; ++i) output[i] = (1.0f - t) * colours[i] + t * colours[4 + i];
}

void shading_blend_release(void* info) {
  std::free(info);
}

namespace {

// Hue, saturation, brightness (value) of a colour, each 0..1.
void rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v) {
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
  *v = hi;
  *s = hi > 0.0f ? (hi - lo) / hi : 0.0f;
  if (hi == lo) {
    *h = 0.0f;
    return;
  }
  const float d = hi - lo;
  float sector = 0.0f;
  if (hi == r)
    sector = (g - b) / d;
  else if (hi == g)
    sector = 2.0f + (b - r) / d;
  else
    sector = 4.0f + (r - g) / d;
  sector /= 6.0f;
  *h = sector < 0.0f ? sector + 1.0f : sector;
}

void hsv_to_rgb(float h, float s, float v, float out[3]) {
  if (s <= 0.0f) {
    out[0] = out[1] = out[2] = v;
    return;
  }
  const float sector = h * 6.0f;
  const int i = int(std::floor(sector)) % 6;
  const float f = sector - std::floor(sector);
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  for (int k = 0; k < 3; ++k) out[k] = table[i][k];
}

}  // namespace

HighlightGradientColours highlight_gradient_colours(float red, float green, float blue) {
  float h = 0, s = 0, v = 0;
  rgb_to_hsv(red, green, blue, &h, &s, &v);
  HighlightGradientColours out{};
  hsv_to_rgb(h, std::max(s - 0.12f, 0.0f), std::min(v + 0.3f, 1.0f), out.top);
  const float deeper = s <= 0.04f ? 0.0f : std::min(s + 0.12f, 1.0f);
  hsv_to_rgb(h, deeper, std::max(v - 0.045f, 0.0f), out.bottom);
  return out;
}

void fill_highlight_gradient(bw::platform::cg::Context* context, float red, float green, float blue,
                             double x, double y, double width, double height) {
  if (context == nullptr || width <= 0 || height <= 0) return;
  const HighlightGradientColours c = highlight_gradient_colours(red, green, blue);
  namespace cg = bw::platform::cg;
  context->SaveState();
  context->ClipToRect(x, y, width, height);
  context->DrawLinearGradient(cg::ColorComponents{c.top[0], c.top[1], c.top[2], 1.0},
                              cg::ColorComponents{c.bottom[0], c.bottom[1], c.bottom[2], 1.0}, x, y,
                              x, y + height);
  context->RestoreState();
}
