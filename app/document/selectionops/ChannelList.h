// The Channels palette's list: where each row of the document's channel list
// lies (eye, thumbnail, name), what a click on it does, its scrolling, and
// the channel attributes the attributes dialogs set.
//
// A row is s + 6 pixels high for the thumbnail size s; thumbnails show only
// when s is larger than 20, else their column counts 2 pixels. The list's
// height is one value for the application; the first visible row is the
// document's (ChannelSelection::scroll_row).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rip/GeometryTypes.h"

class canvas;
struct channel_entry;
struct LayerMask;
struct mask_channel;

inline constexpr int32_t kChannelListRows = 33;  // rows from here on take no click

// The thumbnail size the palette shows (the mask size of the thumbnail
// settings, in pixels).
int16_t channel_thumbnail_size();
int16_t channel_list_row_height(int16_t thumbnail);

int16_t channel_list_height();
// A new height pulls the document's scroll row back when the rows from it
// no longer fill the list.
void set_channel_list_height(canvas* document, int16_t pixels, int16_t thumbnail);
int16_t channel_list_visible_rows(int16_t thumbnail);
void reset_channel_list_for_tests();

struct ChannelRowLayout {
  QDRect row{0, 0, 0, 0};
  QDRect eye{0, 0, 0, 0};
  QDRect thumbnail{0, 0, 0, 0};  // empty when no thumbnail is drawn
  int16_t name_left = 0;
  bool top_line = false;     // a grey line along the row's top edge
  bool highlighted = false;  // the selected entry
  bool layer_bound = false;  // kinds 1, 3 and 4 draw their name so
  std::string name;          // the composite's from string 102 of table 400
};
// Row i (0-based in the channel list) inside the list rectangle; false
// when the document has no such entry.
bool channel_row_layout(canvas* document, int32_t i, const QDRect& list, int16_t thumbnail,
                        ChannelRowLayout* out);

enum class ChannelListClick {
  kIgnored,      // outside the rows, past row 33 or below the last entry
  kContextMenu,  // control alone: the caller shows the context menu; nothing selected
  kClicked,      // the row's click ran (channel_row_clicked)
  kAttributes,   // a double click on a channel's row: the attributes dialog ran
};
// A click at `where` (list coordinates as the rectangle) with the event's
// kModifier bits; `double_click` when it repeats the last click's row in
// time. *entry (may be null) is the row's entry.
ChannelListClick channel_list_click(canvas* document, const QDRect& list, QDPoint where,
                                    uint32_t modifiers, bool double_click, int16_t thumbnail,
                                    channel_entry** entry);

// One scroll step clamped to 0..maximum; true when the scroll row changed.
bool apply_channel_list_scroll(canvas* document, int16_t step, int16_t maximum);
// The page of a scroll: visible rows - 1, at most maximum / 2, at least 2.
int16_t channel_list_page(int16_t visible_rows, int16_t maximum);

// The attributes dialog's OK for a document or layer channel: a name of 32
// characters or more shows message 335 and changes nothing (false);
// otherwise undo kind 35 labelled mask_attributes, the bytes inverted when
// the sense changes, the name, colour and opacity (below 1: 0; 65536 and
// above: 65535) set and the document marked changed.
bool apply_channel_attributes(canvas* document, channel_entry* entry, const std::string& name,
                              uint8_t view_masked, int32_t opacity, uint32_t colour);
// The layer mask attributes dialog's OK: colour and opacity (clamped as
// above) with undo.
bool apply_layer_mask_attributes(canvas* document, LayerMask* mask, int32_t opacity,
                                 uint32_t colour);
// Dialogs 523 (name item 4, opacity item 5, the colour swatch 7, the radio
// buttons 9 and 10 for the byte sense) and 524 (opacity item 3, the swatch
// 5) through the modal dialog runner; a click on the swatch opens the
// colour picker (prompt string 11 of table 400) on its colour, and an
// accepted colour is shown and applied at OK. A too long name asks again.
// True when applied.
bool run_channel_attributes_dialog(canvas* document, channel_entry* entry);
bool run_layer_mask_attributes_dialog(canvas* document, LayerMask* mask);
// The menu commands: the current entry's dialog (document and layer
// channels), and the current layer's mask's.
bool channel_attributes_command(canvas* document);
bool layer_mask_attributes_command(canvas* document);
