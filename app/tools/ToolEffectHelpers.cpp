#include "app/tools/ToolEffectHelpers.h"

#include <cstring>

#include "platform/os/endian.h"

void store_placed_element(const PlacedElement& e, uint8_t* bytes) {
  std::memcpy(bytes + 0, &e.row, 2);
  std::memcpy(bytes + 2, &e.column, 2);
  std::memcpy(bytes + 4, &e.depth, 4);
  std::memcpy(bytes + 8, &e.carried[0], 4);
  std::memcpy(bytes + 12, &e.carried[1], 4);
  std::memcpy(bytes + 16, &e.weight, 4);
}

PlacedElement load_placed_element(const uint8_t* bytes) {
  PlacedElement e;
  std::memcpy(&e.row, bytes + 0, 2);
  std::memcpy(&e.column, bytes + 2, 2);
  std::memcpy(&e.depth, bytes + 4, 4);
  std::memcpy(&e.carried[0], bytes + 8, 4);
  std::memcpy(&e.carried[1], bytes + 12, 4);
  std::memcpy(&e.weight, bytes + 16, 4);
  return e;
}

namespace {

// Native order to big-endian and back: a reversal on a little-endian host,
// nothing on a big-endian one.
void flip16(uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  bw::platform::StoreBE16(p, v);
}

void flip32(uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  bw::platform::StoreBE32(p, v);
}

}  // namespace

void flip_placed_element(uint8_t* entry) {
  flip16(entry + 2);  // column
  flip16(entry + 0);  // row
  for (size_t offset = 4; offset < kPlacedElementSize; offset += 4) flip32(entry + offset);
}

void flip_placed_element_table(uint8_t* entries, uint32_t count) {
  if (count == 0 || entries == nullptr) return;
  for (uint32_t i = 0; i < count; ++i)
    flip_placed_element(entries + size_t(i) * kPlacedElementSize);
}

void append_placed_element_block(std::vector<uint8_t>* out, uint8_t* entries, uint32_t count) {
  const size_t bytes = size_t(count) * kPlacedElementSize;
  const size_t at = out->size();
  out->resize(at + 4);
  bw::platform::StoreBE32(out->data() + at, uint32_t(bytes));
  if (count == 0) return;
  flip_placed_element_table(entries, count);
  out->insert(out->end(), entries, entries + bytes);
  flip_placed_element_table(entries, count);
}

int32_t lowest_point_begin(LowestPointSearch* s, int32_t vertical) {
  s->best_height = vertical;
  s->best_parameter = 0;
  s->best_index = 0;
  return 0;
}

int32_t lowest_point_sample(LowestPointSearch* s, int32_t vertical, int32_t parameter,
                            int32_t record_index) {
  if (vertical > s->best_height) {  // strictly: ties keep the earlier point
    s->best_height = vertical;
    s->best_parameter = parameter;
    s->best_index = int16_t(record_index);
  }
  return 0;
}
