// The 12-byte extended number a stored script record keeps each double in:
// six 16-bit words stored little-endian, the sign and exponent word, a copy
// of it, then the 64-bit mantissa, most significant word first. Converted in
// software: no long double is involved.
#pragma once

#include <cstdint>

namespace bw::platform {

inline constexpr int32_t kExtendedBytes = 12;

// Every double (zeros, denormals, infinities, NaNs with their top payload
// bits) round-trips bit-identically; an extended value beyond a double's
// range reads as an infinity, one below it as zero, and others round to
// nearest even.
void double_to_extended(double value, uint8_t out[kExtendedBytes]);
double extended_to_double(const uint8_t in[kExtendedBytes]);

// The same number held in memory as six 16-bit words in host order (sign and
// exponent, a word that is not read, the mantissa most significant first).
void extended96_to_double(const uint16_t in[6], double* out);
// The inverse: the unread word gets a copy of the sign and exponent.
void double_to_extended96(double value, uint16_t out[6]);

}  // namespace bw::platform
