// The general preferences record: 714 bytes of settings that live in memory
// for the whole run and are stored whole as the resource 'PTRP' 2 of the
// contents manager's primary resource file.
//
// In memory the record is a byte array in host order, read and written at
// fixed offsets through the accessors (16- and 32-bit fields are not
// aligned). On disk it is big-endian: the 'PTRP' flipper of the resource
// layer converts the 16-bit fields at 2, 68, 648, 650, 690, 698 and 706, the
// 32-bit fields at 644, 664-672 and 678-692 and the floats at 656 and 700 on
// every read and write. The 16-bit field at 710 is deliberately left as it
// is in both directions, so its stored form is host order.
//
// A stored record is kept when it is exactly 714 bytes with version 9 or
// more; anything else is replaced by the defaults and written back.
//
// Main thread only (the brush engine reads bytes 70 and 663 through its host
// variables during strokes on the main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/VXResourceFiles.h"

inline constexpr size_t kGeneralPreferencesSize = 714;
inline constexpr uint32_t kGeneralPreferencesType = 0x50545250;  // 'PTRP'
inline constexpr int16_t kGeneralPreferencesId = 2;
inline constexpr uint8_t kGeneralPreferencesVersion = 9;

// Offsets of the fields the shell itself reads or fixes.
namespace gp {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kOptions = 1;
inline constexpr size_t kPaperLibraryName = 4;
inline constexpr size_t kLayerPainting = 70;
inline constexpr size_t kVolumeName = 132;
inline constexpr size_t kDefaultLibraryName = 388;
inline constexpr size_t kSelectionLibraryName = 452;
inline constexpr size_t kPatternLibraryName = 516;
inline constexpr size_t kColourSetName = 580;
inline constexpr size_t kUnit = 648;
inline constexpr size_t kScriptDays = 650;
inline constexpr size_t kTooltips = 653;
inline constexpr size_t kAutoBuildBrush = 654;
inline constexpr size_t kBrushGhost = 661;
inline constexpr size_t kKeepMaskByte = 663;
inline constexpr size_t kMainColour = 678;
inline constexpr size_t kBackgroundColour = 682;
inline constexpr size_t kTileMemoryPercent = 686;
inline constexpr size_t kColourWheel = 710;
// A library name field: 64 bytes, zero-terminated.
inline constexpr size_t kLibraryNameSize = 64;
}  // namespace gp

class GeneralPreferences {
 public:
  GeneralPreferences() = default;

  uint8_t* bytes() { return bytes_; }
  const uint8_t* bytes() const { return bytes_; }

  uint8_t u8(size_t at) const { return bytes_[at]; }
  int16_t i16(size_t at) const { return read<int16_t>(at); }
  int32_t i32(size_t at) const { return read<int32_t>(at); }
  float f32(size_t at) const { return read<float>(at); }
  void set_u8(size_t at, uint8_t v) { bytes_[at] = v; }
  void set_i16(size_t at, int16_t v) { write(at, v); }
  void set_i32(size_t at, int32_t v) { write(at, v); }
  void set_f32(size_t at, float v) { write(at, v); }

 private:
  template <typename T>
  T read(size_t at) const {
    T v;
    std::memcpy(&v, bytes_ + at, sizeof v);
    return v;
  }
  template <typename T>
  void write(size_t at, T v) {
    std::memcpy(bytes_ + at, &v, sizeof v);
  }
  uint8_t bytes_[kGeneralPreferencesSize] = {};
};

// The record of the run.
GeneralPreferences& general_preferences();

// The default record: zero, then the defaults of every field. The five
// library names are the contents manager's names of content kinds 16, 7, 3,
// 9 and 14; byte 661 (the brush ghost) is 0 when "DisableBrushGhost" is on.
void build_default_general_preferences(GeneralPreferences& record);

// Reads the record from `file` (replacing a missing, damaged or old one by
// the defaults, written back) and applies the tile-store and engine
// settings. The current resource file is restored.
void load_general_preferences_from(ResFileRefNum file);
// The same with the contents manager's primary resource file; with none
// open the defaults are used and nothing is written.
void load_general_preferences();

// Writes 714 bytes of `record` as (type, 2) into `file` and updates the file
// on disk. A stored resource of the right size is overwritten in place;
// otherwise the new resource is made first and the old one removed only
// then, so a failure leaves the stored settings as they were. False when
// nothing could be written.
bool save_general_preferences_to(ResFileRefNum file, uint32_t type,
                                 const GeneralPreferences& record);
bool save_general_preferences(uint32_t type, const GeneralPreferences& record);
// save_general_preferences ('PTRP', the record of the run).
bool save_general_preferences_and_grid();

// The brush command Toggle Auto Build Brush: flips byte 654, marks the
// elements bound to condition 71 with the new state and stores the record.
void toggle_auto_build_brush();

// Byte 663: pixel writes keep the destination's mask byte.
bool keep_mask_byte_flag();

// Hands the record's tile-store settings to the tile store and its engine
// bytes (70, 663) to the brush engine's host variables.
void apply_general_preferences();

// Tests: the record back to all zero.
void reset_general_preferences_for_tests();
