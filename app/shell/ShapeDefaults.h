// The shape settings of the primary resource file ('SHPF' 1, 62 bytes,
// big-endian on disk and turned to host order by the resource flipper), the
// default shape attributes made from them, and a resource loader that first
// makes sure the tile memory can hold the resource.
//
// The workspace loader reads the settings right after the general
// preferences. The fields' meaning is the shape code's; this file keeps the
// record and the attributes that code starts new shapes from. Main thread
// only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/VXResourceFiles.h"
#include "platform/memory.h"

inline constexpr uint32_t kShapeSettingsType = 0x53485046;  // 'SHPF'
inline constexpr int16_t kShapeSettingsId = 1;
inline constexpr size_t kShapeSettingsSize = 62;

// The record in host order, read and written at its offsets.
class ShapeSettings {
 public:
  uint8_t* bytes() { return bytes_; }
  const uint8_t* bytes() const { return bytes_; }
  int16_t i16(size_t at) const { return read<int16_t>(at); }
  int32_t i32(size_t at) const { return read<int32_t>(at); }
  void set_i16(size_t at, int16_t v) { std::memcpy(bytes_ + at, &v, sizeof v); }
  void set_i32(size_t at, int32_t v) { std::memcpy(bytes_ + at, &v, sizeof v); }

 private:
  template <typename T>
  T read(size_t at) const {
    T v;
    std::memcpy(&v, bytes_ + at, sizeof v);
    return v;
  }
  uint8_t bytes_[kShapeSettingsSize] = {};
};

// The defaults: 10; flags 2; the colours 0x6060FF, 0xFF0000, 0x6060FF;
// 0, 0, 0; -1, -1; 7.0 and 3.0 (16.16); 1; 0, 0, 0; 20.0 (16.16); 0.
void build_default_shape_settings(ShapeSettings& r);

// What new shapes start from, taken from a stored record: its flags (offset
// 4, cleaned), the values at offsets 24 to 44 in that order, the 16-bit value
// at 48, and the byte (value at 52) x 16 + (value at 50).
struct DefaultShapeAttributes {
  int32_t flags = 2;
  std::array<int32_t, 6> values{0, 0, -1, -1, 7 << 16, 3 << 16};
  int16_t count = 1;
  uint8_t packed = 0;
};

ShapeSettings& shape_settings();
const DefaultShapeAttributes& default_shape_attributes();

// The flags of a stored record as the attributes take them: a six-bit field
// (bits 20 to 25) of 26 or more cleared, and bit 1 set when neither bit 1
// nor bit 2 is.
int32_t cleaned_shape_flags(int32_t stored);

// Reads 'SHPF' 1 of `file`: a 62-byte record is taken and sets the default
// shape attributes; otherwise one of another size is removed and the
// defaults are stored in its place (the attributes stay as they are). No
// file (0 or less): the defaults, nothing stored. The current resource file
// is restored.
void load_shape_defaults_from(ResFileRefNum file);
// The same for the primary resource file.
void load_shape_defaults();

// The resource of the current file, loaded only when the tile memory can
// make room for its size; null when it is missing or memory is short.
bw::platform::Handle load_resource_with_memory_check(uint32_t type, int16_t id);

void reset_shape_defaults_for_tests();
