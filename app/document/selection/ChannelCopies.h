// Copying channels: Duplicate (a channel, a layer channel or a layer mask
// into a new or an existing channel, at the same document positions) and
// copying a channel into the current layer's transparency.
//
// Main thread only.
#pragma once

#include "app/services/Status.h"

#include <cstdint>

class canvas;
struct channel_entry;
struct mask_channel;

// The selected entry copied into `destination`, or into a new document
// channel with `make_new` (undo kind 33 labelled copy_mask; an existing
// destination is saved for undo first). A document channel is copied whole;
// a layer-bound source over its layer's bounds clipped to the document,
// the destination first set to 255 over the whole document. A channel or
// layer-mask source gives the destination its byte sense, visibility,
// opacity and colour. False, with nothing changed, without a selected
// entry, for the composite, for a destination that is the source, for a
// layer wholly outside the document (cancelled(): nothing to tell), or when
// memory or undo fail (alerts 11 and 249, and 569 for a new channel at 32),
// which the caller shows.
Status duplicate_channel(canvas* document, bool make_new, channel_entry* destination);

// The Duplicate dialog's OK: pop-up value 1 duplicates into a new channel,
// 3 and above into the entry get_channel_by_index(value - 2, no skip);
// anything else does nothing (a failure with nothing to tell).
Status duplicate_channel_from_choice(canvas* document, int16_t popup_value);

// The selected channel (kinds 2, 3, 4) into the top bytes of the current
// pixel or watercolour layer over its bounds, the colour bytes kept, read at
// the same document positions; undo saves the layer's pixels (labelled
// copy_mask_to_floater). A failure with nothing changed otherwise (alert 11
// when the rows cannot be had, 249 when undo cannot be prepared).
Status copy_channel_to_layer_transparency(canvas* document);

// A new default-named document channel holding the whole current selection
// (the canvas pixels' top bytes, 255 not selected) in the channel sense
// (255 selected), with its entry; for an image reader that brings a
// selection with the image, so no undo. Alert 569 when the document already
// has 32 channels, 11 when memory runs out: the reader tells it.
Result<mask_channel*> new_channel_from_selection(canvas* document);
