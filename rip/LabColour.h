// Packed 8-bit RGB pixels (red bits 16-23, green 8-15, blue 0-7; the top
// byte ignored) as CIE L*a*b*, and the Euclidean distance of two such
// colours. The channels are taken as stored, without gamma expansion, and
// the arithmetic is single precision in a fixed order (only the cube root
// is taken in double and rounded back), so a distance is the same on every
// host: the script harness compares documents by it.
#pragma once

#include <cstdint>

struct LabColour {
  float l = 0;
  float a = 0;
  float b = 0;
};

LabColour rgb_to_lab(uint32_t pixel);
float lab_distance(const LabColour& first, const LabColour& second);
