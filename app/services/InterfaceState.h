// The small process-wide state of the interface services: the dialog and
// fixed fonts read from the string tables, fitting a text into a width, the
// user's cancel request, and chromeless mode (no interface chrome: alerts
// are logged instead of shown). Main thread only, except post_user_cancel.
#pragma once

#include <cstdint>

// --- Fonts (resolved once from numbered table 16031) --------------------------

struct InterfaceFont {
  int16_t font = -1;
  int16_t size = -1;
};
InterfaceFont dialog_font();
InterfaceFont fixed_font();
int16_t fixed_font_number();
int16_t fixed_font_size();
// The text size of slider labels and values (entry 17, 10 when empty or 0).
int16_t slider_text_size();

// The font and size texts are measured and drawn with (the current port's).
InterfaceFont current_text_font();
void set_current_text_font(InterfaceFont font);
void use_dialog_font();
void use_fixed_font();
void use_slider_font();

// The advance width in pixels of `length` bytes of system-encoding text in
// the font. Font 3 at size 9 means the dialog font at the slider text size,
// font 4 at size 9 the fixed font.
using TextWidthFunction = int32_t (*)(const unsigned char* text, int32_t length,
                                      InterfaceFont font);
// The width function the services measure with (the installed fonts' glyph
// advances); tests replace it.
void set_text_width_function(TextWidthFunction measure);
int32_t pstring_width_in_font(const unsigned char* text, int16_t font, int16_t size);
// The width of a numbered string; the widest width measured so far is kept.
int32_t indexed_string_width(int16_t table, int16_t index, int16_t font, int16_t size);
int16_t widest_indexed_string_width();

// Shortens `text` (length-prefixed) to fit `width` in the current font,
// ending it with the ellipsis byte 0xC9: true when it had to be shortened. A
// one-character text is never shortened, only given the ellipsis.
bool fit_pstring_to_width(unsigned char* text, int16_t width);

// The size the interface font measures palette texts at.
inline constexpr int16_t kInterfaceTextSize = 10;
// The width in whole pixels of a length-prefixed text in the interface
// (dialog) font at 10 points, whatever the current font.
int32_t interface_text_width(const unsigned char* text);
// Shortens `text` in place to `width` pixels (interface_text_width) ending it
// with "...", or with the two-byte ellipsis 0x81 0x63 when the system
// encoding has two-byte characters (a two-byte character is never split);
// false, unchanged, when it already fits. Unlike fit_pstring_to_width it
// keeps cutting down to one character before the ellipsis.
bool truncate_to_width(unsigned char* text, int32_t width);

// --- Keyboard script -----------------------------------------------------------

// Numbers are typed on the Roman keyboard: switches the keyboard script
// to Roman when it is another, storing the one it was (the current one
// otherwise); true when it switched.
bool force_roman_keyboard(int16_t* previous);
// Switches the keyboard back to `script`.
void restore_keyboard_script(int16_t script);

// --- Cancel and chrome ---------------------------------------------------------

// True once the user asked to cancel (a cancel key in the event queue, or a
// posted request); it stays true until clear_user_cancelled.
bool user_cancelled();
// Clears the cancel flag (the progress service, when an operation begins).
void clear_user_cancelled();
// True when a mouse-down waits in the event queue (a click that ends a
// long command); it then takes every waiting mouse-down, mouse-up and
// key-down out, so the click reaches nothing else.
bool mouse_down_pending();
// Asks for a cancel from a signal handler (async-signal-safe).
void post_user_cancel();
// Whether a cancel was asked for (posted, or already seen), without looking
// at the event queue; as user_cancelled, it stays true until cleared.
bool user_cancel_posted();

void set_silent_mode(bool silent);
bool silent_mode();
// The "Chromeless-Mode" feature switch, or the silent flag.
bool is_chromeless_mode();
// Whether a feature switch is on (false until the shell installs its query).
bool feature_enabled(const char* name);

// Tests: forget the cached fonts and flags.
void reset_interface_state_for_tests();
