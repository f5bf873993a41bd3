// The records of the legacy palettes: the palette record, its section records
// (the panes of a palette) and the palette objects they hold.
//
// A palette owns a queue of palette objects, a list of section records (each
// with its own object queue and list of item records) and a list of item
// records. The palette resources keep the records as fixed big-endian layouts
// of 146 bytes (palette) and 120 bytes (section); in memory they are the
// native records below, and the stored layouts exist only as byte buffers:
// read_*/write_* move a record to and from its stored form, swap_* reverse the
// bytes of the converted fields of a stored buffer in place (so the same
// buffer can be read or written in either byte order).
//
// Stored fields whose bytes are never converted are kept in memory as the
// bytes of the stored form (the kept_* arrays); their meaning belongs to the
// palette code. Pointers and list links are never stored: they are written as
// 0 and rebuilt by the reader from the counts.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/document/model/Floater.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

struct palette_record;
struct palette_section_record;

constexpr size_t kPaletteRecordSize = 146;
constexpr size_t kPaletteSectionRecordSize = 120;
constexpr size_t kPaletteItemRecordSize = 154;
// The part every packed palette object starts with.
constexpr int32_t kPaletteObjectCommonSize = 76;

// What the document model sees of a legacy palette object. The palette code's
// object classes (separators, static texts, sliders, controls ...) derive from
// it; the object's queue links are those of TQueue. Deleting an object through
// this base runs its class's destructor.
class palette_object : public TQueue {
 public:
  // Lets a new object set itself up in the pane it is placed in.
  virtual void initialise(palette_record* palette, palette_section_record* pane) = 0;
  // Disposes of the object's controls (the option pane passes 0).
  virtual void dispose_controls(int16_t how) = 0;
  // Bytes of the kind's own data packed after the common part (0 for the base
  // kind).
  virtual int32_t packed_data_size() const = 0;
  // The object's rectangle in the palette window.
  virtual QDRect bounds() const = 0;
  // Moves the object (and its controls) by (dh, dv).
  virtual void offset(int16_t dh, int16_t dv) = 0;
  virtual uint32_t flags() const = 0;
  virtual void set_flags(uint32_t flags) = 0;
  virtual void set_item_number(int16_t number) = 0;
};

// The common part plus the kind's own data.
int32_t palette_object_packed_size(const palette_object& object);

// A palette. Stored offsets in the comments.
struct palette_record {
  palette_record();  // every field 0, empty object queue, empty lists
  palette_record(const palette_record&) = delete;
  palette_record& operator=(const palette_record&) = delete;

  void* pointer_0 = nullptr;  // 0
  void* pointer_4 = nullptr;  // 4
  int16_t id = 0;             // 8: palette id, also the resource id
  // 10: six single bytes; the palette reader clears the first after reading.
  uint8_t bytes_10[6] = {};
  int16_t field_16 = 0;                               // 16
  void* pointer_18 = nullptr;                         // 18: cleared after reading
  TQueue objects;                                     // 22: the palette's objects
  int16_t object_count = 0;                           // 34
  ListLinks sections;                                 // 36: palette_section_record list
  int16_t section_count = 0;                          // 44
  ListLinks items;                                    // 46: item record list
  int16_t item_count = 0;                             // 54
  int16_t current_section_id = 0;                     // 56
  palette_section_record* current_section = nullptr;  // 58
  void* pointer_62 = nullptr;                         // 62
  uint8_t name[56] = {};                              // 66: counted string, also the resource name
  uint8_t kept_122[4] = {};                           // 122
  uint8_t kept_126[2] = {};                           // 126
  uint8_t kept_128[2] = {};                           // 128
  uint8_t kept_130[2] = {};                           // 130
  int16_t width = 0;                                  // 132: added to the palette's left edge
  int16_t field_134 = 0;                              // 134
  int16_t height = 0;                                 // 136: added to the palette's top edge
  uint8_t kept_138[4] = {};                           // 138
  uint8_t kept_142[2] = {};                           // 142
  int16_t field_144 = 0;                              // 144: stored as -1
};

// A section (a pane) of a palette, linked into the palette's section list
// through its own links (stored offsets 0 and 4).
struct palette_section_record : ListLinks {
  palette_section_record();  // links null, every field 0, empty queue and list
  palette_section_record(const palette_section_record&) = delete;
  palette_section_record& operator=(const palette_section_record&) = delete;

  int16_t id = 0;                   // 8
  ListLinks items;                  // 10: item record list
  int16_t item_count = 0;           // 18
  TQueue objects;                   // 20: the section's objects
  int16_t object_count = 0;         // 32
  palette_record* owner = nullptr;  // 34
  uint8_t block_38[64] = {};        // 38: copied whole
  uint8_t kept_102[2] = {};         // 102
  int16_t field_104 = 0;            // 104
  int16_t field_106 = 0;            // 106
  int16_t field_108 = 0;            // 108
  uint8_t kept_110[4] = {};         // 110
  uint8_t kept_114[2] = {};         // 114
  uint8_t flag_116 = 0;             // 116: cleared after reading
  uint8_t byte_117 = 0;             // 117
  int16_t field_118 = 0;            // 118
};

inline palette_section_record* section_of(ListLinks* l) {
  return static_cast<palette_section_record*>(l);
}

// Copies the links of one object-queue head to another (the destination keeps
// its own identity). An empty source head leaves the destination an empty
// head of its own rather than one pointing at the source.
void copy_queue_links(TQueue* destination, const TQueue* source);

// Copy every field, each with its width; of the object queue only the links
// (copy_queue_links). The list heads are copied as links, so a non-empty copy
// shares the source's members until the caller clears or rebuilds them; an
// empty list stays an empty list of the destination. Return destination.
palette_record* copy_palette_record(palette_record* destination, const palette_record& source);
palette_section_record* copy_palette_section_record(palette_section_record* destination,
                                                    const palette_section_record& source);

// Walks the section's objects when a section is given, else the palette's.
inline void queue_iter_init(QueueIterator* it, palette_record* palette,
                            palette_section_record* section) {
  queue_iter_init(it, palette != nullptr ? &palette->objects : nullptr,
                  section != nullptr ? &section->objects : nullptr);
}

// Rebuild the embedded object-queue head as an empty head.
void init_palette_record_queue(palette_record* record);
void init_palette_section_queue(palette_section_record* section);

// --- Stored forms ---

// Reverse the bytes of a stored 12-byte queue head's next and previous links
// (bytes 4-7, then 8-11); the first word is left alone.
void swap_queue_links(uint8_t* head);
// Convert a stored record in place between big-endian and little-endian
// order: the queue head's links, then every converted field. Its own inverse.
void swap_palette_record(uint8_t* record);           // kPaletteRecordSize bytes
void swap_palette_section_record(uint8_t* section);  // kPaletteSectionRecordSize bytes

// Read a big-endian stored record into the record's fields. Pointers, the
// object queue and the list heads of the record are left as they are (the
// stored values name memory of the writer; the caller rebuilds them from the
// counts).
void read_palette_record(const uint8_t* stored, palette_record* record);
void read_palette_section_record(const uint8_t* stored, palette_section_record* section);
// Write the record in big-endian stored form; pointers and links as 0.
void write_palette_record(const palette_record& record, uint8_t* stored);
void write_palette_section_record(const palette_section_record& section, uint8_t* stored);
