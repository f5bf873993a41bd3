// A colour histogram of packed RGB pixels at a few bits a channel, and the
// median-cut palette it gives: the boxes of colour cells are split, the
// most populous splittable box first, at the pixel median of its longest
// side, until there are as many boxes as colours asked for or no box can be
// split; each colour is its box's pixel-weighted mean. Deterministic: the
// same pixels give the same palette.
//
// Not thread-safe; a histogram belongs to its caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct ColorHistogram {
  int bits = 5;
  std::vector<uint32_t> counts;  // (1 << bits)^3 cells, red major
};

// One entry of a colour table: 16-bit channels (an 8-bit value v is v * 257).
struct ColorTableEntry {
  uint16_t red = 0, green = 0, blue = 0;
  bool operator==(const ColorTableEntry&) const = default;
};

// A histogram at `bits` a channel (kept within 1 .. 6); null without memory.
std::unique_ptr<ColorHistogram> alloc_color_histogram(int bits);
// Counts `count` pixels (low 24 bits 0xRRGGBB; the top byte is ignored).
void add_to_color_histogram(ColorHistogram* histogram, const uint32_t* row, size_t count);
// Writes `count` colours into table[first .. first + count - 1] and answers
// how many distinct boxes it found; the entries past them repeat the first
// colour (all black when nothing was counted), so no colour appears that the
// pixels did not have.
int median_cut_palette(const ColorHistogram& histogram, ColorTableEntry* table, int first,
                       int count);
