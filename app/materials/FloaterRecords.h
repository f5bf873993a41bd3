// Library items: a layer or a layer group stored in a library record file
// as a 'FLOT' record, with its pixels in 120 x 120 tile blocks (a group:
// the locations of its members' records), a 32 x 32 thumbnail ('PICT') for
// a top-level item and the layer's outlines ('QZKT').
//
// The 248-byte fixed part: flags (0x01 group, 0x10 top-level), height,
// width, tile rows (a group: its member count) and columns, the resolution,
// the kind-dependent values K1-K4 and the value at 20 (opacity, or a
// nozzle's item size), the layer's 32-bit attribute, the locations of the
// outline, thumbnail and a third record, and the name (63 characters at
// most); the table follows.
//
// Main thread only. Their callers, the pattern, nozzle and portfolio
// commands, are not built yet, nor the pattern and nozzle states the
// kind-dependent values carry (written as 0 here).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/materials/LibraryRecordFile.h"
#include "app/services/Status.h"

class cruiser;

inline constexpr int32_t kFloaterRecordBytes = 248;
inline constexpr uint32_t kGroupItemFlag = 0x01;
inline constexpr int32_t kThumbnailSide = 32;
// Messages of the general table.
inline constexpr int16_t kItemNotWrittenMessage = 246;

// Writes `source` (a pixel layer or a group of them) as an item named
// `name` (system encoding; cut to 63 bytes). A top-level item replaces a
// top-level item of that name, which is deleted only once the new one is
// written. x0 and y0 are subtracted from the position kept for portfolio
// items. Fails with message 246, everything it placed taken back, for a
// read-only file, an empty layer, a member or a record that cannot be
// placed; with message 11 without memory.
Result<RecordLocation> add_floater_record(LibraryRecordFile& f, cruiser* source,
                                          const std::string& name, bool top_level, int16_t x0,
                                          int16_t y0);
// The item at `at` as a new layer (or group of layers): at the origin, or
// where the portfolio kept it. Null for no 'FLOT' record, an empty size, or
// a member, tile or layer that cannot be read or made.
cruiser* load_floater_record(LibraryRecordFile& f, RecordLocation at, bool at_origin,
                             int16_t nesting_level);
// Frees the item's tile blocks, members and attribute records and the
// record itself; a top-level item leaves the item count. Nothing for a
// location that holds no 'FLOT' record.
bool delete_floater_record(LibraryRecordFile& f, RecordLocation at, bool top_level);
// The first top-level item of that name (length-prefixed), deleted.
bool delete_item_by_name(LibraryRecordFile& f, const unsigned char* name);
// 32 x 32 pixels 0x00RRGGBB: the item fitted with its aspect kept and
// centred, white around it. None for empty bounds.
std::optional<std::vector<uint32_t>> make_item_thumbnail(cruiser* source);
