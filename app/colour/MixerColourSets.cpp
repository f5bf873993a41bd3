#include "app/colour/MixerColourSets.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/ColourHistogram.h"
#include "app/colour/MixerPad.h"
#include "app/menus/NamedEntryPoints.h"

void AddSwatchToColorSet() {
  const MixerSwatches& swatches = mixer_swatches();
  if (swatches.Selected() < 0) return;
  AddColorToColorSet(swatches.GetSwatch(swatches.Selected()) & 0x00FFFFFFu);
}

bool NewColorSetFromMixerPad() {
  const MixerPad& pad = mixer_pad();
  if (pad.GetPixels() == nullptr || pad.Width() <= 0 || pad.Height() <= 0) return false;
  std::unique_ptr<ColorHistogram> histogram = alloc_color_histogram(5);
  if (!histogram) return false;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(pad.Width()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < pad.Height(); ++y) {
    for (int32_t x = 0; x < pad.Width(); ++x) row[size_t(x)] = pad.ShownColourAt(x, y, false);
    add_to_color_histogram(histogram.get(), row.data(), row.size());
  }
  std::array<ColorTableEntry, 256> table{};
  median_cut_palette(*histogram, table.data(), 0, int(table.size()));
  uint32_t colours[256];
  for (size_t i = 0; i < table.size(); ++i)
    colours[i] = uint32_t(table[i].red >> 8) << 16 | uint32_t(table[i].green >> 8) << 8 |
                 uint32_t(table[i].blue >> 8);
  return MakeColorSetFromColors(colours);
}

void register_mixer_color_set_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("add_mixer_swatch_to_color_set",
                                    [](const menus::EntryArguments&) {
                                      AddSwatchToColorSet();
                                      return 0;
                                    });
  menus::register_named_entry_point("new_color_set_from_mixer_pad",
                                    [](const menus::EntryArguments&) {
                                      NewColorSetFromMixerPad();
                                      return 0;
                                    });
}
