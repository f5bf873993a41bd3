// Woodcut: the target (the current layer or the canvas) becomes a print of
// a black cut and a flat colour layer. The black pass cuts the luminance
// into black and white after an edge pass and repeated erosion (blur then
// stretch); the colour pass blurs the target and maps every colour to a
// small palette (a median cut of the target, the current colour set, or
// the tables as they stand), each match colour with its own fill colour.
// Either pass can be off; with both on the colour is multiplied by the
// cut. Reached from "MenuSurfaceControl|Woodcut" (entry point
// "woodcut_command"), its dialog (530: preview, fill-colour grid, named
// presets 'WCPS' in pop-up 531; a Command-drag in the preview selects the
// cell of the fill colour nearest the pixel under the pointer until the
// release, a plain drag moves the part of the target the preview shows,
// and a colour chosen in a palette while the dialog is up becomes the
// selected cell's) and the multi-line "woodcut" script command (record
// type 303, 34 + 8 x colours bytes).
//
// The target is never written before the result is whole: the pass works
// on copies, so a preview leaves the document as it was. A failed or
// cancelled run undoes itself and records nothing; a record whose colour
// count lies outside 1..256 is refused.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/effects/image/StylisePasses.h"
#include "app/services/Status.h"

namespace fximage {

struct WoodcutSettings {
  bool output_black = true;
  bool output_color = true;
  int16_t color_source = 1;  // 0 the colour set, 1 median cut, 2 the tables as they are
  int16_t color_count = 16;  // 1..256
  int16_t erosion_time = 4;  // 0..20
  float black_edge = 40.0f;
  float erosion_edge = 2.0f;
  float heaviness = 0.5f;
  float color_edge = 3.0f;
};
WoodcutSettings& woodcut_settings();

// The match and fill colours (0x00RRGGBB); the first color_count are used.
struct WoodcutTables {
  std::array<uint32_t, 256> match{};
  std::array<uint32_t, 256> fill{};
};
WoodcutTables& woodcut_tables();

inline constexpr int32_t kWoodcutRecordFixedBytes = 34;
inline constexpr size_t kWoodcutPresetBytes = 24;
inline constexpr int16_t kWoodcutPresetPopup = 531;

// The erosion's stretch: lo = heaviness x 0.2 + 0.275 (in double, kept as
// float) and hi = lo + 0.25.
void woodcut_stretch_bounds(float heaviness, float* lo, float* hi);

// Recent colours of a write-back pass and what they mapped to: four
// entries, the least used replaced first. It also keeps, for the pass's
// match table, which match colours can be nearest anywhere inside each
// cell of a 16 x 16 x 16 grid of the colour cube (made as cells are first
// met): a miss then measures only those candidates, in index order, so the
// answer is exactly that of measuring all of them.
struct PaletteCache {
  struct Entry {
    uint32_t colour = 0, result = 0;
    uint32_t uses = 0;
  };
  std::array<Entry, 4> entries{};
  int count = 0;
  const uint32_t* indexed = nullptr;  // the match table the cells were made for
  int32_t indexed_count = 0;
  std::vector<std::vector<uint16_t>> cells;
};
// In place: each pixel's colour becomes the fill colour of its nearest
// match colour (squared RGB distance, the lower index on ties); bits 24-31
// stay.
void map_row_to_palette(uint32_t* pixels, int32_t count, const uint32_t* match,
                        const uint32_t* fill, int32_t colours, PaletteCache* cache);

// The palette as the colour source says, from r of the target's own
// pixels; false (tables unchanged) for source 0 without a colour set.
bool compute_woodcut_palette(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                             bool show_progress);

// The pixel pass over r; with `preview` the result goes there and the
// target is not written. False when its pictures or rows cannot be had.
bool woodcut_apply(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                   EffectPreview* preview);

// The effect on the current target; `interactive` shows the dialog first.
Status run_woodcut(bool interactive);

void register_woodcut();
void reset_woodcut_for_tests();

}  // namespace fximage
