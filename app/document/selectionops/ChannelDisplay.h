// What the view draws of channels and layer masks: the mask a picture shows,
// and the channel records as the view addresses them.
//
// The view holds channels and layer masks alike as opaque LayerMask
// pointers; a plain channel is handed out as one by display_handle and read
// back with display_channel (the two are inverses).
//
// Main thread only.
#pragma once

#include "app/document/selection/LayerMasks.h"

class cruiser;
class canvas;
class picture;
struct ChannelEntryView;

// get_active_layer_mask: the picture's own layer mask when visible; for a
// document, else the current layer's layer mask when visible; for a pixel
// layer, else the first visible channel of its own list. Null when none.
mask_channel* get_active_layer_mask(const cruiser* f);
// The first two conditions of get_active_layer_mask.
bool picture_shows_layer_mask(const cruiser* f);

LayerMask* display_handle(mask_channel* c);
mask_channel* display_channel(const LayerMask* handle);

// The handle's fields as the view draws them; false when it has none.
bool channel_entry_view(const LayerMask* handle, ChannelEntryView* out);
// Rewrites the handle's owner (the picture that shows it).
void set_channel_owner(LayerMask* handle, cruiser* owner);
// get_active_layer_mask of a floater or the canvas as a handle; null when
// none.
LayerMask* active_layer_mask(const cruiser* f);
// The entry selected in the canvas's channel list (kinds 2 to 4) as a
// handle, or null.
LayerMask* selected_display_channel(const canvas* c);
// The channels of a picture in list order: the handle after `after` (null:
// the first), null at the end.
LayerMask* next_display_channel(const picture* p, LayerMask* after);
// The rectangle recorded with a layer mask; false when the handle is not
// one.
bool mask_recorded_rect(const LayerMask* handle, QDRect* out);
