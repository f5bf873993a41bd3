// The general preferences record: 714 bytes of settings that live in memory
// for the whole run. The shell reads and stores it (app/shell/
// GeneralPreferences.h, which also describes its stored form); the areas
// below the shell read the fields they need here.
//
// In memory the record is a byte array in host order, read and written at
// fixed offsets through the accessors (16- and 32-bit fields are not
// aligned).
//
// Main thread only (the brush engine reads bytes 70 and 663 through its host
// variables during strokes on the main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
// The brush tool shows a brush ghost under the pointer at all (default on),
// and that ghost is the overlay ghost rather than the inverted outline
// (default on unless "DisableBrushGhost").
inline constexpr size_t kShowBrushGhost = 660;
inline constexpr size_t kEnhancedBrushGhost = 661;
inline constexpr size_t kKeepMaskByte = 663;
inline constexpr size_t kMainColour = 678;
inline constexpr size_t kBackgroundColour = 682;
inline constexpr size_t kTileMemoryPercent = 686;
// The welcome dialog's: shown at start-up (default on), the first glory
// picture still to show (default on), the artists' page last shown
// (16-bit, default 5) and the offline tip last shown (16-bit).
inline constexpr size_t kShowWelcomeAtStart = 696;
inline constexpr size_t kFirstGlory = 697;
inline constexpr size_t kArtistsPage = 698;
inline constexpr size_t kOfflineTip = 706;
// The backdrop window's mode (0 frame, otherwise solid behind the documents).
inline constexpr size_t kBackgroundWindowMode = 705;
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

// The record of the run (all zero until the shell reads it).
GeneralPreferences& general_preferences();

// The unit of measure (field 648: 1 pixels .. 7 percent); pixels until the
// record has been read (version 0).
int16_t general_unit_preference();

// Whether the older half of the interface shows tooltips (field 653).
bool tooltips_enabled();

// Byte 663: pixel writes keep the destination's mask byte (the brush engine
// has its copy; the effects read it here: a soften then leaves a layer's
// transparency and bounds alone).
bool keep_mask_byte_flag();

// Tests: the record back to all zero.
void reset_general_preferences_record_for_tests();
