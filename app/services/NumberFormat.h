// Numbers as the older core's dialogs, palettes and sliders show them: short
// texts in the user's decimal separator, length-prefixed (at most 255 bytes)
// where they go to the interface, and the rounding helpers those texts use.
//
// The rounding helpers differ from each other on purpose: round_to_int sends
// an exact half toward zero, round_float_to_short (rip/FixedMath.h) away from
// it. Callers rely on each; do not unify them. Main thread only.
#pragma once

#include "platform/toolbox/modal_dialog.h"
#include "rip/FixedMath.h"

#include <cstdint>

// The user's decimal separator, read once ('.' when it cannot be read).
char decimal_separator();

// In-place helpers on zero-terminated buffers.
void localize_decimal_point(char* buffer);
void trim_leading_spaces(char* buffer);
void strip_leading_blanks(char* buffer);
// Shifts the text up one byte and puts its length (low 8 bits) in front.
void c_to_pstring_in_place(char* buffer);

// Dialog text items: the setters format, localise the decimal point and trim
// leading blanks ("%7.1f", "%10.<d>f", "%7.<d>f", "%d", "%ld").
void set_dialog_item_float1(bw::platform::DialogItem* item, double value);
void set_dialog_item_float_w10(bw::platform::DialogItem* item, double value, int16_t decimals);
void set_dialog_item_float_w7(bw::platform::DialogItem* item, double value, int16_t decimals);
void set_dialog_item_int(bw::platform::DialogItem* item, int16_t value);
void set_dialog_item_long(bw::platform::DialogItem* item, int32_t value);

// Digits right-aligned in 3 characters, "%" after them when `percent`
// (values -9999..9999).
void int16_to_pstring_padded(int16_t value, unsigned char out[256], bool percent);
// The same without padding (values -32767..32767).
void short_to_pstring_percent(int16_t value, unsigned char out[256], bool percent);
// Below 1000: one decimal from 100 up, two below, trailing zeros (and a bare
// separator) removed; from 1000 up no decimals. `out` holds 256 bytes.
void format_percent_text(float value, char* out, bool percent);

// Slider values in 16.16 fixed point.
void format_fixed_1dp(int32_t value, unsigned char out[256]);
void format_fixed_2dp(int32_t value, unsigned char out[256]);
void format_fixed_3dp(int32_t value, unsigned char out[256]);
void format_fixed_percent(int32_t value, unsigned char out[256], bool percent);
void format_fixed_percent_padded(int32_t value, unsigned char out[256], bool percent);
void format_fixed_pixels(int32_t value, unsigned char out[256]);

// Nearest integer; an exact half goes toward zero (2.5 -> 2, -2.5 -> -2).
int32_t round_to_int(double value);

// Tests: forget the cached separator.
void reset_number_format_for_tests();
