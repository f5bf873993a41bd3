// Base64 for byte data embedded in the brush library's XML files: the
// standard alphabet and '=' padding, with lines of 76 characters ended by a
// carriage return and a line feed.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kBase64NoPadding = 1;
inline constexpr int32_t kBase64NoLineBreaks = 2;

// The capacity Base64Encode needs for `length` bytes. An upper bound, not
// the exact count: it allows for a final line break that is never written.
size_t Base64EncodedLength(size_t length, int32_t flags);

// Encodes into `out`; false (nothing written) for a null pointer or a
// `capacity` below Base64EncodedLength. On success `capacity` is the number
// of characters written (no terminating zero). A line break follows every
// full line of 76 characters except at the very end of the full groups.
bool Base64Encode(const uint8_t* bytes, size_t length, char* out, size_t* capacity, int32_t flags);

// 0..63 for a character of the alphabet, -1 for any other.
int32_t Base64CharValue(char c);

// Decodes, skipping every character outside the alphabet (line breaks,
// padding, blanks). `capacity` comes back as the number of bytes the text
// holds; false when `out` is null or too small (then only what fitted was
// written) or when `text` or `capacity` is null.
bool Base64DecodeInto(const char* text, size_t length, uint8_t* out, size_t* capacity);
