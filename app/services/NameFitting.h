// Names shortened to fit a menu or a list: by characters with "..." in
// the middle, and by the share of a pixel width the characters fill.
// Main thread only (the measuring font is the theme's).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"

// `text` longer than `maximum` UTF-16 units: its first maximum - 3 - k
// units, "..." and its last k, k = (maximum - 3) / 2; exactly `maximum`
// units, the odd one at the start. A text that fits, or a maximum below 4,
// comes back whole.
TVXStringUTF8 TruncateTextMiddle(const TVXStringUTF8& text, int32_t maximum);

// How many of `length` characters, `width` pixels wide together, fit in
// `width_limit` pixels, at most `count_limit`: the share of the characters
// that the limit is of the width, rounded down, or the count limit when the
// whole text fits.
uint32_t MaxCharsForMeasuredWidth(uint32_t length, int32_t width, int32_t width_limit,
                                  uint32_t count_limit);
// The same for `text` measured in the theme's font at its system size (a
// text that cannot be measured counts as fitting).
uint32_t MaxCharsForPixelWidth(const std::wstring& text, int32_t width_limit, uint32_t count_limit);
