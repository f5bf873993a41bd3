// Mask channels: named 8-bit grey images the size of their picture, kept
// beside its pixels, and the document's channel list (one entry per row of
// the Channels palette).
//
// Every picture owns a list of mask channels (picture::channels; at most 32).
// A channel's storage is a tile picture whose 32-bit words each hold four
// consecutive mask bytes in memory order, (width + 3) / 4 words wide, so mask
// pixel x of row y is byte x of that row.
//
// The document's channel list (ChannelSelection, behind
// canvas::channel_selection) keeps these invariants:
//  1. the first entry is the composite (kind 0), created with the document;
//  2. then the current layer's layer mask (kind 4, at most one), the current
//     layer's channels (kind 3) and the document's channels (kind 2), each in
//     their list order;
//  3. exactly one entry is selected and `selected` points at it;
//  4. kind 2 and 3 entries match the document's and the current layer's
//     channel lists one to one.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/seams/SeamTypes.h"
#include "app/services/Status.h"
#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"
#include "rip/TilePictureRef.h"

class picture;
class canvas;
class layer;

inline constexpr int32_t kMaxMaskChannels = 32;
inline constexpr uint16_t kNewChannelOpacity = 32768;
inline constexpr uint32_t kNewChannelColour = 0xFFFF0000u;

// What the undo code holds as an untyped channel: a channel or an entry of
// the channel list; it tells them apart by `is_entry`. Hand them out as
// channel_object pointers.
struct channel_object : ListLinks {
  explicit channel_object(bool entry) : is_entry(entry) {}
  const bool is_entry;
};

struct mask_channel : channel_object {
  mask_channel() : channel_object(false) {}
  // 0: a stored byte is the selection amount (255 selected); 1: it has the
  // sense of the canvas selection byte (255 not selected).
  uint8_t view_masked = 0;
  uint8_t visible = 0;
  uint16_t opacity = kNewChannelOpacity;
  TVXStringUTF8 name;
  uint32_t colour = kNewChannelColour;  // 0x00RRGGBB in the low 24 bits
  TilePictureRef plane;
  picture* owner = nullptr;
  int16_t width = 0;  // in mask pixels
  int16_t height = 0;
  // 1 on a layer mask (a LayerMask, LayerMasks.h).
  uint8_t is_layer_mask = 0;
};

inline mask_channel* mask_channel_of(ListLinks* l) {
  return static_cast<mask_channel*>(l);
}

struct channel_entry : channel_object {
  channel_entry() : channel_object(true) {}
  int8_t kind = kChannelCanvas;
  uint8_t selected = 0;
  TVXStringUTF8 name;
  int32_t reserved = 0;
  layer* owner_layer = nullptr;  // kinds 1, 3 and 4
  void* mask = nullptr;          // mask_channel (kinds 2, 3) or LayerMask (kind 4)
};

inline channel_entry* channel_entry_of(ListLinks* l) {
  return static_cast<channel_entry*>(l);
}

// The channel an untyped undo pointer names: the channel itself, or an
// entry's channel (kinds 2 and 3); null otherwise.
mask_channel* channel_from_object(void* object);

// The document's channel list and display state.
struct ChannelSelection {
  ChannelSelection();
  ~ChannelSelection();
  ListLinks entries;
  channel_entry* selected = nullptr;
  int16_t scroll_row = 0;
  int16_t channel_number = 1;  // the next default channel number
  uint8_t masks_shown = 0;
  uint8_t composite_hidden = 0;
  uint8_t overlay = 0;
  uint8_t saved_composite_hidden = 0;
  // A reference other code may hold to one channel; released when that
  // channel is deleted.
  mask_channel* cached_channel = nullptr;
};

// The document's channel state, made on first use (null for no document).
ChannelSelection* channel_state(canvas* document);

// --- Channels ---
// A channel the size of the owner (the document or a layer) appended to the
// owner's list, named `name` or by default when it is empty. Null when the
// owner already has 32 channels or memory runs out.
mask_channel* add_mask_channel(canvas* document, picture* owner, const TVXStringUTF8& name);
void free_mask_channel(mask_channel* channel);
// Unlinks the channel and frees it (the cached reference released first).
void delete_mask_channel(canvas* document, mask_channel* channel);
int32_t mask_channel_count(const picture* owner);
TVXStringUTF8 make_default_channel_name(canvas* document, const picture* owner);

// --- The channel list ---
channel_entry* new_channel_entry(canvas* document, layer* owner_layer, int8_t kind,
                                 const TVXStringUTF8& name, void* mask);
void remove_channel_entry(canvas* document, channel_entry* entry);
// Frees a document's entries (documents only), then every channel of the
// picture's list.
void free_channel_list(picture* p);
// Recomputes the current document's list and selects the entry matching the
// one selected before (the composite when none matches).
void rebuild_channel_list(canvas* document);
// The same for the current picture.
void rebuild_channel_list();
void select_channel(canvas* document, channel_entry* entry);
channel_entry* selected_channel_entry(canvas* document);
// Makes the canvas's first channel entry (the composite) with that name and
// selects it; false when it cannot be made.
bool new_first_channel(canvas* c, const TVXStringUTF8& name);

// --- The current channel entry ---
// Every reader of the current channel's kind takes the channel list's
// numbering: 0 composite, 1 layer transparency, 2 mask channel, 3 layer
// channel, 4 layer mask. The document's current entry's kind; 0 (the
// composite) when it has none; of the current picture without an argument.
int16_t current_channel_kind(canvas* document);
int16_t current_channel_kind();
// The same kind for a brush stroke, with `hidden` (may be null) set when the
// entry is not shown.
int16_t current_channel_entry_kind(bool* hidden);
// The document's current entry as the undo code and the brush tools hold it,
// or null.
channel_object* current_channel_object(canvas* document);
// The byte plane of the front document's current entry of kind 2, 3 or 4,
// or null (the nozzles paint into it).
TilePicture* current_channel_plane(canvas* front);
// The current entry's value at a layer-local point in bits 24-31, wrapped by
// the layer's pattern; 0 for the composite and layer transparency.
uint32_t current_channel_value_wrapped(picture* l, int16_t x, int16_t y);
// Clear with a channel current clears only that channel (to 255) over the
// rectangle (canvas pixels), and redraws it.
void clear_current_channel(canvas* document, const QDRect& rect);

// --- Channels and entries held as channel_object pointers (undo, engine) ---
// An entry's kind, 0 for anything else (the engine's stroke channel).
int8_t channel_entry_kind(const void* object);
// An entry's byte plane (kinds 2 to 4), null for anything else.
TilePicture* channel_entry_plane(const void* object);
// The undo code's kind of a channel or entry: an entry's own kind; a channel
// owned by a layer 3, by the canvas 2; -1 for null.
int8_t channel_object_kind(void* object);
// The channel's picture (channel_from_object's), or null.
TilePictureRef* channel_object_picture(void* object);
// The layer a layer-bound channel or an entry belongs to.
picture* channel_object_layer(void* object);
// The origin (h, v) of a layer-mask entry's mask; (0, 0) for anything else.
LongPoint channel_object_origin(void* object);
// The canvas's mask channels by index (null past the last).
channel_object* canvas_channel_at(canvas* document, int32_t index);
// A channel out of its owner's list answers the node before it (the list
// head when it was first), which puts it back in place.
ListLinks* unlink_channel_object(void* channel);
void link_channel_object_after(void* before, void* channel);
// The plane of the picture's first mask channel, or null.
TilePicture* mask_channel_plane(picture* p);

int32_t count_channel_entries(canvas* document);
channel_entry* get_channel_entry_at(canvas* document, int32_t n);
channel_entry* get_channel_by_index(canvas* document, int32_t n, bool skip_layer_entries);
channel_entry* find_channel_entry(canvas* document, int8_t kind, int32_t index);
int32_t channel_index_in_kind(canvas* document, const channel_entry* entry);
channel_entry* entry_for_mask(canvas* document, const void* mask);

// --- Visibility and display state ---
bool channel_entry_visible(canvas* document, const channel_entry* entry);
// False (and nothing changed) when hiding the composite is refused.
bool set_channel_visible(canvas* document, channel_entry* entry, bool on);
void update_mask_display_state(canvas* document);
// The layer's masks-shown and composite-hidden flags: set when its layer
// mask or (pixel layers) one of its own channels is visible; overlay off.
void update_layer_mask_display_flags(layer* l);
void force_mask_display(canvas* document, bool on);

// --- Rows and samples, in the channel's own pixels ---
// count mask bytes into byte lane `lane` (0 = bits 0-7 ... 3 = bits 24-31)
// of consecutive 32-bit pixels, and back.
bool read_channel_row(mask_channel* c, int16_t y, int16_t x, int16_t count, uint32_t* buffer,
                      int lane);
bool write_channel_row(mask_channel* c, int16_t y, int16_t x, int16_t count, const uint32_t* buffer,
                       int lane);
bool read_channel_bytes(mask_channel* c, int16_t y, int16_t x, int16_t count, uint8_t* bytes);
bool write_channel_bytes(mask_channel* c, int16_t y, int16_t x, int16_t count,
                         const uint8_t* bytes);
// The byte at (x, y), clamped to the picture, or wrapped by its pattern wrap.
uint8_t get_channel_value_wrapped(const picture* p, mask_channel* c, int32_t x, int32_t y);
// Bilinear sample at a 16.16 point, in the top byte of the answer.
uint32_t sample_channel_bilinear(const picture* p, mask_channel* c, int32_t x, int32_t y);
// Sets the rectangle (channel pixels, clipped) to 255.
void fill_channel_rect(mask_channel* c, const QDRect& rect);
void flip_channel_horizontal(mask_channel* c);
void flip_channel_vertical(mask_channel* c);

// --- Commands ---
// New Channel: a default-named document channel, its entry, undo kind 33;
// message 569 at 32 channels. The new entry is selected and shown.
// A new default-named document channel with its entry, recorded for undo as
// an added channel labelled `command_id`; the entry, or null (alerts shown).
// A new default-named document channel with its entry, recorded for undo as
// an added channel labelled `command_id`; the entry, or the alert that says
// why not (569 at 32 channels, 11, 249), for the caller to show.
Result<channel_entry*> add_recorded_mask_channel(canvas* document, int16_t command_id);
mask_channel* new_mask_channel_command(canvas* document);
// Delete: a document or layer channel is unlinked (undo kind 34 holds it)
// and its entry removed. Layer masks go to the layer-mask code.
bool delete_channel(canvas* document, channel_entry* entry);
