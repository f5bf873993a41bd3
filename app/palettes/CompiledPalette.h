// A compiled palette: the content of one 'Z7PA' resource, whose id is the
// palette's id. The resource is big-endian and holds, in order:
//
//   the palette header (146 bytes, the palette_record of
//     app/document/palettes/PaletteObjectRecords.h: id at 8, object count at
//     34, state count at 44, radio group count at 54, current state id at
//     56, name at 66, width at 132, height at 136);
//   the palette's radio groups (154 bytes each);
//   the palette's objects, each a 76-byte header and its kind's record
//     (app/palettes/PaletteObject.h);
//   the states (pages of content, one of them current), each a 120-byte
//     state record (palette_section_record: id at 8, radio group count at
//     18, object count at 32, name at 38) followed by its radio groups and
//     its objects.
//
// The header's words at 128, 130 and 142 and the state's word at 102 keep
// the writer's byte order: neither the reader nor the packer swaps them.
// Pointers and list heads are stored as 0.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/document/palettes/PaletteObjectRecords.h"
#include "app/palettes/PaletteObject.h"
#include "app/services/Status.h"

inline constexpr uint32_t kCompiledPaletteType = 0x5A375041;  // 'Z7PA'
inline constexpr size_t kRadioGroupRecordSize = 154;

// A radio group of a palette or of a state.
struct palette_radio_group {
  int16_t value = -1;     // the member that is on
  int16_t first_id = -1;  // member n has object id first_id + n
  int16_t count = 0;
  uint16_t group_flags = 1;
  uint8_t kept_20[4] = {};
  int16_t make_value = 0;
  uint8_t command_name[64] = {};
  uint8_t double_click_command[64] = {};
  // Run time only (stored as 0): the member that is on, and the radio
  // buttons that joined the group as they were read or made.
  palette_obj_base* selected = nullptr;
  std::vector<palette_obj_base*> members;
};

struct compiled_palette_state {
  palette_section_record record;
  std::vector<palette_radio_group> groups;
  std::vector<std::unique_ptr<palette_obj_base>> objects;
};

struct compiled_palette {
  palette_record header;
  std::vector<palette_radio_group> groups;
  // In the stored order: the last is the topmost, asked first for clicks.
  std::vector<std::unique_ptr<palette_obj_base>> objects;
  std::vector<std::unique_ptr<compiled_palette_state>> states;
  // The state whose id is the header's current state id; null for none.
  compiled_palette_state* current_state = nullptr;
};

// The palette of a resource's bytes. A record cut short answers "File is
// damaged" with the offset; an object of a refused kind code answers the
// out-of-memory message (11), as the palettes always have.
Result<std::unique_ptr<compiled_palette>> read_compiled_palette(std::span<const uint8_t> data);

// The resource's bytes of a palette, big-endian; the counts are taken from
// the lists, pointers and heads written as 0.
std::vector<uint8_t> pack_compiled_palette(const compiled_palette& palette);

// A panel (state) is collapsed while its record's use-alternative flag is
// set; it then has its second size where that is positive. The second width
// keeps the writer's byte order, like every unswapped word.
inline bool panel_collapsed(const compiled_palette_state& panel) {
  return panel.record.flag_116 != 0;
}
void set_panel_collapsed(compiled_palette_state& panel, bool collapsed);
// Whether the panel has a second height to collapse to.
bool panel_has_collapsed_size(const compiled_palette_state& panel);
// The panel's content size as it is now: {width, height}.
QDPoint panel_content_size(const compiled_palette_state& panel);

// Hands every object of the palette and its states to `palette`.
void attach_compiled_palette(compiled_palette& content, legacy_palette* palette);
