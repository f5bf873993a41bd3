// Library record files: the block files pattern libraries ('PATL'), nozzle
// libraries ('NOZL') and the image portfolio ('PICD') keep their items in.
//
// A file is a run of 57,856-byte blocks, every integer big-endian. Block 0
// opens with the 164-byte file header; it and the record-chain blocks
// (each opening with a 24-byte block header) hold records back to back,
// each a 16-byte record header (length, type) and its body. Tile blocks hold
// one 120 x 120 tile of 32-bit pixels; free blocks a link to the next free
// one. Free records ('FREE') and free blocks form lists whose heads are in
// the file header, so items are added and deleted in place; the header is
// written after every change of one of its fields.
//
// Opening checks the header: a file of another kind is refused, and one
// whose length or header does not hold together is opened for reading only
// (`damaged`), so that nothing is ever written into it. Every walk (the
// record chain, a block's records, the free list) is bounded, so damaged
// links end a walk instead of looping or reading outside the file. File
// offsets are 64-bit.
//
// One object per open file; its enumeration cursor is shared by every walk,
// so one enumeration at a time. Main thread only. Its callers, the item
// records and the pattern and nozzle library objects, are not built yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint32_t kPatternLibraryKind = 0x5041544C;  // 'PATL'
inline constexpr uint32_t kNozzleLibraryKind = 0x4E4F5A4C;   // 'NOZL'
inline constexpr uint32_t kImagePortfolioKind = 0x50494344;  // 'PICD'
inline constexpr uint32_t kLibraryCreator = 0x515A5043;      // 'QZPC'

inline constexpr uint32_t kFloaterRecordType = 0x464C4F54;    // 'FLOT'
inline constexpr uint32_t kFreeRecordType = 0x46524545;       // 'FREE'
inline constexpr uint32_t kThumbnailRecordType = 0x50494354;  // 'PICT'
inline constexpr uint32_t kOutlineRecordType = 0x515A4B54;    // 'QZKT'

inline constexpr int32_t kLibraryBlockBytes = 57856;
inline constexpr int32_t kLibraryHeaderBytes = 164;
inline constexpr int32_t kRecordBlockHeaderBytes = 24;
inline constexpr int32_t kRecordHeaderBytes = 16;
inline constexpr int32_t kFreeRecordBytes = 24;  // a header and its link
inline constexpr int32_t kLibraryTileSide = 120;
inline constexpr int32_t kLibraryTilePixels = kLibraryTileSide * kLibraryTileSide;
// The longest body a record can have: a fresh chain block's free record
// leaves room for a free record after it. Longer bodies are refused.
inline constexpr int32_t kLargestRecordBody = 57791;
// The free-record walk gives up after this many steps.
inline constexpr int32_t kFreeRecordWalkLimit = 10000;

// In native order.
struct LibraryFileHeader {
  uint32_t kind = 0;
  int32_t free_block_head = -1;
  int32_t free_block_count = 0;
  int32_t first_chain_block = -1;
  int32_t free_record_block = -1;
  int32_t free_record_offset = 0;
  int32_t free_record_count = 0;
  int32_t item_count = 0;
  int32_t block_count = 0;
};

struct RecordBlockHeader {
  int32_t next = -1;
  int32_t run_length = 0;
};

struct RecordHeader {
  int32_t length = 0;  // the whole record, this header included
  uint32_t type = 0;
};

// Where a record lies: its block and the offset of its header in the
// block. {-1, 0} is no record.
struct RecordLocation {
  int32_t block = -1;
  int32_t offset = 0;
  bool operator==(const RecordLocation&) const = default;
  bool none() const { return block < 0; }
};
inline constexpr RecordLocation kNoRecord{};

struct LibraryRecordFile {
  LibraryRecordFile() = default;
  ~LibraryRecordFile();
  LibraryRecordFile(const LibraryRecordFile&) = delete;
  LibraryRecordFile& operator=(const LibraryRecordFile&) = delete;

  std::string path;
  LibraryFileHeader header;
  int fd = -1;
  bool read_only = false;
  bool open = false;
  // The header or the length failed the checks at open: the file is read,
  // never written.
  bool damaged = false;
  // The enumeration cursor: the current block, the chain's next block and
  // the offset of the next record to look at; the chain blocks walked.
  int32_t cursor_block = -1;
  int32_t cursor_next = -1;
  int32_t cursor_offset = -1;
  int32_t cursor_steps = 0;
};

// A new, empty library of `kind` at `path` (made beside it and renamed over
// any file there), typed `kind` with creator 'QZPC'; not opened.
bool create_library_file(const std::string& path, uint32_t kind);
// Read-write, or read-only when the file is locked (its owner-write bit
// clear) or cannot be opened for writing; null when it cannot be opened,
// is not a library of one of the three kinds, or is shorter than a header.
std::unique_ptr<LibraryRecordFile> open_library_file(const std::string& path);
// The same for `name` (length-prefixed) in the folder `folder_id` of
// `volume`.
std::unique_ptr<LibraryRecordFile> open_library_file_at(const unsigned char* name, int16_t volume,
                                                        int32_t folder_id);
// Closes the file; the file stays on disk.
void delete_library_file(std::unique_ptr<LibraryRecordFile> file);

bool library_file_read_at(LibraryRecordFile& f, int64_t position, void* data, size_t size);
// Grows the file first where the write reaches past its end; fails on a
// read-only or damaged file.
bool library_file_write_at(LibraryRecordFile& f, int64_t position, const void* data, size_t size);
// Grows the file to `length` (files never shrink).
bool library_file_set_length(LibraryRecordFile& f, int64_t length);
// Also true for a damaged file, which is never written.
bool library_file_is_read_only(const LibraryRecordFile& f);
bool write_library_file_header(LibraryRecordFile& f);

// One block from the free-block list, else `count` blocks appended; the
// first block, or -1.
int32_t alloc_library_blocks(LibraryRecordFile& f, int32_t count);
bool free_library_block(LibraryRecordFile& f, int32_t block);
// At least `count` blocks on the free-block list, appending the missing
// ones with one extension of the file.
bool reserve_free_blocks(LibraryRecordFile& f, int32_t count);
// One tile of 14,400 native pixels.
bool write_tile_block(LibraryRecordFile& f, int32_t block, const uint32_t* pixels);
bool read_tile_block(LibraryRecordFile& f, int32_t block, uint32_t* pixels);

// Places a record of `type` with `size` body bytes (native order) first
// fit along the free-record list (taking a free record whole when its
// length is the record's, else from the end of one that stays a free
// record), or in a new chain block linked right after block 0. {-1, 0}
// when it cannot be placed, for a body over kLargestRecordBody, and on a
// read-only or damaged file.
RecordLocation add_attr_record(LibraryRecordFile& f, const void* body, int32_t size, uint32_t type);
// The body (native order) and type of the record; false (type 0) for no
// record or one that does not lie whole inside its block.
bool read_library_record(LibraryRecordFile& f, RecordLocation at, uint32_t* type,
                         std::vector<uint8_t>* body);
bool write_record_header(LibraryRecordFile& f, RecordLocation at, const RecordHeader& header);
bool write_record_body(LibraryRecordFile& f, RecordLocation at, const void* body, int32_t size,
                       uint32_t type);
bool write_block_header(LibraryRecordFile& f, int32_t block, const RecordBlockHeader& header);
// Makes the record a free record at the head of the free-record list.
bool free_library_record(LibraryRecordFile& f, RecordLocation at);

// Enumeration of the 'FLOT' records: block 0 first, then the chain blocks
// newest first; other records are passed over. False at the end, and where
// a record header cannot be read or does not hold together.
void rewind_library_file(LibraryRecordFile& f);
bool next_floater_record(LibraryRecordFile& f, uint32_t* type, RecordLocation* at,
                         std::vector<uint8_t>* body);

// Top-level items ('FLOT' bodies with flag 0x10) by name (length-prefixed,
// byte for byte); the first the enumeration meets.
inline constexpr uint32_t kTopLevelItemFlag = 0x10;
bool find_item_by_name(LibraryRecordFile& f, const unsigned char* name, std::vector<uint8_t>* body);
bool find_item_location(LibraryRecordFile& f, const unsigned char* name, RecordLocation* at);
// The named item's 'PICT' body.
bool get_item_thumbnail(LibraryRecordFile& f, const unsigned char* name,
                        std::vector<uint8_t>* body);

// Byte order of record bodies: 'FLOT' field by field, 'FREE', 'PICT' and
// 'QZKT' as 32-bit words (trailing bytes as they are), others unchanged.
void record_body_to_host(uint32_t type, uint8_t* body, size_t size);
void record_body_to_file(uint32_t type, uint8_t* body, size_t size);
