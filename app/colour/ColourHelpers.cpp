#include "app/colour/ColourHelpers.h"

#include "app/colour/MixerPad.h"
#include "app/document/model/Picture.h"
#include "app/services/ContentFolders.h"
#include "rip/CompositeMethods.h"

QDShortRect GetMainScreenRect(const ScreenGeometry& geometry, bool whole) {
  if (whole) return geometry.mainRect();
  return geometry.Display(geometry.mainIndex()).bounds;
}

void CPalettedBuddyDefaults::GetSizeLimits(int16_t*, int16_t*, int16_t*, int16_t*) {}

void CPalettedBuddyDefaults::ConstrainSize(const QDShortRect&, QDShortRect*) {}

bool CPalettedBuddyDefaults::KeyPress(uint8_t, uint16_t) {
  return false;
}

bool CPalettedBuddyDefaults::DrawsInPass(int16_t pass) {
  return pass == 3;
}

bool CPalettedBuddyDefaults::DrawsOffscreen() {
  return false;
}

void CPalettedBuddyDefaults::DrawOffscreen(void*, const QDRect&, const QDRect&) {}

bool CPalettedBuddyDefaults::OffscreenIsLocal() {
  return true;
}

void DrawSwatchSquareColour(const SwatchPixelBlock& block, uint32_t colour, bool selected) {
  const int32_t width = int32_t(block.bounds.right) - block.bounds.left;
  const int32_t height = int32_t(block.bounds.bottom) - block.bounds.top;
  if (block.pixels == nullptr || width <= 0 || height <= 0) return;
  const uint32_t frame = colour ^ 0x808080u;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = block.pixels + size_t(y) * size_t(width);
    const bool edge_row = y < 2 || y >= height - 2;
    for (int32_t x = 0; x < width; ++x) {
      const bool edge = edge_row || x < 2 || x >= width - 2;
      row[x] = selected && edge ? frame : colour;
    }
  }
}

void DrawSwatchSquare(const SwatchPixelBlock& block, int16_t index) {
  if (index < 0 || index >= kMixerSwatchCount) return;
  const MixerSwatches& swatches = mixer_swatches();
  DrawSwatchSquareColour(block, swatches.GetSwatch(index), swatches.Selected() == index);
}

bool GetColorSetFolder(std::string* folder) {
  return user_content_folder_path(folder);
}

bool GetDefaultColorSetName(std::string* name) {
  return content_name(kContentColourSet, 0, name) && !name->empty();
}

void SelectLayerCompositeKernel(const picture* l, bool transparent_destination) {
  const layer* ly = dynamic_cast<const layer*>(l);
  SelectCompositeKernelEx(GetRIPGlobals(), ly != nullptr ? ly->layer_opacity : kFullOpacity,
                          l->full_composite != 0, ly != nullptr ? ly->composite_method : int16_t(0),
                          true, false, false, false, transparent_destination);
}
