// What the palette object hosting a panel (kind 20) does with it: the
// drawing phases, the off-screen buffer composited by transparency, the
// resize strip at the bottom of the list panels, keys, moves and the help
// text's fall back to the host's name. The host object calls these with
// its own state; the panel interface is CPalettedBuddy
// (app/document/palettes/PaletteRectHooks.h).
//
// Drawing off-screen: the host makes a pixel handle of exactly the part of
// the bounds inside the updated area, fills it with the palette background
// when the panel asks, lets the panel draw it and lays it over the
// palette's buffer: transparency t (bits 24-31) blends each colour byte
// over what lies below by (255 - t) / 255 in 15-bit fixed point, so 0 is
// opaque and 255 leaves the buffer unchanged.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/document/palettes/PaletteRectHooks.h"
#include "app/palettes/PaletteObject.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace palettes {

// The colour the off-screen buffer is cleared to (0xRRGGBB).
uint32_t palette_background_color();

// One pixel of a panel's buffer over the palette's: 0x00RRGGBB.
uint32_t composite_panel_pixel(uint32_t panel, uint32_t under);

// Draws the panel for one phase of the palette's drawing. `frame` is the
// host's frame, `bounds` its rectangle, `area` the updated area (window
// coordinates); phases 1 and 2 write into `target`, phase 3 into `window`.
// True whenever the host took part in the phase (even when the panel's
// bounds missed the area); false when the panel skips it.
bool panel_host_draw(CPalettedBuddy* panel, bw::platform::WindowRef window, const QDRect& frame,
                     const QDRect& bounds, PaletteDrawTarget& target, const QDRect& area,
                     int16_t phase);

// Data sources whose panels give their bottom 3 pixel rows to the palette's
// live resize.
bool panel_has_resize_strip(std::string_view data_source);

// What a mouse-down on the host does beside calling the panel.
struct PanelHostPress {
  bool enabled = true;
  std::string_view data_source;
  // Ends any text editing in the palette before the panel sees the press.
  std::function<void()> end_text_editing;
  // Starts the palette's live resize with the host's score card.
  std::function<void()> start_resize;
};
// The panel's answer; 0 for a disabled host and for a press in the resize
// strip (which starts the resize instead).
int32_t panel_host_click(CPalettedBuddy* panel, bw::platform::WindowRef window,
                         const QDRect& bounds, const bw::platform::EventRecord& event,
                         LongPoint where, const PanelHostPress& press);

// The key's low byte and the modifiers to the panel.
bool panel_host_key_down(CPalettedBuddy* panel, const bw::platform::EventRecord& event);
// After the host moved or grew.
void panel_host_grow(CPalettedBuddy* panel, int16_t dh, int16_t dv);
// The help tag: the panel's text, or the host's name when the panel has
// help there but wrote none; without a panel the host's name.
std::string panel_host_help_text(CPalettedBuddy* panel, const std::string& host_name,
                                 LongPoint where);

}  // namespace palettes
