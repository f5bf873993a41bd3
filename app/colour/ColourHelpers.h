// Small helpers the colour code shares with its neighbours: the main screen
// rectangle the palettes lay themselves out in, the default answers of a
// palette buddy, the drawing of a mixer swatch square and the folder the
// colour-set files live in.
//
// Picture handles are counted by the document's own TilePictureRef, and the
// shapes' kernel choice is the document's select_shape_composite_kernel;
// neither is repeated here. The layers' kernel choice is the colour code's
// and the document asks it through its table.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/document/palettes/PaletteRectHooks.h"
#include "app/views/ScreenGeometry.h"
#include "rip/GeometryTypes.h"

class picture;

// With `whole` the main display's whole rectangle; otherwise the part of the
// main display windows may use (an empty rectangle when the main index has
// no display record).
QDShortRect GetMainScreenRect(const ScreenGeometry& geometry, bool whole);

// The palette object's base class declares only the click and the drawing;
// the colour buddies (colour set, wheel, mixer) derive from this one, which
// adds the answers every palette object asks of its buddy, with the defaults
// the buddies that do not care rely on.
class CPalettedBuddyDefaults : public CPalettedBuddy {
 public:
  // Leaves the four limits as the caller set them.
  void GetSizeLimits(int16_t* min_width, int16_t* max_width, int16_t* min_height,
                     int16_t* max_height) override;
  // Leaves the result as the caller set it.
  virtual void ConstrainSize(const QDShortRect& proposed, QDShortRect* result);
  using CPalettedBuddy::ConstrainSize;
  // A key press (character code, modifiers): not handled.
  virtual bool KeyPress(uint8_t character, uint16_t modifiers);
  // Drawn in the palette object's third pass only.
  virtual bool DrawsInPass(int16_t pass);
  // Drawn straight into the window, never through an off-screen block.
  bool DrawsOffscreen() override;
  virtual void DrawOffscreen(void* block, const QDRect& local, const QDRect& object);
  using CPalettedBuddy::DrawOffscreen;
  virtual bool OffscreenIsLocal();
};

// A block of 32-bit pixels: its rectangle, then the pixels row by row.
struct SwatchPixelBlock {
  QDRect bounds{0, 0, 0, 0};
  uint32_t* pixels = nullptr;
};

// Fills the block with `colour`; when `selected`, the outer two pixels on
// every side take colour ^ 0x808080 instead (a block five pixels or less
// across is all frame).
void DrawSwatchSquareColour(const SwatchPixelBlock& block, uint32_t colour, bool selected);

// Fills the block with that mixer swatch's colour (MixerPad.h), framed
// when it is the selected swatch; an index outside the row draws nothing.
void DrawSwatchSquare(const SwatchPixelBlock& block, int16_t index);

// Chooses the row kernel for compositing a layer: the layer's opacity, its
// full-composite byte, its composite method, its four transparency
// switches and the caller's flag. The layer record keeps no switch of its
// own for the pixels' transparency: every layer composites through it, and
// the destination-mask switches are clear.
void SelectLayerCompositeKernel(const picture* layer, bool transparent_destination);

// The folder holding the colour-set files (the user's content folder),
// ending in "/"; false before the content folders are set up.
bool GetColorSetFolder(std::string* folder);
// The default colour-set file's name; false when the string tables name
// none.
bool GetDefaultColorSetName(std::string* name);
