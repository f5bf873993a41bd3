// The row codec of native documents: one section's writer and reader state,
// the row transform (byte planes, horizontal and vertical differences), the
// three block forms (Huffman, stored, run-length) and the writer's choice
// between them, the per-section Huffman code with its stored decoding tree,
// and the chunk records and section end of a section.
//
// Block of one row (compressed sections):
//   u8 method (0 Huffman, 1 stored, 2 run-length), u8 first transformed byte,
//   uint16 block length including these 4 bytes (big-endian, always even),
//   then the payload for bytes 1 ... n-1.
// Run-length items: fill {1, count-1, value}, literal {0, count-1, bytes};
// count 1 ... 256.
//
// The Huffman code table and the decoding tree are process-wide (one
// RiffCodecTables): a writer or reader claims them when it opens and gives
// them back when it is finished or closed, and no second state opens while
// they are claimed. Main thread only.
//
// The decoder never reads past a block nor writes past a row: a block that
// would is refused (code 2), as is a tree walk that does not reach a leaf.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/riffio.h"

namespace bw::fileio {

// --- The codec tables ------------------------------------------------------

enum HuffmanEntryFlag : uint8_t {
  kHuffmanMerged = 0x80,  // merged into a parent, or excluded (no count)
  kHuffmanLeaf = 0x40,
  kHuffmanAbsent = 0x20,  // the byte value never occurs: it has no code
  kHuffmanLengthMask = 0x1F,
};

struct HuffmanCodeEntry {
  uint8_t symbol = 0;
  uint8_t flags = 0;
  uint16_t preorder = 0;
  int16_t right = -1;
  int16_t left = -1;
  uint32_t code = 0;  // the path from the root, first step most significant
  uint32_t weight = 0;
};

inline constexpr int kHuffmanEntries = 512;
inline constexpr int kHuffmanMaxNodes = 511;
// Longest code the 5-bit length field and the stored walk allow.
inline constexpr int kHuffmanMaxDepth = 31;

struct RiffCodecTables {
  // Entries 0-255 the byte values, then the internal nodes in creation order.
  HuffmanCodeEntry code[kHuffmanEntries];
  int16_t entry_count = 0;
  // The decoding tree: {left, right} per internal node in preorder, root 0.
  // A child with bit 15 set is a leaf (symbol in the low 8 bits), any other
  // child the index of an internal node.
  int16_t tree[kHuffmanEntries][2] = {};
  int16_t node_count = 0;
  // The decoding tree walked for every kFastBits-bit pattern from the root,
  // one 32-bit word a pattern, so the whole table stays in the first-level
  // cache. Nearly every code of a natural image is within the table, and a
  // pattern often holds two whole codes. Same results as the bit walk.
  //   one or two leaves: bits 0-7 the first byte, 8-15 the second, 16-19
  //     the bits both take (the first's alone when there is no second),
  //     20-23 the first's bits, bit 24 set when there is a second;
  //   kFastGoOn: the walk reaches node (bits 0-8) after all the pattern's
  //     bits, having passed `steps` (bits 9-13) internal nodes;
  //   kFastGoOn | kFastRefused: the tree refuses the walk.
  static constexpr int kFastBits = 12;
  static constexpr uint32_t kFastGoOn = 0x80000000u;
  static constexpr uint32_t kFastRefused = 0x40000000u;
  static constexpr uint32_t kFastTwo = 0x01000000u;
  uint32_t fast[1 << kFastBits] = {};
  const void* user = nullptr;  // the open writer or reader
};
RiffCodecTables& riff_codec_tables();
// Start-up: the tables empty, ready for the first writer or reader. False
// (nothing changes) while one holds them.
bool init_riff_codec_tables();
void reset_riff_codec_for_tests();

// Builds the code of a section from its byte histogram into the code table
// and returns the root's index. Counts of 0 and 1 that are zero become 1;
// other byte values of count 0 get no code. Ties go to the entry found first
// (leaves in byte order, then internal nodes in creation order). A tree
// deeper than 31 levels is rebuilt from halved counts (non-zero counts stay
// at least 1) until it fits, which leaves every natural image's code as it
// is.
int16_t build_huffman_code(const uint32_t counts[256]);
// Stores every entry's code and code length (left 0, right 1).
void assign_huffman_codes(int16_t root);
// Numbers the internal nodes in preorder into the decoding tree; returns the
// node count.
int16_t build_huffman_decode_tree(int16_t root);

// --- Writer ----------------------------------------------------------------

struct RiffWriter {
  bw::platform::RIFF_Header header;  // host values, written at the end
  std::ostream* out = nullptr;
  int64_t base = 0;
  int16_t row = 0;        // row counter of the current stream
  int16_t kind = 0;       // pixel kind of the current stream
  int32_t max_block = 0;  // M
  bool raw = false;
  bool chunk_written = false;
  bool failed = false;  // the stream failed or an offset passed int32
  int16_t slots = 0;
  std::vector<uint8_t> directory;  // slots x {int16 kind, int16 0, int32 offset}
  std::vector<uint8_t> block, runs, current, previous;
  ~RiffWriter();  // gives the codec tables back
};

// A writer for a section of rows x columns pixels of `kind` with `slots`
// stream slots; `base` the section's first byte, or -1 for the stream's
// current position. Null when the codec tables are claimed or a row's block
// could not fit the 16-bit length field.
std::unique_ptr<RiffWriter> open_riff_writer(std::ostream* out, int16_t rows, int16_t columns,
                                             int16_t kind, int16_t slots, bool raw, int64_t base);
// The histogram step of the Huffman pass: transforms the row as the encoder
// does (on the writer's own row counter) and counts its bytes.
void count_riff_row_bytes(RiffWriter* writer, const void* row, uint32_t counts[256]);
// Builds the section's code from the histogram; sets the header's node
// count.
void build_riff_section_code(RiffWriter* writer, const uint32_t counts[256]);
// Writes the section's start: the header's place, the level table (unless
// flag 0x0010), the decoding tree (compressed sections with a code) and the
// zero-filled directory; sets the header's directory and first-stream
// offsets. The header's flags must be final for the level table.
void write_riff_section_start(RiffWriter* writer);
// Starts stream `slot` of `kind` at the next even offset.
void begin_riff_stream(RiffWriter* writer, int16_t kind, int16_t slot);
// Encodes and writes one row: kinds 5, 7, 9 take `columns` 32-bit pixels,
// the others `columns` bytes.
int encode_riff_row(RiffWriter* writer, const void* row);
// One chunk record; `name` as stored (Mac Roman, at most 255 bytes), `data`
// already in file order. False when the writer has failed.
bool write_riff_chunk(RiffWriter* writer, uint32_t type, int16_t id, std::string_view name,
                      const void* data, int32_t size);
// Bytes written as they are after the section's start (a shape section's
// record, which stands in place of streams and chunks). False when the
// writer has failed.
bool write_riff_bytes(RiffWriter* writer, const void* data, int64_t size);
// The 4-byte terminator, when the section has chunks.
void end_riff_chunk_list(RiffWriter* writer);
// Ends the section: with `more`, pads to an even length and links the next
// section; writes the header (and the directory of more than 3 slots) in
// place and returns to the end. False when anything failed to write or an
// offset did not fit 32 bits (the file is not valid). Releases the tables.
bool finish_riff_writer(std::unique_ptr<RiffWriter> writer, bool more);

// --- Reader ----------------------------------------------------------------

enum class RiffOpenError {
  kNone,
  kReadFailed,
  kBadHeader,
  kBadTree,
  kNoDefaultTree,  // a compressed section without its own tree
  kCodecBusy,
};

struct RiffReader {
  bw::platform::RIFF_Header header;
  std::istream* in = nullptr;
  int64_t base = 0;
  int64_t file_size = 0;
  int16_t rows = 0, columns = 0, levels = 0, kind = 0;
  float resolution = 0.0f;
  bool raw = false;
  bool remap = false;
  uint8_t level_table[256] = {};
  int16_t row = 0;
  int32_t max_block = 0;
  bool has_buffers = false;
  std::vector<uint8_t> block, current, previous;
  ~RiffReader();  // gives the codec tables back
};

std::unique_ptr<RiffReader> open_riff_reader(std::istream* in, int16_t levels_wanted, int64_t base,
                                             RiffOpenError* error = nullptr);
// True when the slot holds a stream; the input is then at its first row.
bool seek_riff_stream(RiffReader* reader, int16_t slot);

enum RiffRowResult : int {
  kRiffRowDone = 0,
  kRiffNoMoreRows = 1,
  kRiffBadBlock = 2,
  kRiffBadBlockLength = 3,
  kRiffReadFailed = -1,
};
// Unpacks one block's payload of `size` bytes into b[1 .. n-1] with the
// open reader's code (method 0 Huffman, 1 stored, 2 run-length). Reads no
// byte of `payload` past `size` and writes none of `b` past n - 1; false
// when the payload cannot make exactly those bytes.
bool unpack_riff_block(uint8_t method, const uint8_t* payload, int32_t size, uint8_t* b, int32_t n);
// Decodes the next row into `out` (kinds 0, 5, 7, 9: 32-bit pixels; 8: bytes;
// null: the row is skipped).
int decode_riff_row(RiffReader* reader, void* out);

struct RiffChunk {
  std::string name;  // as stored, without its length byte
  int32_t data_offset = 0;
  std::vector<uint8_t> data;  // in file order
};
// The first chunk of the type and id in the section, or nothing.
std::optional<RiffChunk> find_riff_chunk(RiffReader* reader, uint32_t type, int16_t id);

}  // namespace bw::fileio
