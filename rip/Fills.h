// Fills of 32-bit words, used for pixel rows.
#pragma once

#include <cstdint>

// count of 0 or less writes nothing.
void fill_longs(uint32_t* dst, int32_t count, uint32_t value);
// Only the low 16 bits of count are used (0 to 65535).
void fill_longs_short_count(uint32_t* dst, int32_t count, uint32_t value);
// Fills exactly count words, for example a row with 0xFF000000.
void fill_longs16(uint32_t* dst, uint32_t count, uint32_t value);
