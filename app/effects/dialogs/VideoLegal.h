// The video-legal colour limiter: nine lookup tables and a row routine that
// pull colours into the legal range of an analogue video signal, for the
// image effects' Video Legal Colors command.
//
// The tables turn gamma-encoded RGB bytes into the luminance Y and the two
// chroma components of NTSC (I, Q) or PAL (U, V), 8192 standing for 100
// IRE: one block of 9 x 256 int16 entries in the order Y from red, green,
// blue, C1 from red, green, blue, C2 from red, green, blue. The row routine
// darkens, by one common factor (so the hue stays), the red, green and
// blue of every pixel whose composite amplitude Y + |C| passes the
// system's luminance limit near the top, or whose chroma |C| passes its
// chroma limit; other pixels pass unchanged, and byte 3 always does.
//
// The caller brackets its work: alloc, build for the chosen system, limit
// rows, free. Without tables every routine does nothing. One block per
// process; main thread only.
#pragma once

#include <cstdint>

namespace bw::effectsdialogs {

inline constexpr int16_t kVideoLegalNtsc = 1;
inline constexpr int16_t kVideoLegalPal = 2;

// Frees any block and allocates a new one (entries 0); false when memory
// runs out (no block then).
bool alloc_video_legal_tables();
// Mode 2 builds PAL, any other NTSC. Nothing without a block.
void build_video_legal_tables(int16_t mode);
// `count` packed pixels (red in bits 16-23) from source to destination,
// which may be the same buffer; bits 24-31 pass unchanged. Nothing without
// a block or for count <= 0.
void limit_video_legal_row(const uint32_t* source, uint32_t* destination, int16_t count);
void free_video_legal_tables();
bool video_legal_tables_exist();

// The integer square root, truncated; 0 for x <= 0. The tables' sums stay
// far below 2^30, so every root they need fits.
int16_t table_isqrt(int32_t x);

void reset_video_legal_for_tests();

}  // namespace bw::effectsdialogs
