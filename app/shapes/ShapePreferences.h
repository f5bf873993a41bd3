// The shape settings ('SHPF' 1 of the primary resource file, 62 bytes,
// big-endian on disk and turned to host order by the resource flipper): the
// pen and quick-curve fill and stroke switches and those for closed paths
// (flag bits 0 to 3), the colours shape outlines and points are drawn in,
// the pointer's hit tolerance and a copy of the default shape
// (ShapeDefaults.h), which reading them sets up. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/VXResourceFiles.h"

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

ShapeSettings& shape_settings();

// The flags of a stored record as the attributes take them: each six-bit
// compositing index (bits 20 to 25, 26 to 31) of 26 or more cleared, and
// bit 1 set when neither bit 1 nor bit 2 is.
int32_t cleaned_shape_flags(int32_t stored);

// Reads 'SHPF' 1 of `file`: a 62-byte record is taken and sets the default
// shape attributes; otherwise one of another size is removed and the
// defaults are stored in its place (the attributes stay as they are). No
// file (0 or less): the defaults, nothing stored. The current resource file
// is restored.
void load_shape_defaults_from(ResFileRefNum file);

// The record's flag bits.
inline constexpr int32_t kShapePrefsPenFills = 0x1;
inline constexpr int32_t kShapePrefsPenStrokes = 0x2;
inline constexpr int32_t kShapePrefsClosedFills = 0x4;
inline constexpr int32_t kShapePrefsClosedStrokes = 0x8;
inline constexpr int32_t kShapePrefsLargeMarkers = 0x10;

// A copy of the current record, and a record made current: it is saved to
// the file it was read from, and the channel list, the layer controls and
// the menus are brought up to date.
void get_shape_preferences(ShapeSettings& out);
void set_shape_preferences(const ShapeSettings& r);
// Writes the record as 'SHPF' 1 of `file` (one of another size replaced);
// false when it could not be stored. The current resource file is restored.
bool save_shape_preferences_to(ResFileRefNum file);
// Saves the record to the file it was last read from; false without one.
bool save_shape_preferences();
// Whether the record was read (or made current) since start-up.
bool shape_preferences_loaded();
// The preference flags and the colour shape paths are drawn in.
int32_t shape_preference_flags();
uint32_t shape_outline_colour();

void reset_shape_defaults_for_tests();
