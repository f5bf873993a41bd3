// Helpers the place-elements effect and the shape blend call: the byte-order
// flip of the placed-element list around its raw block in a script record,
// and the start-point search that finds the lowest point of a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One placed element as it lies in the list: 20 bytes, native order.
//   row, column (16-bit); depth (float); two carried words; weight (float).
inline constexpr size_t kPlacedElementSize = 20;

struct PlacedElement {
  int16_t row = 0;
  int16_t column = 0;
  float depth = 0;
  uint32_t carried[2] = {0, 0};
  float weight = -1.0f;  // negative: no weight
};

// The element's 20 bytes in native order, and back.
void store_placed_element(const PlacedElement& e, uint8_t* bytes);
PlacedElement load_placed_element(const uint8_t* bytes);

// Swaps the two 16-bit and four 32-bit fields of one entry in place, and
// every entry of a list. Each is its own inverse.
void flip_placed_element(uint8_t* entry);
void flip_placed_element_table(uint8_t* entries, uint32_t count);

// The list as a record writes it: the byte length (20 x count, big-endian)
// and the entries in big-endian order. The entries are flipped for the copy
// and flipped back, so they end in native order.
void append_placed_element_block(std::vector<uint8_t>* out, uint8_t* entries, uint32_t count);

// The start-point search of a path walk (the blend's aligned starts): the
// lowest point is the greatest vertical coordinate; a later sample of equal
// height keeps the earlier one. Coordinates and parameters are 16.16;
// `record_index` counts the path's point records from the first.
struct LowestPointSearch {
  int32_t best_height = 0;
  int32_t best_parameter = 0;  // within its segment: 0 at the start, 65536 at the end
  int16_t best_index = 0;
};
// Both callbacks answer 0, as the path walker expects.
int32_t lowest_point_begin(LowestPointSearch* s, int32_t vertical);
int32_t lowest_point_sample(LowestPointSearch* s, int32_t vertical, int32_t parameter,
                            int32_t record_index);
