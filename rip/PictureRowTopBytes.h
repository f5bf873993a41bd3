// The selection code's entry for writing the mask byte of a row span.
#pragma once

#include <cstdint>

struct TilePicture;

// Stores bits 24-31 of each of count buffer words into row y of the picture
// from column x on, keeping bits 0-23 of the picture's pixels. y, x and count
// are narrowed to 16 bits, the range of picture coordinates.
bool put_picture_row_top_bytes(TilePicture* picture, int32_t y, int32_t x, int32_t count,
                               const uint32_t* buffer);
