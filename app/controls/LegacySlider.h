// The legacy slider of the older dialogs: a horizontal bar with an end
// arrow at each side, a thumb, a title drawn to the left and a formatted
// value drawn to the right, bound to an int32 value. The owning dialog
// makes its sliders when it opens, hands them its mouse-downs and updates,
// and disposes of them when it closes.
//
// Geometry (new_slider): R is the given rectangle inset by one; the frame
// is R with its bottom raised by 3, h its height; the track leaves an arrow
// box of h + 1 pixels at each end. The position is the thumb's offset in
// pixels from the track's left edge, 0 .. range (the track's width); value
// and position map through a rounded 16.16 ratio of the value's span.
//
// A slider whose minimum equals its maximum, or whose track has no width,
// maps every value to position 0 and every position to the minimum, where
// the ratio would otherwise divide by zero.
//
// Holding an end arrow steps once at once, then after 30 ticks once every
// 3 ticks while the mouse stays in the arrow's box (the box shows inverted
// meanwhile). Time runs on platform/clock's ticks, so tests drive it with
// the virtual clock.
//
// Every live slider is in one list, in creation order; the two arrow-pressed
// flags (left, right) are shared by all sliders. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/services/LegacyPort.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/qd.h"

using SliderChangeProc = void (*)();
// Makes the value text (length-prefixed) for a value; the slider passes
// flag true (a percent formatter then appends "%").
using SliderFormatter = void (*)(int32_t value, unsigned char out[256], bool flag);
// Draws `text` at (x, y) in `area` in colour 0xRRGGBB; called with a null
// area (and user data, x, y 0) it answers the text's width in pixels.
using SliderTextDrawer = int32_t (*)(void* user_data, const QDRect* area, int16_t mode, int16_t x,
                                     int16_t y, const unsigned char* text, uint32_t colour);
// The value to store when the user moves from `old_value` to `new_value`.
using SliderValueFilter = int32_t (*)(int32_t old_value, int32_t new_value);

struct LegacySlider {
  LegacyPort* window = nullptr;
  QDRect track{0, 0, 0, 0};
  QDRect frame{0, 0, 0, 0};
  QDRect thumb{0, 0, 0, 0};
  uint8_t has_title = 0;
  // Set by the owner: the track shows picture resource `picture_id` (the
  // current resource chain's 'PICT') instead of the filled part.
  uint8_t has_picture = 0;
  int16_t picture_id = 0;
  unsigned char title[32] = {};  // length-prefixed, at most 31 characters
  int16_t position = 0;
  int16_t range = 0;
  uint8_t show_value = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t span = 0;
  int32_t* value = nullptr;
  int32_t step = 0;
  SliderChangeProc change = nullptr;
  SliderFormatter formatter = nullptr;
  int32_t last_drawn_value = 0;
  void* user_data = nullptr;  // set by the owner: a fixed, clipped value area
  SliderTextDrawer text_drawer = nullptr;
  int16_t value_text_length = 4;
  uint8_t dimmed = 0;  // set by the owner; invalidate_slider afterwards
  SliderValueFilter value_filter = nullptr;
  int32_t m_width = 0;  // the width of "M" in the slider font
  // Made by new_dialog_slider: its texts are measured as
  // draw_slider_on_dialog draws them.
  uint8_t on_dialog = 0;
};

enum class SliderArrow { kLeft = 0, kRight = 1 };

// A slider over `rect` in `window`, appended to the slider list and drawn
// when it has a bound value; null when it cannot be allocated (nothing is
// linked then). A title longer than 31 characters keeps its first 31.
LegacySlider* new_slider(const QDRect& rect, int32_t minimum, int32_t maximum, int32_t* value,
                         LegacyPort* window, SliderChangeProc change, const char* title,
                         SliderFormatter formatter, int32_t step, bool show_value);
// The same in a dialog's window, with the value shown, title and value
// inside `rect` (the bar shortened to leave them room) where a dialog
// draws its items. Its texts are measured in the dialog's text at the
// slider size, as draw_slider_on_dialog draws them.
LegacySlider* new_dialog_slider(const QDRect& rect, int32_t minimum, int32_t maximum,
                                int32_t* value, LegacyPort* dialog, SliderChangeProc change,
                                const char* title, SliderFormatter formatter, int32_t step);
// Dialog sliders stacked in one column, their bars started where the
// widest title leaves room, so the bars line up; the values keep. A bar
// that would grow too short to drag stays as it was.
void align_dialog_slider_bars(std::initializer_list<LegacySlider*> sliders);
void dispose_slider(LegacySlider* slider);

// True when the point (local) lies in the frame or the thumb.
bool slider_hit_test(QDPoint point, const LegacySlider* slider);
// Tracks a mouse-down at `point` (local) until the button is released:
// the thumb drags, the track jumps to the mouse, an end arrow steps.
void slider_track(LegacySlider* slider, const QDPoint* point);

// Sets the value (limited to the range, through the filter when asked) and
// redraws; the change callback is not called.
void slider_set_value(LegacySlider* slider, int32_t value, bool use_filter);
// Sets the limited value and its position without drawing or filter.
void slider_set_value_quietly(LegacySlider* slider, int32_t value);
// The position from the bound value as it stands; draws the whole slider.
void slider_sync_from_value(LegacySlider* slider);
void slider_set_title(LegacySlider* slider, const unsigned char* title);
void invalidate_slider(LegacySlider* slider);
void slider_set_label_callback(LegacySlider* slider, SliderTextDrawer drawer);
void slider_set_window(LegacySlider* slider, LegacyPort* window);
void ensure_slider_list();

// The mapping both ways (exposed for the owners that lay out marks).
int16_t slider_value_to_position(const LegacySlider& slider, int32_t value);
int32_t slider_position_to_value(const LegacySlider& slider, int16_t position);
// The thumb's x for a position: track.left + position - 1, track.left at 0.
int16_t slider_thumb_x(const LegacySlider& slider, int16_t position);
// An end arrow's box, as tracking inverts it.
QDRect slider_arrow_box(const LegacySlider& slider, SliderArrow side);
bool slider_arrow_pressed(SliderArrow side);

// A slider of a modal dialog, drawn into `port` (the dialog's size, the
// slider made in it) and copied onto the dialog's canvas over the canvas's
// bounds, with the texts it drew there; nothing without a surface.
void draw_slider_on_dialog(LegacySlider* slider, LegacyPort& port,
                           bw::platform::DialogCanvas& canvas);

// Every live slider in creation order.
const std::vector<LegacySlider*>& slider_list();

// Slider colours (16 bits per channel) by name.
enum class SliderColour {
  kAccentAqua,
  kAccentGraphite,
  kRingGrey,
  kBevelDark,
  kDimGrey,
  kBevelLight,
  kTrackLight,
  kWhite,
  kOlderFill,
  kThemeDark,
  kThemeLight,
  kBlack,
};
bw::platform::RGBColor16 slider_colour(SliderColour colour);
// Whether the theme's colour variant is named "Graphite" (platform/toolbox/theme.h).
bool is_graphite_appearance();

// Tests: disposes of every slider and clears the pressed flags.
void reset_sliders_for_tests();
