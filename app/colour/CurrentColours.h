// The two colours every brush paints with, the current colour and the
// background colour. Each is a slot holding the colour twice, as packed RGB
// (0x00RRGGBB) and as packed HLS (rip/PackedColour.h); one of the slots is
// the edited slot, the one the colour controls, the dropper and the
// "current-color" sources change. Every colour change goes through here, so
// that it reaches the paint words of the brush engine (the engine host's
// current and background colours), the numbered read-outs and the script
// recording.
//
// Before start-up the current slot is red and the background white and no
// slot is edited; reset_colors (start-up) makes the current slot the edited
// one and black, without publishing anything.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/signals.h"

// The current colour (paint word 0) changed through the edited slot, `live`
// while the user still drags a control; a finished change is announced
// without it. The selected text layer takes the colour.
inline bw::signals::Signal<bool> current_paint_colour_changed{"current_paint_colour_changed"};
// A paint word changed: the current or the background colour the brushes
// paint with (one of them, both in a swap, or their printable clip) is not
// what it was. Emitted once per change, while a control is dragged too;
// what shows the colours (the two-colour gradient) follows.
inline bw::signals::Signal<> paint_colours_changed{"paint_colours_changed"};

struct ColourSlot {
  uint32_t hls = 0;
  uint32_t rgb = 0;
  bool operator==(const ColourSlot&) const = default;
};

ColourSlot current_colour_slot();
ColourSlot background_colour_slot();
// False before start-up (no slot is edited yet).
bool colour_slot_edited();
bool current_slot_edited();
// The edited slot (the current slot before start-up), and a direct write
// of it for the picker's controls and dropper, which push the colour out
// themselves (select_color_slot, set_current_color_hls_unrecorded).
ColourSlot edited_colour_slot();
void set_edited_colour_slot(ColourSlot slot);

// Makes the colour that of the edited slot (the background colour when the
// background slot is edited), pushes it out and records it. `live` while the
// user still drags a control.
void set_current_color(uint32_t rgb, bool live);
void set_current_color_hls(uint32_t hls, bool live);
// The same without recording a script command (the colour wheel's changes
// are not recorded).
void set_current_color_hls_unrecorded(uint32_t hls, bool live);
// The background colour first, then the current colour; the edited slot is
// the same afterwards.
void set_current_and_background_colors(uint32_t current_rgb, uint32_t background_rgb);
// Both slots take the colours for the picker to show and edit for a while
// (the shape attributes dialog's stroke and fill): the paint words and the
// controls follow, but no text layer takes the current colour and nothing is
// recorded; the edited slot stays the same. Called again with the colours
// that were there, it gives them back.
void show_colours_in_picker(uint32_t current_rgb, uint32_t background_rgb);
// Makes the background (or the current) slot the edited one for the picker's
// controls, as quietly: the paint words stay and no text layer is told.
void edit_slot_in_picker(bool background);
// Recomputes the edited slot's HLS from its RGB and pushes it out as the
// current colour (1), the background colour (2), or as the edited slot is (any
// other value).
void select_color_slot(int32_t selector);
void swap_colors();
// The single clicks on the swatches: make the slot the edited one.
bool make_current_color_edited();
bool make_background_color_edited();
// The double clicks: the colour dialog for the slot; false when cancelled.
bool pick_current_color();
bool pick_background_color();
// The system colour dialog, 8-bit channels given as c * 257 and answered
// 16-bit channels divided by 257; false when cancelled or unavailable.
bool run_system_color_picker(uint32_t rgb, uint32_t* result, const std::string& prompt = {});

// The end of a drag of a colour control: the text layer's change is
// finished (current_paint_colour_changed without `live`).
void finish_current_colour_change();

void publish_color_readouts(bool live);
void update_color_picker_controls(bool is_current, bool live);
// Appends the colour command ("color" or "background_color") to the
// recording in progress.
void record_color_command(bool is_current, uint32_t rgb);

// A played colour command: the colour into the current (or background)
// slot and its paint word, recorded again (playback while recording copies
// it), then the edited slot pushed out.
void play_colour_into_slot(bool current, uint32_t rgb);

// Start-up: the current slot edited and black, paint words black and white.
void reset_colors();
// A workspace load's settings reset: reset_colors, then the slot pushed out.
void init_colors();
// Quit: the two RGB words into the general preferences record.
void save_colors_to_settings();
// A workspace load (start-up and every switch): the two RGB words of the
// general preferences record become the current and background colours,
// the workspace's own from its last quit or switch, dark grey on white for
// one that has none.
void restore_colors_from_settings();

// The named sources "current-color" (the edited slot's HLS) and
// "current-color-rgb" (its RGB) with their listeners, and the responder
// "current-color-click" (the colour dialog for the current colour). A value
// another control puts into either source becomes the edited colour; the
// values this file publishes itself are not applied again.
void install_current_colour_sources();
// Gives both sources the slot's colour (refresh_color_sliders).
void publish_bound_colours(ColourSlot slot);
ColourSlot bound_colours();

void reset_current_colours_for_tests();
