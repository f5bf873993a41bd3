// The colour picker palette: the procedures its older palette items draw,
// click and track through (app/menus/PaletteProcedures.h). The swatches
// show the current and background colours, the hue ring or the hue bar
// chooses the hue, the triangle saturation and lightness, three sliders set
// the colour in RGB or HSV, the info box reads it out, and the dropper takes
// it from the picture. Every control edits the edited slot of
// app/colour/CurrentColours.h and reports through it.
//
// Pixels are 32-bit words 0x00RRGGBB in machine order with the transparency
// in the top byte (0 opaque); a masked picture's pixel whose top byte is 255
// lies outside its control. Points are in the coordinates of the item's
// rectangle's window, the frame the palette kinds pass their events in.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/document/compositing/PixelBlocks.h"
#include "platform/toolbox/events.h"
#include "rip/GeometryTypes.h"

struct DocEventContext;

// What the picker's procedures read of the older palette item they serve.
// The palette kinds that host them (program rectangles, masked pictures,
// sliders) implement it beside their value protocol; a procedure given an
// object without it leaves the object alone.
class ColourPickerItem {
 public:
  virtual ~ColourPickerItem() = default;
  // The item's rectangle.
  virtual QDRect picker_item_rect() const = 0;
  // The pixel block a rectangle item draws into; empty when it has none.
  virtual PixelBlockRef picker_item_pixels() { return {}; }
  // A masked picture item's picture, placed at the rectangle's top left;
  // empty when it cannot be loaded.
  virtual PixelBlockRef picker_item_picture() { return {}; }
  // A masked picture item's marker rectangle, or null.
  virtual QDRect* picker_item_marker() { return nullptr; }
  // A slider item: the 16.16 value it shows and moves.
  virtual void picker_slider_value_address(int32_t* /*value*/) {}
};

// A masked picture control as its procedures see it.
struct PickerControl {
  QDRect rect{0, 0, 0, 0};
  PixelBlockRef picture;  // empty: the picture cannot be loaded
  QDRect marker{0, 0, 0, 0};
};

// ---- Swatches and the info box (phase 2 only; `dimmed` may be null and is
// cleared, so a swatch is never shown dimmed) ----
void draw_current_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed);
void draw_background_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed);
void draw_flat_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed);
void draw_variable_color_swatch(const PixelBlockRef& block, int16_t phase, bool* dimmed);
// Fills the block white; the three lines it shows are color_info_lines'.
void draw_color_info(const PixelBlockRef& block, int16_t phase, bool* dimmed);

// One line of the info box: the label ("H:") drawn `label_h` pixels right
// of the item's left, the value at `value_h`, both on the line `v` pixels
// below the item's top.
struct ColourInfoLine {
  int16_t v = 0;
  int16_t label_h = 2;
  int16_t value_h = 13;
  std::string label;
  std::string value;
};
std::array<ColourInfoLine, 3> color_info_lines();

// What the info box shows: hue, saturation and lightness in percent; red,
// green, blue in decimal; the same in hexadecimal.
enum : int16_t { kColorInfoPercent = 0, kColorInfoDecimal = 1, kColorInfoHex = 2 };
int16_t color_info_mode();
// A click on the info box: plain clicks toggle percent and decimal,
// Shift-click shows hexadecimal, any click from hexadecimal returns to
// percent. `event` may be null.
void cycle_color_info_mode(const bw::platform::EventRecord* event);

// ---- Hue ring, triangle and hue bar ----
// The hue (256 steps, 0 straight down, 192 right, clockwise) of `h`, `v`
// measured from the centre (ch, cv).
uint8_t hue_ring_hue(int32_t h, int32_t v, int32_t ch, int32_t cv);
// Saturation and lightness of a triangle sample x, y (from the picture's
// top left less one) in a picture of w x h pixels.
struct TriangleSample {
  uint8_t saturation = 0;
  uint8_t lightness = 0;
};
TriangleSample triangle_sample(int32_t x, int32_t y, int32_t w, int32_t h);
// The hue of a hue-bar point (horizontal when the rectangle is wider than
// high).
uint8_t hue_bar_hue(const QDRect& rect, int32_t h, int32_t v);

// A press: false (nothing changes) outside the rectangle, on a transparent
// pixel or without a picture; else tracks the mouse until it is released.
bool track_hue_ring(PickerControl& control, const bw::platform::EventRecord& event);
bool track_color_triangle(PickerControl& control, const bw::platform::EventRecord& event);
bool track_hue_bar(PickerControl& control, const bw::platform::EventRecord& event);
// Move the marker to the edited colour, keeping its size.
void place_hue_ring_marker(PickerControl& control);
void place_triangle_marker(PickerControl& control);
void place_hue_bar_marker(PickerControl& control);
// Fills the picture's triangle for the edited hue; false without a picture
// (or one too small to hold a triangle).
bool render_color_triangle(PickerControl& control);

// True between the press and the release of a drag of the current colour,
// with the current colour the drag began from.
bool current_colour_tracking();
uint32_t tracking_start_colour();

// ---- Sliders ----
// The three 16.16 slider values (red, green, blue or hue, saturation,
// lightness, each 0..255).
int32_t* color_slider_value(int index);
// The slider values as a colour, each rounded to the nearest whole number.
void apply_color_sliders();
void set_slider_mode(bool hsv);
bool is_slider_mode_hsv();
// The edited slot made whole in the slider mode's form, and the sliders set
// to its three components.
void refresh_color_sliders();

// ---- Dropper (the dropper tool, and the brush tool's temporary dropper
// with `brush_dropper`) ----
void dropper_begin(const DocEventContext& event, bool brush_dropper);
void dropper_track_sample(const DocEventContext& event, bool brush_dropper);
void dropper_finish(const DocEventContext& event, bool brush_dropper);
bool dropper_active();
// The tools' dropper click: the colour under the event becomes the edited
// colour and is recorded; from the clone source document at the same
// picture point when `from_clone_source` and one is set.
void sample_colour_at_event(const DocEventContext* event, bool from_clone_source);

// Binds the procedures to their names in the palette procedure tables and
// the command states of the info mode and the slider mode.
void register_colour_picker_procedures();
void reset_colour_picker_for_tests();
