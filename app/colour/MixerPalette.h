// The mixer palette's handling of the pointer: what a press on the pad
// does in each mode (paint, smear, sample a colour or an area, zoom, pan),
// the temporary tool switches by modifier keys with their cursors, the
// entry points of the framework's colour-mixer widget, the mixer brush
// size and its script command, and the menu commands of the mixer palette.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/colour/MixerTools.h"
#include "platform/toolbox/qd.h"

struct palette_rect_item;

// The press record the older palette builds from its click.
struct MixerPress {
  int16_t kind = 0;
  uint32_t when = 0;
  QDPoint where{};  // window coordinates
  uint16_t modifiers = 0;
};

// Cursor ids of the mixer's modes (the cursor manager's).
inline constexpr int32_t kMixerCursorSample = 204;
inline constexpr int32_t kMixerCursorPan = 205;
inline constexpr int32_t kMixerCursorPaint = 206;
inline constexpr int32_t kMixerCursorZoomIn = 208;
inline constexpr int32_t kMixerCursorZoomOut = 209;
inline constexpr int32_t kMixerCursorSmear = 215;
inline constexpr int32_t kMixerCursorSampleArea = 255;

// 1 handled, 0 when a step failed.
int32_t mixer_palette_click(const palette_rect_item* palette, const MixerPress& press);
// 0 done, 6 no usable palette, else a tool's status.
uint8_t mixer_mouse_down(const palette_rect_item* palette, QDPoint local, uint16_t modifiers,
                         int channel);
// The cursor to show over the pad for the modifiers held now; switches the
// mode while a modifier asks for another tool.
int32_t mixer_adjust_cursor();
int32_t mixer_adjust_cursor(uint16_t modifiers, bool space);
int32_t mixer_cursor_for_mode();
int32_t mixer_saved_mode();
// The lead-in before a press: up to six samples along the last five
// pixels from the channel's last point to `press`.
uint8_t mixer_lead_in(CColorMixToolBase& tool, MixerVector press, int channel);

// The framework widget's entry points (pad coordinates): 1 handled or not
// applicable, 0 when a tool step failed.
int32_t mixer_control_press(float x, float y, int channel);
int32_t mixer_control_drag(float x, float y, int channel);
int32_t mixer_control_release(float x, float y, int channel);

// The mixer brush size in 16.16 (24.0 at start).
int32_t mixer_brush_size();
void set_mixer_brush_size_value(int32_t size);
// Both tools' widths from the size; data source 60 told.
void mixer_set_brush_size();

// The menu entry points, the script command and the legacy "Mixer Tool"
// procedure.
void register_mixer_commands();
void reset_mixer_palette_for_tests();
