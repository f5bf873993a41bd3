// How the attributes of a layer correspond to the fields of a layer record
// of a "psd" file: the blend key and the composite method, opacity,
// visibility, the record's flags byte and the layer-mask flags. The two
// directions are deliberately not inverse: a file written and read back
// turns methods 0, 3 and 6 into 8, 4 into 11, 5 into 18 and 2 into 23.
#pragma once

#include <cstdint>

// The composite method a blend key sets; keys outside the table (for
// example 'pass', 'idiv', 'lbrn') leave `current`.
int16_t psd_method_for_blend_key(uint32_t key, int16_t current);
// The key written for a composite method. Method 1 writes 'mul ' when the
// layer carries a wet-area record, else 'dark'. Methods without a key of
// their own (7, 10, 16, 20 and any beyond 24) write 'norm'.
uint32_t psd_blend_key_for_method(int16_t method, bool wet_area);

// Opacity: record byte x 257 when read; 16-bit opacity / 257 when written.
inline uint16_t psd_opacity_from_byte(uint8_t b) {
  return uint16_t(b * 257u);
}
inline uint8_t psd_opacity_byte(uint16_t opacity) {
  return uint8_t(opacity / 257u);
}

// The record's flags byte: bit 1 hides the layer; bits 3 and 4 together
// mark a group section record.
inline bool psd_flags_hidden(uint8_t flags) {
  return (flags & 0x02) != 0;
}
inline bool psd_flags_section(uint8_t flags) {
  return (flags & 0x18) == 0x18;
}
enum class PsdRecordKind : uint8_t { kLayer, kBackground, kSection };
// 0x28 a layer, 0x29 the background, 0x38 a group section; 0x02 when hidden.
uint8_t psd_record_flags(PsdRecordKind kind, bool hidden);

// Layer-mask flags: the mask's first flag byte is set when bit 0 (position
// relative to the layer) is clear; the second (mask enabled) when bit 1
// (mask disabled) is clear. Written: bit 0 set when the first flag byte is
// 0; bit 1 is never written.
inline uint8_t psd_mask_first_flag(uint8_t mask_flags) {
  return (mask_flags & 1) == 0 ? 1 : 0;
}
inline uint8_t psd_mask_enabled_flag(uint8_t mask_flags) {
  return (mask_flags & 2) == 0 ? 1 : 0;
}
inline uint8_t psd_mask_flags_for(uint8_t first_flag) {
  return first_flag == 0 ? 1 : 0;
}

// Group section types of the 'lsct' block: 1 open folder, 2 closed folder
// (the top record of a group), 3 the bounding divider (its bottom record).
inline int32_t psd_section_type_for_group(bool open) {
  return open ? 1 : 2;
}
