#include "app/document/palettes/PaletteObjectRecords.h"

#include <cstring>
#include <iterator>

#include "foundation/VXFlippers.h"
#include "platform/os/endian.h"

using bw::platform::LoadBE16;
using bw::platform::StoreBE16;

namespace {

struct FieldSpan {
  uint16_t offset;
  uint8_t width;  // 2 or 4
};

// The converted fields of the stored records, in offset order; the queue
// heads (palette 22, section 20) are converted separately, links only.
constexpr FieldSpan kPaletteConverted[] = {
    {0, 4},  {4, 4},  {8, 2},  {16, 2}, {18, 4}, {34, 2},  {36, 4},  {40, 4},  {44, 2},  {46, 4},
    {50, 4}, {54, 2}, {56, 2}, {58, 4}, {62, 4}, {132, 2}, {134, 2}, {136, 2}, {144, 2},
};
constexpr size_t kPaletteQueueHead = 22;

constexpr FieldSpan kSectionConverted[] = {
    {0, 4},  {4, 4},  {8, 2},   {10, 4},  {14, 4},  {18, 2},
    {32, 2}, {34, 4}, {104, 2}, {106, 2}, {108, 2}, {118, 2},
};
constexpr size_t kSectionQueueHead = 20;

void swap_fields(uint8_t* record, const FieldSpan* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = record + fields[i].offset;
    if (fields[i].width == 2) {
      swap_short(p);
    } else {
      swap_long(p);
    }
  }
}

int16_t load16(const uint8_t* stored, size_t offset) {
  return static_cast<int16_t>(LoadBE16(stored + offset));
}
void store16(uint8_t* stored, size_t offset, int16_t v) {
  StoreBE16(stored + offset, static_cast<uint16_t>(v));
}

template <size_t N>
void copy_bytes(uint8_t (&to)[N], const uint8_t (&from)[N]) {
  std::memcpy(to, from, N);
}
template <size_t N>
void load_bytes(uint8_t (&to)[N], const uint8_t* stored, size_t offset) {
  std::memcpy(to, stored + offset, N);
}
template <size_t N>
void store_bytes(uint8_t* stored, size_t offset, const uint8_t (&from)[N]) {
  std::memcpy(stored + offset, from, N);
}

// A list head copied link by link; an empty source stays empty in the copy.
void copy_list_head(ListLinks* destination, const ListLinks& source) {
  if (source.next == &source || source.next == nullptr) {
    list_init(destination);
    return;
  }
  destination->next = source.next;
  destination->previous = source.previous;
}

}  // namespace

int32_t palette_object_packed_size(const palette_object& object) {
  return object.packed_data_size() + kPaletteObjectCommonSize;
}

palette_record::palette_record() {
  list_init(&sections);
  list_init(&items);
}

palette_section_record::palette_section_record() : ListLinks{nullptr, nullptr} {
  list_init(&items);
}

void copy_queue_links(TQueue* destination, const TQueue* source) {
  if (source->next == source) {
    init_queue_head(destination);
    return;
  }
  destination->next = source->next;
  destination->previous = source->previous;
}

palette_record* copy_palette_record(palette_record* destination, const palette_record& source) {
  if (destination == &source) return destination;
  palette_record& d = *destination;
  d.pointer_0 = source.pointer_0;
  d.pointer_4 = source.pointer_4;
  d.id = source.id;
  copy_bytes(d.bytes_10, source.bytes_10);
  d.field_16 = source.field_16;
  d.pointer_18 = source.pointer_18;
  copy_queue_links(&d.objects, &source.objects);
  d.object_count = source.object_count;
  copy_list_head(&d.sections, source.sections);
  d.section_count = source.section_count;
  copy_list_head(&d.items, source.items);
  d.item_count = source.item_count;
  d.current_section_id = source.current_section_id;
  d.current_section = source.current_section;
  d.pointer_62 = source.pointer_62;
  copy_bytes(d.name, source.name);
  copy_bytes(d.kept_122, source.kept_122);
  copy_bytes(d.kept_126, source.kept_126);
  copy_bytes(d.kept_128, source.kept_128);
  copy_bytes(d.kept_130, source.kept_130);
  d.width = source.width;
  d.field_134 = source.field_134;
  d.height = source.height;
  copy_bytes(d.kept_138, source.kept_138);
  copy_bytes(d.kept_142, source.kept_142);
  d.field_144 = source.field_144;
  return destination;
}

palette_section_record* copy_palette_section_record(palette_section_record* destination,
                                                    const palette_section_record& source) {
  if (destination == &source) return destination;
  palette_section_record& d = *destination;
  d.next = source.next;
  d.previous = source.previous;
  d.id = source.id;
  copy_list_head(&d.items, source.items);
  d.item_count = source.item_count;
  copy_queue_links(&d.objects, &source.objects);
  d.object_count = source.object_count;
  d.owner = source.owner;
  copy_bytes(d.block_38, source.block_38);
  copy_bytes(d.kept_102, source.kept_102);
  d.field_104 = source.field_104;
  d.field_106 = source.field_106;
  d.field_108 = source.field_108;
  copy_bytes(d.kept_110, source.kept_110);
  copy_bytes(d.kept_114, source.kept_114);
  d.flag_116 = source.flag_116;
  d.byte_117 = source.byte_117;
  d.field_118 = source.field_118;
  return destination;
}

void init_palette_record_queue(palette_record* record) {
  init_queue_head(&record->objects);
}

void init_palette_section_queue(palette_section_record* section) {
  init_queue_head(&section->objects);
}

// --- Stored forms ---

void swap_queue_links(uint8_t* head) {
  swap_long(head + 4);
  swap_long(head + 8);
}

void swap_palette_record(uint8_t* record) {
  swap_queue_links(record + kPaletteQueueHead);
  swap_fields(record, kPaletteConverted, std::size(kPaletteConverted));
}

void swap_palette_section_record(uint8_t* section) {
  swap_queue_links(section + kSectionQueueHead);
  swap_fields(section, kSectionConverted, std::size(kSectionConverted));
}

void read_palette_record(const uint8_t* stored, palette_record* record) {
  palette_record& r = *record;
  r.id = load16(stored, 8);
  load_bytes(r.bytes_10, stored, 10);
  r.field_16 = load16(stored, 16);
  r.object_count = load16(stored, 34);
  r.section_count = load16(stored, 44);
  r.item_count = load16(stored, 54);
  r.current_section_id = load16(stored, 56);
  load_bytes(r.name, stored, 66);
  load_bytes(r.kept_122, stored, 122);
  load_bytes(r.kept_126, stored, 126);
  load_bytes(r.kept_128, stored, 128);
  load_bytes(r.kept_130, stored, 130);
  r.width = load16(stored, 132);
  r.field_134 = load16(stored, 134);
  r.height = load16(stored, 136);
  load_bytes(r.kept_138, stored, 138);
  load_bytes(r.kept_142, stored, 142);
  r.field_144 = load16(stored, 144);
}

void write_palette_record(const palette_record& r, uint8_t* stored) {
  std::memset(stored, 0, kPaletteRecordSize);  // pointers, links, queue head
  store16(stored, 8, r.id);
  store_bytes(stored, 10, r.bytes_10);
  store16(stored, 16, r.field_16);
  store16(stored, 34, r.object_count);
  store16(stored, 44, r.section_count);
  store16(stored, 54, r.item_count);
  store16(stored, 56, r.current_section_id);
  store_bytes(stored, 66, r.name);
  store_bytes(stored, 122, r.kept_122);
  store_bytes(stored, 126, r.kept_126);
  store_bytes(stored, 128, r.kept_128);
  store_bytes(stored, 130, r.kept_130);
  store16(stored, 132, r.width);
  store16(stored, 134, r.field_134);
  store16(stored, 136, r.height);
  store_bytes(stored, 138, r.kept_138);
  store_bytes(stored, 142, r.kept_142);
  store16(stored, 144, r.field_144);
}

void read_palette_section_record(const uint8_t* stored, palette_section_record* section) {
  palette_section_record& s = *section;
  s.id = load16(stored, 8);
  s.item_count = load16(stored, 18);
  s.object_count = load16(stored, 32);
  load_bytes(s.block_38, stored, 38);
  load_bytes(s.kept_102, stored, 102);
  s.field_104 = load16(stored, 104);
  s.field_106 = load16(stored, 106);
  s.field_108 = load16(stored, 108);
  load_bytes(s.kept_110, stored, 110);
  load_bytes(s.kept_114, stored, 114);
  s.flag_116 = stored[116];
  s.byte_117 = stored[117];
  s.field_118 = load16(stored, 118);
}

void write_palette_section_record(const palette_section_record& s, uint8_t* stored) {
  std::memset(stored, 0, kPaletteSectionRecordSize);
  store16(stored, 8, s.id);
  store16(stored, 18, s.item_count);
  store16(stored, 32, s.object_count);
  store_bytes(stored, 38, s.block_38);
  store_bytes(stored, 102, s.kept_102);
  store16(stored, 104, s.field_104);
  store16(stored, 106, s.field_106);
  store16(stored, 108, s.field_108);
  store_bytes(stored, 110, s.kept_110);
  store_bytes(stored, 114, s.kept_114);
  stored[116] = s.flag_116;
  stored[117] = s.byte_117;
  store16(stored, 118, s.field_118);
}
