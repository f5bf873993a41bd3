// Layer paths and names: how the layer script commands name a floater of the
// current document, and the by-name selection of "floating_select".
//
// A layer path is a short text. "^" (0x5E) names the picture itself and "@"
// (0x40) its children list, taken as a destination before the first child,
// so that an item moved "after" it becomes the bottom floater. Otherwise the
// path is a parenthesised list "(" entry ["," [" "]] entry ... ")" and then
// "~"; an entry is a child index counted from 0 in list order (bottom
// first), optionally "*", optionally a nested list that looks inside that
// child. The one index without "*" is the floater meant; "*" marks an
// ancestor on the way. Paths we write hold only the way to the floater
// ("(1*(0))~" is the bottom child of the second floater), end with one "~",
// and get a second "~" when that makes their length even.
//
// These only walk the floater tree; the layer list's drag records its moves
// with write_layer_path as the script commands play them back.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TVXStringUTF8.h"

class canvas;
class cruiser;

// The floater a path names in the document: the document itself for "^",
// with *list_head set for "@". Null when the text cannot be read (*alert =
// kAlertUnreadableLayerPath) or names no floater (*alert =
// kAlertNoSuchLayer); *alert is 0 otherwise. Trailing zero bytes of a
// stored block are ignored.
cruiser* resolve_layer_path(canvas* document, const uint8_t* path, size_t size, bool* list_head,
                            int16_t* alert);

// The path of a floater of the document ("^" for the document itself), or
// of the document's children list when `list_head` is set. Empty when the
// floater is not in the document.
std::vector<uint8_t> write_layer_path(canvas* document, const cruiser* floater,
                                      bool list_head = false);

// Clears the current floater and every selected flag of the current
// picture, then selects and makes current the floater of that name (found
// anywhere in the tree; none for an empty name) and refreshes the channel
// list and the layer commands. False, changing nothing, when no floater has
// the name or there is no picture.
bool select_layer_by_name(const TVXStringUTF8& name);
