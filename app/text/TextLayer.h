// Text layers: making one at a point, copying one, and how a text layer's
// pixel bounds, emptiness and redrawing follow from its layout.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"
#include "rip/DTGeometry.h"
#include "rip/GeometryTypes.h"

class canvas;
class text_cruiser;
struct TextAttributes;

// Kind 6, its level word 1, placed at the 16.16 point (rounded), with empty
// bounds there and the localised "Text" name; null when memory runs out or
// its layout cannot be made.
text_cruiser* new_text_layer(LongPoint point, canvas* picture, const void* view);
// A copy of a text layer, its whole text included (the record carries at
// most 1023 bytes of it); null for another kind, a null layer, or failure.
text_cruiser* duplicate_text_layer(const text_cruiser* source);

// The layer's bounds: the layout's edit bounds rounded out and grown by one
// pixel, its origin their top-left corner. The rendered cache goes stale.
void text_layer_update_bounds(TextAttributes* attributes);
bool text_layer_is_empty(const TextAttributes* attributes);
// The glyph bounds grown by the text set's (the shadow set's) effect margin.
void text_layer_layout_bounds(const TextAttributes* attributes, DTRect* out);
void text_layer_shadow_bounds(const TextAttributes* attributes, DTRect* out);

// Adds the rectangle, rounded out and cut to the picture, to the picture's
// pending view updates.
void invalidate_text_float_rect(TextAttributes* attributes, const DTRect& r);
void invalidate_text_edit_bounds(TextAttributes* attributes);
// The layer's current bounds redrawn in its document's windows.
void invalidate_text_layer(TextAttributes* attributes);

// Moves the text by a 16.16 offset rounded to whole pixels and updates the
// layer's bounds.
void move_text_layer(text_cruiser* layer, LongPoint offset);

// The layer named after its text: line breaks become blanks, and a long
// text is cut so that the name stays within 31 characters.
void update_text_layer_name(text_cruiser* layer);
