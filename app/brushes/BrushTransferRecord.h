// The brush transfer record: what every brush drag carries, as one item of
// the 'brus' flavour, exactly kBrushTransferRecordBytes long. Three
// length-prefixed strings of 256 bytes each (display name, variant name,
// category), then the variant in 764 bytes: every field of the variant
// file's field table in record order, big-endian, texts and data as they
// are, the rest zero. Fields the file does not carry take their new-record
// values when read back, as a variant read from its file does.
//
// The record may come from another program, so reading checks it: a
// variant whose size is not a positive finite number is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/brushes/FavouriteBrush.h"

struct BLTrackerItem;

inline constexpr size_t kBrushTransferRecordBytes = 1532;
inline constexpr size_t kBrushTransferVariantOffset = 768;
using BrushTransferRecord = std::array<uint8_t, kBrushTransferRecordBytes>;

// Names longer than 255 bytes are cut.
BrushTransferRecord encode_brush_transfer_record(const BrushEntry& entry);
// False, `out` untouched, for a record of another size or a refused variant.
bool decode_brush_transfer_record(const uint8_t* bytes, size_t size, BrushEntry* out);

// A tracker item as the record carries it.
BrushEntry brush_entry_from_item(const BLTrackerItem& item);
// Variant `n` (0-based) of the variant selector as the record carries it:
// its label and name, the current category, and the variant as its file
// holds it. False, `out` untouched, when there is no such variant or its
// file does not read.
bool brush_entry_from_variant(int32_t n, BrushEntry* out);
