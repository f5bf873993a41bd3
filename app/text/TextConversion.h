// Turning a text layer into pixel layers (its text and its drop shadow
// rasterised) or into shape layers, in its place in the layer list and
// undoably.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"

#include <cstddef>

class canvas;
class text_cruiser;
namespace bw::scriptcore {
struct ScriptPlayback;
}
struct TextAttributes;

inline constexpr int16_t kConvertTextToLayersOperation = 312;
inline constexpr int16_t kConvertTextToShapesOperation = 313;

// The layer's text with its line breaks as blanks, cut to 31 characters:
// the name of what a conversion makes.
TVXStringUTF8 converted_text_name(const TextAttributes* attributes);

// False for an empty text, and for an invisible one (opacity 0 and no
// visible shadow): the conversion to pixel layers leaves those alone.
bool text_layer_shows_anything(const TextAttributes* attributes);

// With `own_undo` the conversion is one undo entry of its own; without, it
// adds to the entry the caller prepared and collapses a text-and-shadow
// group into one pixel layer. False when nothing was converted: an empty or
// invisible text (left as it is), or a rasterisation that failed (its
// message shown, nothing changed).
bool convert_text_to_layers(text_cruiser* layer, bool own_undo);

// The current text layer as a group of shape layers, one undo entry. A
// blurred text (or shadow), unless its blur is directional, is refused
// silently: false, nothing changed.
bool convert_text_to_shapes();
bool convert_text_layer_to_shapes(canvas* document, text_cruiser* layer);

// Playback of "text_to_layers" and "text_to_shapes" (the record's header
// says which) on the current text layer; without one it does nothing and
// succeeds.
bool play_text_conversion(const uint8_t* bytes, size_t size,
                          const bw::scriptcore::ScriptPlayback& playback);
