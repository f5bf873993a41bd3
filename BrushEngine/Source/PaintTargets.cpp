#include "BrushEngine/Source/PaintTargets.h"

#include "platform/memory.h"
#include "rip/PackedColour.h"

namespace {
EnginePixel* g_colour_ramp = nullptr;
}

void build_colour_ramp() {
  dab_state* d = engine_state().dab;
  if (d == nullptr) return;
  if (g_colour_ramp == nullptr) {
    g_colour_ramp = reinterpret_cast<EnginePixel*>(bw::platform::NewPtr(256 * sizeof(EnginePixel)));
    if (g_colour_ramp == nullptr) return;
  }
  const EnginePixel a = d->dab_second_colour, b = d->dab_colour;
  for (int i = 0; i < 255; ++i)
    g_colour_ramp[i] = lerp_rgb(a, b, uint16_t((i * 65536) / 255)) & 0x00FFFFFFu;
  g_colour_ramp[255] = lerp_rgb(a, b, 0xFFFF) & 0x00FFFFFFu;
  d->colour_ramp = g_colour_ramp;
}

void reset_colour_ramp_for_tests() {
  if (g_colour_ramp) bw::platform::DisposePtr(reinterpret_cast<bw::platform::Ptr>(g_colour_ramp));
  g_colour_ramp = nullptr;
}
