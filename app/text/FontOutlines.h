// What the text engine gives the foundation's fonts: the walk of a glyph's
// outline and the lookup of a face by name.
#pragma once

#include <cstdint>

#include "foundation/VXFontList.h"

// Walks the outline of Unicode character `code` in `font` at the font's size
// through the foundation's path-event forwarders, which hand the events to
// `callbacks` (points in the font's size, y growing upwards). `metrics` (3
// floats, may be null) receives side bearing, advance x and advance y.
// kVXErrNoGlyphOutline when the font has no face here or the glyph has no
// outline; 0 otherwise.
VXStatus ExtractGlyphOutline(uint16_t code, IVXFont* font, const TVXGlyphCallbacks& callbacks,
                             float* metrics, void* context);

// FindFont of the list with outline kind -1, flags 0, match key 0, from 0.
int32_t FindFontByNameInList(IVXFontList* list, const TVXStringUTF8& name, TVXFontHolder& out);
