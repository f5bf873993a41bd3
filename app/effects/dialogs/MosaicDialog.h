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
struct MosaicDialogState {
  int16_t mode = kMosaicLay;
  int16_t page = 1;
  int16_t colour_action = kRecolourCurrent;
  bool position_valid = false;
  int16_t h = 0, v = 0;
};
MosaicDialogState& mosaic_dialog_state();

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
