// Small shared primitives of the application layer: byte swapping in place
// for the big-endian formats, rectangles with 32-bit coordinates and
// inclusive bounds, colours from 0xRRGGBB integers, a peaked random
// magnitude, and length-prefixed (Pascal) strings.
//
// The 32-bit rectangles here work on IntRect by field name with INCLUSIVE
// bounds: a rectangle holds the points with top <= v <= bottom and
// left <= h <= right. They are not the exclusive-end helpers of
// rip/LongRects.h.
//
// Length-prefixed strings are a length byte and at most 255 characters of
// the system encoding (single-byte, so a cut never splits a character). The
// appends never write past 255 characters: a longer result is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolbox/dialogs.h"
#include "rip/GeometryTypes.h"

// ---- Byte order (each returns the pointer it was given) ----
void* swap16_in_place(void* p);
void* swap32_in_place(void* p);
void* swap64_in_place(void* p);
// Sizes 0 and 1 leave the value; any other size reverses all its bytes.
void* swap_bytes_in_place(size_t size, void* p);

// ---- 32-bit rectangles, inclusive bounds ----
// A 32-bit point, vertical first.
struct Point32 {
  int32_t v = 0;
  int32_t h = 0;
};
bool long_rect_within(const IntRect& a, const IntRect& b);
// Rectangles that only touch at an edge overlap (false).
bool rect32_no_overlap(const IntRect& a, const IntRect& b);
bool long_rect_contains_point(Point32 point, const IntRect& r);
// The start value for growing bounds: top = left = 0x7FFFFFFF, bottom =
// right = INT_MIN + 1.
void long_rect_set_empty_bounds(IntRect* r);
// b grows to contain a.
void long_rect_union_into(const IntRect& a, IntRect* b);
void long_rect_extend_by_point(Point32 point, IntRect* r);

// ---- Colours ----
// Each 8-bit channel times 257 (0xAB becomes 0xABAB).
bw::platform::RGBColor16 rgb_from_int(uint32_t rrggbb);
// The drawing port's foreground and background colours.
void set_fore_color_rgb(uint32_t rrggbb);
void set_back_color_rgb(uint32_t rrggbb);
bw::platform::RGBColor16 port_fore_color();
bw::platform::RGBColor16 port_back_color();

// ---- Other ----
// True when the system version is 10.0 or later (also kept as the flag).
bool detect_modern_system();
bool modern_system();
// 0 .. 65536, small values most likely: three draws of the global generator.
int32_t random_triangular_magnitude();
void fill_uint16(uint16_t* values, uint16_t count, uint16_t value);
// 1 "Mixer Tool", 0 "Tool", -1 anything else (exact).
int tool_group_kind(const std::string& name);

// ---- Length-prefixed strings (destinations hold 256 bytes) ----
// Copies the length byte and the characters; the number of bytes copied.
int32_t copy_pstring(uint8_t* destination, const uint8_t* source);
// At most 32 characters (the destination holds 33 bytes).
void copy_pstring_max32(uint8_t* destination, const uint8_t* source);
bool pstring_equal(const uint8_t* a, const uint8_t* b);
// The sum of the lengths, cut at 255.
void append_pstring(uint8_t* destination, const uint8_t* source);
// As append_pstring, but a result of 255 characters is stored as 254.
void append_pstring_capped(uint8_t* destination, const uint8_t* source);
// Appends at the destination's terminating zero, within `capacity` bytes
// (the zero included): a longer result is cut.
void append_cstring(char* destination, size_t capacity, const char* source);

// Tests: the port colours and the flag back to their start values.
void reset_primitives_for_tests();
