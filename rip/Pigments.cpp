#include "rip/Pigments.h"

#include "rip/Renderer.h"

namespace {

PigmentColourSettings g_settings;

const int16_t* (*g_absorption_source)() = &Renderer::getAbsorptionTable;
const uint8_t* (*g_density_source)() = &Renderer::getDensityTable;

uint32_t DyeMix(uint32_t base, uint32_t dye, uint16_t strength, int shift) {
  const PigmentColourSettings* s = pigment_colour_settings;
  if (s == nullptr || s->absorption_table == nullptr || s->density_table == nullptr)
    return base & 0x00FFFFFFu;
  return dye_mix_with_tables(s->absorption_table, s->density_table, base, dye, strength, shift);
}

}  // namespace

PigmentColourSettings* pigment_colour_settings = &g_settings;

void SetPigmentTableSource(const int16_t* (*absorption)(), const uint8_t* (*density)()) {
  g_absorption_source = absorption != nullptr ? absorption : &Renderer::getAbsorptionTable;
  g_density_source = density != nullptr ? density : &Renderer::getDensityTable;
}

void reset_pigment_tables_for_tests() {
  g_settings = PigmentColourSettings{};
  pigment_colour_settings = &g_settings;
  SetPigmentTableSource(nullptr, nullptr);
}

bool init_pigment_tables() {
  pigment_colour_settings->absorption_table = g_absorption_source();
  pigment_colour_settings->density_table = g_density_source();
  return pigment_colour_settings->absorption_table != nullptr &&
         pigment_colour_settings->density_table != nullptr;
}

uint32_t dye_mix_rgb(uint32_t base, uint32_t dye, uint16_t strength) {
  return DyeMix(base, dye, strength, 16);
}

uint32_t dye_mix_rgb_x8(uint32_t base, uint32_t dye, uint16_t strength) {
  return DyeMix(base, dye, strength, 13);
}
