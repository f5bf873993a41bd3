// The Brush Creator's saved state: the tab showing, the window's place,
// the randomizer's amount, the scratch pad's picked background colour, the
// stroke designer's panel order and the transposer's second variant. One
// record of 240 bytes, resource 'BLSE' 0 of the user's primary resource
// file, every number big-endian:
//
//   0   32-bit version (1; a record below 1 is ignored)
//   4   32-bit tab index: 0 randomizer, 1 transposer, 2 stroke designer
//   8   32-bit float, the randomizer's amount
//   12  four 16-bit: the window's content bounds (top, left, bottom, right)
//   20  32-bit colour 0x00RRGGBB (red until the user picks one)
//   24  32-bit count of panel ids (0 to 20)
//   28  twenty 32-bit panel ids in display order (past the count: unused)
//   108 32-bit id of the panel shown
//   112 64 bytes: the transposer's category name, a length byte and up to
//       63 characters
//   176 64 bytes: the transposer's variant name, the same
//
// The resource layer's 'BLSE' flipper swaps exactly those numbers for the
// readers that go through it; this module reads and writes the stored
// bytes itself, field by field. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "platform/toolbox/qd.h"

namespace Quarn::Brushwerk::BrushCreator {

inline constexpr size_t kBrushCreatorSettingsBytes = 240;
inline constexpr int16_t kBrushCreatorSettingsId = 0;
inline constexpr int32_t kBrushCreatorSettingsVersion = 1;
inline constexpr int32_t kStrokeDesignerPanelSlots = 20;
inline constexpr size_t kSettingsNameBytes = 64;

struct BrushCreatorSettings {
  int32_t version = kBrushCreatorSettingsVersion;
  int32_t tab = 0;
  float randomizer_amount = 0.0f;
  QDRect bounds{0, 0, 0, 0};
  uint32_t background_colour = 0x00FF0000;
  int32_t panel_count = 0;
  std::array<int32_t, kStrokeDesignerPanelSlots> panels{};
  int32_t shown_panel = 0;
  // Length-prefixed, the length byte at most 63; kept byte for byte.
  std::array<uint8_t, kSettingsNameBytes> category{};
  std::array<uint8_t, kSettingsNameBytes> variant{};
};

// The stored form; the panel ids past the count are written as zero.
std::vector<uint8_t> encode_brush_creator_settings(const BrushCreatorSettings& s);
// The record from stored bytes. *found is false (and *out untouched) for a
// record of a version below 1, which is ignored. A record that is not 240
// bytes, names a tab other than 0 to 2, counts more than 20 panels or
// carries a name longer than 63 bytes is damaged: refused with its reason,
// *out untouched.
Status decode_brush_creator_settings(const uint8_t* bytes, size_t size, BrushCreatorSettings* out,
                                     bool* found);

// The record of an open resource file (the primary file: -1 finds none).
// No record is success with *found false; a damaged one is refused.
Status read_brush_creator_settings(int16_t file, BrushCreatorSettings* out, bool* found);
// Replaces the record in the file and writes it through; a failure leaves
// the stored record as it was.
Status write_brush_creator_settings(int16_t file, const BrushCreatorSettings& s);

}  // namespace Quarn::Brushwerk::BrushCreator
