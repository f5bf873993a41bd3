// What the view draws of channels and layer masks: the mask a picture shows,
// and the channel records as the view addresses them.
//
// The view holds channels and layer masks alike as opaque LayerMask
// pointers; a plain channel is handed out as one by display_handle and read
// back with display_channel (the two are inverses).
//
// Main thread only.
#pragma once

#include "app/selection/LayerMasks.h"

class cruiser;

// get_active_layer_mask: the picture's own layer mask when visible; for a
// document, else the current layer's layer mask when visible; for a pixel
// layer, else the first visible channel of its own list. Null when none.
mask_channel* get_active_layer_mask(const cruiser* f);
// The first two conditions of get_active_layer_mask.
bool picture_shows_layer_mask(const cruiser* f);

LayerMask* display_handle(mask_channel* c);
mask_channel* display_channel(const LayerMask* handle);
