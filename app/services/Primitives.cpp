#include "app/services/Primitives.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/VXFlippers.h"
#include "platform/os/system.h"
#include "rip/Random.h"

namespace {

struct PrimitiveState {
  bw::platform::RGBColor16 fore{0, 0, 0};
  bw::platform::RGBColor16 back{0xFFFF, 0xFFFF, 0xFFFF};
  bool modern = false;
};

PrimitiveState& prim_state() {
  static PrimitiveState s;
  return s;
}

void reverse_bytes(void* p, size_t size) {
  auto* b = static_cast<uint8_t*>(p);
  std::reverse(b, b + size);
}

}  // namespace

void* swap16_in_place(void* p) {
  swap_short(p);
  return p;
}

void* swap32_in_place(void* p) {
  swap_long(p);
  return p;
}

void* swap64_in_place(void* p) {
  reverse_bytes(p, 8);
  return p;
}

void* swap_bytes_in_place(size_t size, void* p) {
  if (size == 2) return swap16_in_place(p);
  if (size == 4) return swap32_in_place(p);
  if (size > 1) reverse_bytes(p, size);
  return p;
}

bool long_rect_within(const IntRect& a, const IntRect& b) {
  return a.top >= b.top && a.left >= b.left && a.bottom <= b.bottom && a.right <= b.right;
}

bool rect32_no_overlap(const IntRect& a, const IntRect& b) {
  return a.bottom < b.top || a.right < b.left || a.top > b.bottom || a.left > b.right;
}

bool long_rect_contains_point(Point32 point, const IntRect& r) {
  return r.top <= point.v && point.v <= r.bottom && r.left <= point.h && point.h <= r.right;
}

void long_rect_set_empty_bounds(IntRect* r) {
  r->top = r->left = 0x7FFFFFFF;
  r->bottom = r->right = INT32_MIN + 1;
}

void long_rect_union_into(const IntRect& a, IntRect* b) {
  b->top = std::min(a.top, b->top);
  b->left = std::min(a.left, b->left);
  b->bottom = std::max(a.bottom, b->bottom);
  b->right = std::max(a.right, b->right);
}

void long_rect_extend_by_point(Point32 point, IntRect* r) {
  long_rect_union_into(IntRect{point.h, point.v, point.h, point.v}, r);
}

bw::platform::RGBColor16 rgb_from_int(uint32_t rrggbb) {
  return {uint16_t(((rrggbb >> 16) & 0xFF) * 257), uint16_t(((rrggbb >> 8) & 0xFF) * 257),
          uint16_t((rrggbb & 0xFF) * 257)};
}

void set_fore_color_rgb(uint32_t rrggbb) {
  prim_state().fore = rgb_from_int(rrggbb);
}

void set_back_color_rgb(uint32_t rrggbb) {
  prim_state().back = rgb_from_int(rrggbb);
}

bw::platform::RGBColor16 port_fore_color() {
  return prim_state().fore;
}

bw::platform::RGBColor16 port_back_color() {
  return prim_state().back;
}

bool detect_modern_system() {
  int32_t version = 0;
  if (bw::platform::Gestalt(bw::platform::kGestaltSystemVersion, &version) != 0) version = 0;
  prim_state().modern = version > 0x0FFF;
  return prim_state().modern;
}

bool modern_system() {
  return prim_state().modern;
}

int32_t random_triangular_magnitude() {
  int32_t sum = 0;
  for (int i = 0; i < 3; ++i) sum += int32_t((uint32_t(random_next()) >> 15) & 0xFFFF);
  return std::abs(sum / 3 - 32768) * 2;
}

void fill_uint16(uint16_t* values, uint16_t count, uint16_t value) {
  std::fill(values, values + count, value);
}

int tool_group_kind(const std::string& name) {
  if (name == "Mixer Tool") return 1;
  if (name == "Tool") return 0;
  return -1;
}

int32_t copy_pstring(uint8_t* destination, const uint8_t* source) {
  const int32_t n = source[0] + 1;
  std::memmove(destination, source, size_t(n));
  return n;
}

void copy_pstring_max32(uint8_t* destination, const uint8_t* source) {
  const uint8_t n = std::min<uint8_t>(source[0], 32);
  std::memmove(destination + 1, source + 1, n);
  destination[0] = n;
}

bool pstring_equal(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The length byte would wrap past 255 and the characters run over the
// 256-byte destination: the result is cut at 255 characters instead.
void append_pstring(uint8_t* destination, const uint8_t* source) {
  const size_t have = destination[0];
  const size_t add = std::min<size_t>(source[0], 255 - have);
  std::memmove(destination + 1 + have, source + 1, add);
  destination[0] = uint8_t(have + add);
}

void append_pstring_capped(uint8_t* destination, const uint8_t* source) {
  append_pstring(destination, source);
  if (destination[0] == 255) destination[0] = 254;
}

void append_cstring(char* destination, size_t capacity, const char* source) {
  if (capacity == 0) return;
  const size_t have = strnlen(destination, capacity - 1);
  const size_t add = std::min(std::strlen(source), capacity - 1 - have);
  std::memmove(destination + have, source, add);
  destination[have + add] = '\0';
}

void reset_primitives_for_tests() {
  prim_state() = PrimitiveState{};
}
