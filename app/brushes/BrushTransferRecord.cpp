#include "app/brushes/BrushTransferRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/brushes/BrushTracker.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFields.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/services/ResourceFileHelpers.h"
#include "platform/os/endian.h"

namespace brush_transfer_record_detail {

constexpr size_t kNameBytes = 256;

std::string get_name(const uint8_t* at) {
  return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
}

uint8_t* field_at(brush_variant* v, const VariantField& field) {
  return reinterpret_cast<uint8_t*>(v) + field.offset;
}

const uint8_t* field_at(const brush_variant& v, const VariantField& field) {
  return reinterpret_cast<const uint8_t*>(&v) + field.offset;
}

// How many bytes a field swaps as one number: 2, 4, or 0 for bytes kept as
// they are.
size_t swapped_width(VariantStorage storage) {
  switch (storage) {
    case VariantStorage::kInt16:
    case VariantStorage::kUInt16:
      return sizeof(uint16_t);
    case VariantStorage::kInt32:
    case VariantStorage::kUInt32:
    case VariantStorage::kFloat32:
    case VariantStorage::kFourCharCode:
    case VariantStorage::kRgbColour:
      return sizeof(uint32_t);
    default:
      return 0;
  }
}

// One field between the record (host order) and the stream (big-endian).
void write_field(const brush_variant& v, const VariantField& field, uint8_t* out) {
  const uint8_t* in = field_at(v, field);
  const size_t width = swapped_width(field.storage);
  if (width == sizeof(uint16_t)) {
    uint16_t value = 0;
    std::memcpy(&value, in, sizeof value);
    bw::platform::StoreBE16(out, value);
  } else if (width == sizeof(uint32_t)) {
    uint32_t value = 0;
    std::memcpy(&value, in, sizeof value);
    bw::platform::StoreBE32(out, value);
  } else {
    std::memcpy(out, in, storage_size(field.storage));
  }
}

void read_field(brush_variant* v, const VariantField& field, const uint8_t* in) {
  uint8_t* out = field_at(v, field);
  const size_t width = swapped_width(field.storage);
  if (width == sizeof(uint16_t)) {
    const uint16_t value = bw::platform::LoadBE16(in);
    std::memcpy(out, &value, sizeof value);
  } else if (width == sizeof(uint32_t)) {
    const uint32_t value = bw::platform::LoadBE32(in);
    std::memcpy(out, &value, sizeof value);
  } else {
    std::memcpy(out, in, storage_size(field.storage));
  }
  // A text's length byte never reaches past its field.
  if (field.storage == VariantStorage::kText64 || field.storage == VariantStorage::kText32)
    out[0] = std::min<uint8_t>(out[0], uint8_t(storage_size(field.storage) - 1));
}

}  // namespace brush_transfer_record_detail

namespace btr = brush_transfer_record_detail;

BrushTransferRecord encode_brush_transfer_record(const BrushEntry& entry) {
  BrushTransferRecord record{};
  std_string_to_pstring(entry.display_name, record.data());
  std_string_to_pstring(entry.variant_name, record.data() + btr::kNameBytes);
  std_string_to_pstring(entry.brush_style, record.data() + 2 * btr::kNameBytes);
  size_t at = kBrushTransferVariantOffset;
  for (const VariantField& field : variant_fields()) {
    btr::write_field(entry.variant, field, record.data() + at);
    at += storage_size(field.storage);
  }
  return record;
}

bool decode_brush_transfer_record(const uint8_t* bytes, size_t size, BrushEntry* out) {
  if (bytes == nullptr || size != kBrushTransferRecordBytes || out == nullptr) return false;
  BrushEntry entry;
  entry.display_name = btr::get_name(bytes);
  entry.variant_name = btr::get_name(bytes + btr::kNameBytes);
  entry.brush_style = btr::get_name(bytes + 2 * btr::kNameBytes);
  size_t at = kBrushTransferVariantOffset;
  for (const VariantField& field : variant_fields()) {
    btr::read_field(&entry.variant, field, bytes + at);
    at += storage_size(field.storage);
  }
  if (!std::isfinite(entry.variant.radius) || entry.variant.radius <= 0) return false;
  *out = std::move(entry);
  return true;
}

BrushEntry brush_entry_from_item(const BLTrackerItem& item) {
  BrushEntry entry;
  entry.display_name = item.display_name.empty() ? item.name : item.display_name;
  entry.variant_name = item.name;
  entry.brush_style = item.category;
  copy_brush_variant(&entry.variant, &item.variant);
  return entry;
}

bool brush_entry_from_variant(int32_t n, BrushEntry* out) {
  if (out == nullptr) return false;
  const std::vector<CVariantSelector::CVariantCellInfo>& items = get_variant_selector().items();
  if (n < 0 || size_t(n) >= items.size()) return false;
  const CVariantSelector::CVariantCellInfo& cell = items[size_t(n)];
  BrushEntry entry;
  if (!ReadVariantXml(cell.name, &entry.variant)) return false;
  entry.display_name = cell.alternate_name.empty() ? cell.name : cell.alternate_name;
  entry.variant_name = cell.name;
  entry.brush_style = current_brush_category_name();
  *out = std::move(entry);
  return true;
}
