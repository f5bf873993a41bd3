// The stored icons of the resource-file libraries ('QZWI', 'QZRI'): a
// rectangle header {0, 0, side, side} as four big-endian 16-bit values,
// then side x side big-endian 32-bit pixels row by row.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int16_t kLibraryThumbnailSource = 64;
inline constexpr int16_t kLibraryIconSide = 30;

// A square block of `source` x `source` pixels (rows packed) averaged down
// to a `side` x `side` stored icon, each channel rounded to the nearest.
std::vector<uint8_t> shrink_to_stored_icon(const std::vector<uint32_t>& pixels, int32_t source,
                                           int32_t side);
