// The preview area of the save options dialogs and of the GIF palette
// preview: the middle of the picture, as much of it as the area holds,
// centred in the area inside its one-pixel frame, the rest of the area
// white. The pixels are what the format's save would make of the picture
// (0x00RRGGBB); who maps them is the format's.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/modal_dialog.h"

struct SavePreviewArea {
  // The part of the picture shown: its first column and row.
  int32_t source_left = 0, source_top = 0;
  // Where it is drawn, from the area's top-left corner, and its size.
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height, empty until mapped
};

// The part of a picture of that size an area of that size shows.
SavePreviewArea centred_save_preview(int32_t picture_width, int32_t picture_height,
                                     int32_t area_width, int32_t area_height);
// Draws the area (framed, white around the picture) over the canvas.
void draw_save_preview(const SavePreviewArea& area, bw::platform::DialogCanvas& canvas);
