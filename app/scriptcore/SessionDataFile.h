// Session data files: a small block file system in one file, holding named
// entries (sessions), each one recorded record stream of any length and an
// optional 64 x 64 preview. One of the two kinds of script library.
//
// The file is a sequence of 65,536-byte blocks. The head area (block 0, or
// `head_units` blocks) holds a 30-byte header, a directory of 52-byte
// entries, a table of 4-byte links {next, block} that chain each entry's
// blocks, and an 8,192-byte allocation bitmap at its end. Every number on
// disk is big-endian; the head is kept in memory as stored and its fields
// are read and written through the byte-order helpers.
//
// A head read from disk is checked whole before it is used: every offset,
// link, chain, name length, data length and preview slot must lie where the
// layout allows, and every chain walk is bounded by the link table's size.
//
// Files in use are pooled by path (compared without regard to case), so a
// file is open once. Problems are reported as messages of string table 32
// shown through the alert service and kept (last_session_file_message);
// the operation then does nothing further.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kSessionBlockBytes = 65536;
inline constexpr int32_t kSessionHeaderBytes = 30;
inline constexpr int32_t kSessionEntryBytes = 52;
inline constexpr int32_t kSessionBitmapBytes = 8192;
inline constexpr int32_t kSessionPreviewBytes = 16392;
inline constexpr int16_t kSessionMaxHeadUnits = 100;
// Block offsets are 64-bit; blocks from here on are refused all the same,
// as the format's offsets were signed 32-bit.
inline constexpr int32_t kSessionMaxBlocks = 32768;

// Entry flags.
enum : uint16_t {
  kSessionEntryAutomatic = 0x0001,
  kSessionEntryRecording = 0x0100,
};

// Messages (entries of string table 32).
enum : int16_t {
  kSessionMessageNoMemory = 2,
  kSessionMessageHeadSize = 3,
  kSessionMessageHeadMemory = 4,
  kSessionMessageHeadUnreadable = 5,
  kSessionMessageEntryCapacity = 6,
  kSessionMessageEntryCount = 7,
  kSessionMessageLinkCapacity = 8,
  kSessionMessageBitmapOffset = 9,
  kSessionMessageHeadDamaged = 10,  // offsets, links, chains or entries out of place
  kSessionMessageBadBlock = 11,
  kSessionMessageBadEntry = 12,
  kSessionMessageNoFreeLink = 13,
  kSessionMessageBadLink = 14,
  kSessionMessageSeekPastEnd = 15,
  kSessionMessageReadOnly = 16,
};

enum class SessionAccess : int16_t { kRead = 1, kReadWrite = 4 };

struct SessionDataFile {
  std::string path;  // the pool key
  int fd = -1;
  bool writable = false;
  std::vector<uint8_t> head;  // head_units x 65,536 bytes, as stored
  bool dirty = false;
  int16_t use_count = 0;
};

// The preview: a frame rectangle and 64 x 64 pixels of 32 bits.
struct SessionPreview {
  int16_t frame[4] = {};  // top, left, bottom, right
  std::array<uint32_t, 64 * 64> pixels{};
};

// --- File and pool ---

// The pooled file of that path, or the file opened, checked and pooled.
// Access kRead shares a pooled file however it is open; asking to write a
// file open for reading reopens it inside the same object (its holders keep
// it); when that fails it stays open for reading and null is returned.
SessionDataFile* open_session_data_file(const std::string& path, SessionAccess access);
// Replaces any file at the path by an empty one-unit file (796 entries,
// 3,980 links) with type 'K4SD' and creator 'QZPC'. Nothing is left behind
// on failure.
bool create_session_data_file(const std::string& path);
// Writes a changed head, closes the file and takes it out of the pool.
void close_session_data_file(SessionDataFile* file);
// Writes the head when it changed.
bool flush_session_head(SessionDataFile* file);
const std::vector<SessionDataFile*>& session_file_pool();

// Header fields.
int16_t session_entry_capacity(const SessionDataFile* file);
int16_t session_link_capacity(const SessionDataFile* file);
int32_t session_link_table_offset(const SessionDataFile* file);
int32_t session_bitmap_offset(const SessionDataFile* file);
uint16_t session_block_count(const SessionDataFile* file);
int32_t session_free_preview(const SessionDataFile* file);
bool session_block_in_use(const SessionDataFile* file, int32_t block);

// --- Directory ---
// An index outside the slots in use gives message 12.

// A new slot (the first free, else one more), or -1 when the directory is
// full.
int16_t new_session_entry(SessionDataFile* file);
// The first slot in use with exactly that name (length-prefixed), or -1.
int16_t find_session_entry(const SessionDataFile* file, const uint8_t* name);
int16_t session_entry_count(const SessionDataFile* file);
int16_t session_entry_by_number(const SessionDataFile* file, int16_t n);
bool get_session_entry_name(const SessionDataFile* file, int16_t index, uint8_t name[32]);
uint16_t get_session_entry_flags(const SessionDataFile* file, int16_t index);
uint32_t get_session_entry_created(const SessionDataFile* file, int16_t index);
int32_t get_session_entry_length(const SessionDataFile* file, int16_t index);
bool session_entry_has_preview(const SessionDataFile* file, int16_t index);
// Stores the name cut to 31 characters.
bool rename_session_entry(SessionDataFile* file, int16_t index, const uint8_t* name);
bool set_session_entry_flags(SessionDataFile* file, int16_t index, uint16_t mask);
bool clear_session_entry_flags(SessionDataFile* file, int16_t index, uint16_t mask);
// Frees the entry's blocks, links and preview slot, and its directory slot.
bool delete_session_entry(SessionDataFile* file, int16_t index);
// Gives the entry `count` new bytes of data, all or nothing: they are
// written into blocks of a scratch entry first, and only when every block is
// on disk does the entry take that chain (one write of the head) and the old
// chain go. The entry keeps its slot, name, flags and preview. False, with
// the entry as it was, when the file is read-only, the directory or blocks
// are full or a write fails.
bool replace_session_entry_data(SessionDataFile* file, int16_t index, const uint8_t* bytes,
                                int32_t count);
// False (the preview unchanged) when the entry has none or it cannot be read.
bool read_session_preview(SessionDataFile* file, int16_t index, SessionPreview* out);
// Gives the entry a preview slot when it has none and writes the preview.
bool write_session_preview(SessionDataFile* file, int16_t index, const SessionPreview& preview);

// --- Entry streams ---

struct SessionEntryStream {
  SessionDataFile* file = nullptr;
  std::array<std::vector<uint8_t>, 2> buffers;  // 65,536 bytes each
  int current = 0;                              // the buffer in use
  int32_t offset = 0;                           // cursor within the current block
  int32_t bytes_left = 0;                       // readable bytes after the cursor in this block
  int32_t room = 0;                             // writable bytes after the cursor in this block
  int32_t position = 0;                         // cursor from the start of the entry's data
  int16_t block_sequence = 0;
  uint16_t block = 0;
  int16_t entry = -1;
  uint16_t link = 0;
  bool writable = false;
  bool last_block = false;
  bool buffer_dirty = false;
  bool automatic = false;  // the automatic session: writes full blocks by the double buffer
  SessionEntryStream* live_reader = nullptr;  // on a recording stream
  SessionEntryStream* recorder = nullptr;     // on a live reader
};

// A new entry being recorded (flag 0x0100) with one block; false when the
// directory, the bitmap or memory is full.
bool create_session_entry_stream(SessionDataFile* file, SessionEntryStream* stream);
// Opens an entry for reading (and writing when the file is writable) with
// its name copied to `name` when given.
bool open_session_entry_stream(SessionDataFile* file, SessionEntryStream* stream, int16_t index,
                               uint8_t name[32] = nullptr);
// Makes `reader` read the entry `recorder` is writing, as it grows.
bool attach_live_reader(SessionEntryStream* reader, SessionEntryStream* recorder);
// Reads `count` bytes (a null destination skips them); false at the end of
// the data (for a live reader: of what was recorded so far).
bool session_read_bytes(SessionEntryStream* stream, void* destination, int32_t count);
// Appends or overwrites at the cursor; false on a read-only stream (message
// 16) or when no block can be had.
bool session_write(SessionEntryStream* stream, const void* source, int32_t count);
bool seek_session_stream(SessionEntryStream* stream, int32_t target);
// Ends the entry at the cursor, freeing the blocks after it.
bool truncate_session_stream(SessionEntryStream* stream);
// Writes the current block when it holds unwritten bytes.
bool flush_session_stream(SessionEntryStream* stream);
int32_t session_stream_position(const SessionEntryStream* stream);
int32_t session_bytes_remaining(const SessionEntryStream* stream);
// Flushes, detaches a live reader, and gives up the stream's use of the
// file (its caller closes the file when no use is left).
void close_session_entry_stream(SessionEntryStream* stream);

// The last message (0 when none since the last clear).
int16_t last_session_file_message();
void clear_session_file_message();

void reset_session_files_for_tests();
// Tests: an entry made at another time (seconds since 1904, not 0).
bool set_session_entry_created_for_tests(SessionDataFile* file, int16_t index, uint32_t stamp);
