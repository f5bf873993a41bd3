// Helpers for zero-terminated strings and byte runs, and two small constants
// of the text placement code. Lengths given as 16-bit values are signed; a
// length of 0 or less does nothing.
#pragma once

#include <cstdint>

// Copies src with its terminating 0; returns the address of that 0 in dst so
// calls can be chained to concatenate.
char* copy_cstring(char* dst, const char* src);
// An optional leading minus sign, then every digit up to the terminating 0
// (value * 10 + digit in 16-bit arithmetic); any other character is skipped.
// An empty text gives 0.
int16_t parse_short(const char* text);
// The decimal text of v with a minus sign when negative and no leading zeros;
// returns the address of the terminating 0.
char* format_short(char* dst, int16_t v);
// True when the n bytes are equal; true for n of 0 or less.
bool bytes_equal(const void* a, const void* b, int16_t n);
// a-z to A-Z / A-Z to a-z in place; no other byte changes.
void upcase_ascii(char* buf, int16_t n);
void downcase_ascii(char* buf, int16_t n);
// Index of the first ch in text, or of the terminating 0 when absent.
int16_t cstring_index_of(const char* text, char ch);

// v rotated left by n & 15 bits as a 16-bit value, sign-extended.
int32_t rotate16_left(uint16_t v, int32_t n);
// Ticks (1/60 s) after which the interactive text placement refreshes its hit
// state.
int32_t refresh_interval_ticks();
