// The Mosaic dialog: while it is up the user works on the canvas itself in
// one of four modes (lay tiles along strokes, erase tiles, recolour tiles,
// select tiles), sets the eight tile settings on two pages of sliders,
// picks the grout colour and runs the Options menu (clear all tiles,
// re-render, make a mask from the tiles, pointed stroke start, respect
// edge, tiles along or inside the selection). Every change is its own
// undo step and script record (MosaicScripts.h); Command-Z and Command-Y
// undo and redo inside the dialog. There is no Cancel: the single button
// closes the dialog.
//
// Clicks on the document reach the dialog through its MosaicEventDelegate.
// In lay mode Shift erases, Option picks a tile's colour, Command picks a
// tile's settings. Keys without Command: "a" selects every tile, "d"
// deselects them, "c" recolours the selected tiles with the current colour
// (and the brush's colour variability), "v" varies each one's own colour,
// "t" tints each 10% toward the current colour, "%" rebuilds outlines that
// no longer fit their shapes.
//
// Dialog 301 (items: 1 Done, 2-5 the sliders, 6-9 the modes, 10 the grout
// swatch, 11 Options, 12 the grout label, 13 the slider page, 14 the tile
// count, 15 clone colour, 16 the recolour action, 17-20 the slider labels);
// caution 302 asks before every tile is cleared (2 clears). Main thread
// only.
#pragma once

#include <array>
#include <cstdint>

#include "app/services/Status.h"
#include "app/views/EventDelegate.h"

class canvas;
struct MosaicTile;

namespace bw::effectsdialogs {

inline constexpr int16_t kMosaicDialog = 301;
inline constexpr int16_t kClearTilesAlert = 302;

enum MosaicMode : int16_t {
  kMosaicLay = 1,
  kMosaicErase = 2,
  kMosaicRecolour = 3,
  kMosaicSelect = 4
};
// The recolour actions of item 16.
enum MosaicColourAction : int16_t {
  kRecolourCurrent = 1,
  kRecolourTint = 2,
  kRecolourLighten = 3,
  kRecolourDarken = 4,
  kRecolourCurrentToo = 5,
};

// The entries of the Options pop-up (item 11).
enum MosaicOption : int16_t {
  kOptionClearAll = 1,
  kOptionRerender = 2,
  kOptionMaskFromTiles = 3,
  kOptionPointedStart = 4,
  kOptionRespectEdge = 5,
  kOptionTileSelectionEdge = 6,
  kOptionFillSelection = 7,
};

// Kept between openings.
// The colour ranges of the last colour sample of select mode: lightness
// and saturation (0..255) and the hues sampled, with the hue range derived
// from them (first to last round the circle, wrapping past 255 when
// `hue_wraps`; empty when no hue was sampled).
struct MosaicColourSample {
  int16_t lightness_min = 0, lightness_max = 255;
  int16_t saturation_min = 0, saturation_max = 255;
  int16_t hue_first = 0, hue_last = 255;
  bool hue_wraps = false;
  bool any_hue = false;
  std::array<bool, 256> hues{};
};

struct MosaicDialogState {
  int16_t mode = kMosaicLay;
  int16_t page = 1;
  int16_t colour_action = kRecolourCurrent;
  bool position_valid = false;
  int16_t h = 0, v = 0;
  MosaicColourSample sample;
};
MosaicDialogState& mosaic_dialog_state();

// The hue range of a sample: the circle less its largest run of hues no
// sampled tile had, so that hues between two sampled ones (red and orange:
// the oranges between) are admitted too, while the far side of the circle
// is not. Sets hue_first, hue_last, hue_wraps and any_hue from `hues`.
void derive_hue_range(MosaicColourSample* sample);
// Whether a tile of that hue (0..255) passes the sample's hue test.
bool hue_in_range(const MosaicColourSample& sample, int hue);

// The entry: (h, v) the dialog's global position, -1 for the stored one.
Status make_mosaic(int16_t h, int16_t v);

class MosaicEventDelegate : public IEventDelegate {
 public:
  void HandleEvent(const DocEventContext& context) override;
  // What the dialog shows after a change (the tile count); may be null.
  void (*changed)(void* data) = nullptr;
  void* changed_data = nullptr;

 private:
  void Erase(const DocEventContext& context);
  void Recolour(const DocEventContext& context);
  void Select(const DocEventContext& context);
  void Tell();
};

// The keys of the dialog ("a", "d", "c", "v", "t", "%"): true when taken.
bool mosaic_dialog_key(canvas* c, char key);
// The colour an action gives a tile of colour `colour`.
uint32_t mosaic_action_colour(int16_t action, uint32_t colour);
// The Options menu's entries (1-7).
void run_mosaic_option(canvas* c, int16_t entry);

// The menu's entry point "make_mosaic_command" and the script commands.
void register_mosaic();
void reset_mosaic_dialog_for_tests();

}  // namespace bw::effectsdialogs
