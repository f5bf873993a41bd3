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
// What an item carries besides its pixels depends on the library's kind:
// an image portfolio item its position and composite method, a pattern its
// wrap state, a nozzle the current nozzle's item grid (NozzleState.h). The
// mask flags and opacity are a document layer's (a margin layer's) only.
// Pattern and nozzle items load with a mip-map pyramid, which the loaded
// picture keeps (layer_mip_map).
//
// Main thread only. Their callers, the pattern, nozzle and portfolio
// commands, are not built yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/materials/LibraryRecordFile.h"
#include "app/services/Status.h"
#include "platform/toolbox/qd.h"

class canvas;
class cruiser;
class picture;
class Mip;

inline constexpr int32_t kFloaterRecordBytes = 248;
inline constexpr uint32_t kGroupItemFlag = 0x01;
inline constexpr uint32_t kMaskAppliedItemFlag = 0x02;
inline constexpr uint32_t kMaskInvertedItemFlag = 0x04;
// The layer's value flag; in a nozzle library also "Nozzle Use Brush Grid".
inline constexpr uint32_t kFurtherItemFlag = 0x08;
inline constexpr int32_t kThumbnailSide = 32;
// Messages of the general table.
inline constexpr int16_t kItemNotWrittenMessage = 246;
inline constexpr int16_t kItemNoMemoryMessage = 11;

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
// The item at `at` as a new layer (or group of layers), or with `as_layer`
// false as a new document named "Untitled-<n>". A layer lies at the origin,
// or where the portfolio kept it; with `point` and a current document it is
// a document layer of that document moved by the point. Fails for no 'FLOT'
// record, an empty size, a nozzle item without an item size, or a member,
// tile or picture that cannot be read or made (message 11 when memory was
// short).
Result<cruiser*> load_floater_record(LibraryRecordFile& f, RecordLocation at, bool at_origin,
                                     int16_t nesting_level, bool as_layer = true,
                                     const QDPoint* point = nullptr);
// Frees the item's tile blocks, members and attribute records and the
// record itself; a top-level item leaves the item count. Nothing for a
// location that holds no 'FLOT' record.
bool delete_floater_record(LibraryRecordFile& f, RecordLocation at, bool top_level);
// The first top-level item of that name (length-prefixed), deleted.
bool delete_item_by_name(LibraryRecordFile& f, const unsigned char* name);
// 32 x 32 pixels 0x00RRGGBB: the item fitted with its aspect kept and
// centred, white around it, each pixel the mean over a third of a step;
// with `blend_into_white` a layer's transparent parts (where its mask is
// applied or it has outlines) turn white. None for empty bounds.
std::optional<std::vector<uint32_t>> make_item_thumbnail(cruiser* source, bool blend_into_white);

// A new document "Untitled-<n>" of the current paper colour, as an item
// loaded as a document is made; null without memory.
canvas* new_item_document(int16_t height, int16_t width);

// Fields of a 'FLOT' body as read (host order): its flags, its name
// (system encoding) and the location of its thumbnail record. Zero, empty
// and no record for a body shorter than the fixed part.
uint32_t floater_record_flags(const std::vector<uint8_t>& body);
std::string floater_record_name(const std::vector<uint8_t>& body);
RecordLocation floater_thumbnail_location(const std::vector<uint8_t>& body);
// The item's height and width (16-bit, at 4 and 6); false for a short body.
bool floater_record_size(const std::vector<uint8_t>& body, int16_t* height, int16_t* width);

// The mip-map pyramid a loaded pattern or nozzle keeps; null for a picture
// without one.
Mip* layer_mip_map(picture* p);
