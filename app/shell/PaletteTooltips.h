// Tooltips of the older half of the interface: small borderless help
// windows (definition 2, class 10) that show a text of up to 255
// characters, lines split at carriage returns. At most one tooltip window
// is registered at a time; whoever needs the screen clear of tooltips
// disposes it through dispose_tooltip_window (the main dispatcher and the
// modal router before every event, hiding the floating palettes).
//
// Geometry: the window's top-left corner lies 20 pixels below and 5 right
// of the point (then kept on its display); each line is 13 pixels high, the
// window 4 pixels wider than the widest line in the dialog font; line i's
// baseline is at 11 + 13 (i - 1), its text 2 pixels from the left.
//
// The switch is byte 653 of the general preferences, written to the
// primary resource file at once. Changing it rewrites the option byte
// (byte 1) with bit 2 set and bit 7 clear, keeping bits 0-6 otherwise: bit 1
// (no background tile writing) and bits 5-6 (the colour-section state) are
// the user's choices and the palettes' state, which the switch must not
// reset.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/LegacyPort.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/window.h"

inline constexpr int32_t kTooltipOffsetDown = 20;
inline constexpr int32_t kTooltipOffsetRight = 5;
inline constexpr int32_t kTooltipLineHeight = 13;
inline constexpr int32_t kTooltipExtraWidth = 4;
inline constexpr int32_t kTooltipFirstBaseline = 11;
inline constexpr int32_t kTooltipTextLeft = 2;
inline constexpr int16_t kHelpWindowDefinition = 2;
inline constexpr int16_t kHelpWindowClass = 10;

// Registers the tooltip window: the window, or null when one is registered
// already (the registered one is kept).
bw::platform::WindowRef set_tooltip_window(bw::platform::WindowRef window);
bw::platform::WindowRef tooltip_window();
void dispose_tooltip_window();

// Lines of a tooltip text (carriage returns + 1; an empty text is one
// line), line n (1-based; empty past the end), and the widest line's width
// in the current font.
int32_t tooltip_line_count(const std::string& text);
std::string tooltip_line(const std::string& text, int32_t n);
int32_t tooltip_text_width(const std::string& text, int32_t lines);

// A help window over `bounds` (global), shown, in front; its content draws
// into a port kept with it until it is disposed. Null for no bounds or when
// it cannot be made.
bw::platform::WindowRef new_help_window(const bw::platform::RegionRect* bounds);
// The port of a help window made by new_help_window; null for another.
LegacyPort* help_window_port(bw::platform::WindowRef window);
// Disposes a help window made by new_help_window and its port.
void dispose_help_window(bw::platform::WindowRef window);

// The tooltip of `text` at `point` (local to `window`; null: global): the
// new help window with the lines drawn, or null while the menus are
// disabled for a modal operation or when no window can be made. The caller
// registers it with set_tooltip_window.
bw::platform::WindowRef show_tooltip_text(const TVXStringUTF8& text, bw::platform::WindowRef window,
                                          int32_t h, int32_t v);

// A palette object's help field into its tooltip text: an empty field
// leaves the text (false); "(none)" empties it; any other replaces it.
bool take_help_text(std::string& text, const std::string& help_field);

struct legacy_palette;
class palette_obj_base;

// How long (ticks) and how still (under 5 pixels each way) the mouse rests
// over a palette before its object's tooltip shows.
inline constexpr uint32_t kTooltipRestTicks = 11;
inline constexpr int32_t kTooltipRestSlack = 5;

// An object's help text: its name, replaced by its kind's help field
// (take_help_text) for the kinds that have one; kind 23 shows its field
// unchanged, or nothing.
std::string palette_object_help_text(const palette_obj_base& object);
// Its tooltip text at a point: the help text for the kinds that show one,
// the name for kinds 2 and 30, nothing for the others.
std::string palette_object_tooltip_text(const palette_obj_base& object);

// The tooltip of the object under (h, v) (local to the palette's window):
// in a palette with panels the objects of the section (kind 28) under the
// point, the last first, none over a collapsed section; otherwise those of
// its current panel and then its own. The first non-empty text, resolved
// through the string substitution, is shown (show_tooltip_text); null when
// none gives one.
bw::platform::WindowRef show_palette_tooltip(legacy_palette* palette, int32_t h, int32_t v);
// Fed by a compiled palette's cursor and click slots: with tooltips on, a
// mouse at rest for kTooltipRestTicks shows the tooltip once (registered
// with set_tooltip_window); a press or a move away hides it and the wait
// starts again.
void feed_palette_tooltip_tracker(legacy_palette* palette, int32_t h, int32_t v, bool pressed);

// Sets the switch and stores the preferences record at once into `file`
// (the primary resource file; none open: in memory only).
void set_tooltips_enabled_in(ResFileRefNum file, bool on);
void set_tooltips_enabled(bool on);
void toggle_tooltips();
// "MenuHelp|Show_Tooltips" and "MenuHelp|Hide_Tooltips"; from the shell's
// wiring.
void register_tooltip_commands();

// Tests: forgets the help windows (the window manager's reset frees them).
void reset_tooltips_for_tests();
