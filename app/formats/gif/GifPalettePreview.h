// The GIF palette preview (dialog 195): the picture as a GIF save with the
// given settings would write it, centred in the dialog's preview area (the
// middle of a larger picture), its transparent area drawn as a grid, until
// the user hits any item. Plug-ins reach it through the host's file-format
// suite beside set_gif_options (app/formats/gif/GifFiles.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/formats/gif/GifFiles.h"
#include "app/services/Status.h"

class canvas;

inline constexpr int16_t kGifPalettePreviewDialog = 195;

// Message 217 when the dialog cannot be loaded or shown, 11 when the
// palette cannot be made (nothing shown), 43 for an empty picture.
Status show_gif_palette_preview(canvas* picture, int16_t bits, bool use_colour_set,
                                int16_t histogram_bits, bool dither, bool transparency, bool grey,
                                uint32_t threshold);
