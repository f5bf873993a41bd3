// Loading the selection from a channel (a document channel, a layer channel,
// the current layer's layer mask or its transparency) and saving it into
// one, replacing or combining.
//
// The selection byte S of a canvas pixel is its top byte (255 not selected,
// 0 fully selected); on a layer the same byte is the transparency. A channel
// byte M means the selection amount when the channel's view_masked is 0 and
// has the sense of S when it is 1. In amount terms (a = 255 - S, c = M or
// 255 - M) a load computes a' = c, min(255, a + c), max(0, a - c) or
// round(a x c / 255); a save does the same with a and c exchanged, except
// that adding into a view_masked 0 channel keeps the larger amount.
//
// Main thread only; tiles go through the tile store's own locking.
#pragma once

#include "app/services/Status.h"

#include <cstdint>
#include <span>

#include "rip/GeometryTypes.h"

class canvas;
class layer;
class picture;
struct channel_entry;
struct mask_channel;

enum : int16_t {
  kCombineReplace = 0,
  kCombineAdd = 1,
  kCombineSubtract = 2,
  kCombineIntersect = 3,
};

// One combine routine: a channel tile's bytes (rows of 960 bytes, already at
// the picture tile's column), a picture tile's pixels (rows of 240 words),
// the rectangle to process in tile pixels and the channel's view_masked.
using SelectionKernel = void (*)(uint8_t* channel, uint32_t* pixels, const QDRect& area,
                                 uint8_t view_masked);

void load_combine_replace(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void load_combine_add(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void load_combine_subtract(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void load_combine_intersect(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void save_combine_replace(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void save_combine_add(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void save_combine_subtract(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);
void save_combine_intersect(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v);

// The routine of an operation 0..3; null outside that range.
SelectionKernel load_kernel(int16_t operation);
SelectionKernel save_kernel(int16_t operation);

// The tile loops: the channel into the top bytes of the picture's pixels
// over `rect` (which must be the picture's whole size, else nothing
// happens), and the top bytes into the channel. Both stop, keeping what
// they did, at a tile that cannot be had; false then.
bool combine_channel_into_selection(picture* target, mask_channel* channel, const QDRect& rect,
                                    int16_t operation);
bool combine_selection_into_channel(picture* source, mask_channel* channel, const QDRect& rect,
                                    int16_t operation);

// Load Selection from an entry of kind 2 (document channel), 3 (a channel
// of the current pixel or watercolour layer, into the layer's transparency,
// no undo) or 4 (the current layer's layer mask, combined like a channel of
// the canvas sense, placed by the mask's rectangle). Records
// load_selection. A failure, nothing changed, for other entries or
// operations outside 0..3 (cancelled(): nothing to tell), or with the
// alert that says why (249 when undo cannot be had, 11 memory), which the
// caller shows.
Status load_selection_from_channel(canvas* document, channel_entry* entry, int16_t operation);
// The layer's opacity as a channel (255 where it is absent) combined into
// the selection; records load_selection_from_layer. Message 11 when the rows
// cannot be had.
Status load_selection_from_layer_transparency(canvas* document, layer* l, int16_t operation);
// The union of several layers' opacities as one channel, combined once with
// the operation (one undo entry, one record); layers without pixels on the
// document are passed over. Nothing done when none has any.
Status load_selection_from_layers_transparency(canvas* document, std::span<layer* const> layers,
                                               int16_t operation);
// The current layer's layer mask loaded with replace; a failure without one.
Status load_layer_mask_as_selection(canvas* document);

// Save Selection into `entry` (kinds 2, 3, 4) or, with a null entry, into a
// new document channel named `name` (null or empty: the default name), which
// is selected afterwards. Records save_selection. A failure with nothing
// changed when the entry cannot take it (cancelled(): nothing to tell), at
// 32 channels (alert 569) or when undo cannot be prepared (alert 249); a
// layer mask whose rows cannot be had answers alert 11 and records nothing.
// The caller shows the alert.
Status save_selection_to_channel(canvas* document, channel_entry* entry, int16_t operation,
                                 const char* name);

// Appends the records these commands write to the script being recorded.
void record_load_selection(canvas* document, const channel_entry* entry, int16_t operation);
void record_load_selection_from_layer(int16_t operation);
void record_save_selection(int16_t kind, int16_t index, int16_t operation, const char* name);

// Load Selection (dialog 157): a pop-up (item 4) of the current pixel,
// watercolour or liquid-ink layer's transparency, then every entry of kind
// 4, 3 and 2 in list order, and the operation's radio buttons (items 5 to
// 8). Nothing happens when the pop-up would be empty. True when a load ran.
bool run_load_selection_dialog(canvas* document);
// Save Selection (dialog 525): a pop-up (item 4) of a new channel, a
// separator and the entries of kind 4, 3 and 2, the operation (items 5 to
// 8; a new channel is always replaced into) and the new channel's name
// (item 11). A name of 32 characters or more shows message 335 and the
// dialog again. True when a save ran.
bool run_save_selection_dialog(canvas* document);
