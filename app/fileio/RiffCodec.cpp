#include "app/fileio/RiffCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include "app/fileio/NativeFormat.h"
#include "app/formats/tiff/TiffPixelRows.h"
#include "platform/os/endian.h"

namespace bw::fileio {

using bw::platform::kRiffHeaderSize;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadBE64;
using bw::platform::LoadLE64;
using bw::platform::RIFF_Header;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

RiffCodecTables& riff_codec_tables() {
  static RiffCodecTables tables;
  return tables;
}

bool init_riff_codec_tables() {
  RiffCodecTables& tables = riff_codec_tables();
  if (tables.user != nullptr) return false;
  tables = RiffCodecTables{};
  return true;
}

void reset_riff_codec_for_tests() {
  riff_codec_tables() = RiffCodecTables{};
}

namespace {

constexpr int32_t kMaxBlockField = 0xFFFF;

// --- Huffman code -----------------------------------------------------------

int16_t build_tree_once(const uint32_t counts[256]) {
  RiffCodecTables& t = riff_codec_tables();
  for (int i = 0; i < 256; ++i) {
    HuffmanCodeEntry& e = t.code[i];
    e = HuffmanCodeEntry{};
    e.symbol = uint8_t(i);
    e.weight = counts[i];
    e.flags = kHuffmanLeaf;
    if (counts[i] == 0) e.flags |= kHuffmanMerged | kHuffmanAbsent;
  }
  int next = 256;
  for (;;) {
    int first = -1, second = -1;
    for (int i = 0; i < next; ++i) {
      if (t.code[i].flags & kHuffmanMerged) continue;
      if (first < 0 || t.code[i].weight < t.code[first].weight) first = i;
    }
    for (int i = 0; i < next; ++i) {
      if (i == first || (t.code[i].flags & kHuffmanMerged)) continue;
      if (second < 0 || t.code[i].weight < t.code[second].weight) second = i;
    }
    if (second < 0) {
      t.entry_count = int16_t(next);
      return int16_t(first);
    }
    HuffmanCodeEntry& node = t.code[next];
    node = HuffmanCodeEntry{};
    node.left = int16_t(first);
    node.right = int16_t(second);
    node.weight = t.code[first].weight + t.code[second].weight;
    t.code[first].flags |= kHuffmanMerged;
    t.code[second].flags |= kHuffmanMerged;
    ++next;
  }
}

int tree_depth(int16_t root) {
  const RiffCodecTables& t = riff_codec_tables();
  struct Item {
    int16_t node;
    int depth;
  };
  Item stack[kHuffmanEntries];
  int top = 0, deepest = 0;
  stack[top++] = {root, 0};
  while (top > 0) {
    const Item item = stack[--top];
    deepest = std::max(deepest, item.depth);
    const HuffmanCodeEntry& e = t.code[item.node];
    if (e.flags & kHuffmanLeaf) continue;
    stack[top++] = {e.right, item.depth + 1};
    stack[top++] = {e.left, item.depth + 1};
  }
  return deepest;
}

// --- Row transform and blocks ------------------------------------------------

// b = the row's bytes, 32-bit kinds split into four planes (bits 24-31,
// red, green, blue); then the horizontal difference across the whole buffer
// and the vertical difference against the previous row of the stream.
void transform_row(const void* row, int16_t kind, int32_t columns, int16_t row_index, uint8_t* b,
                   uint8_t* previous) {
  const int32_t n = riff_row_bytes(kind, columns);
  if (riff_kind_is_32bit(kind)) {
    const auto* pixels = static_cast<const uint32_t*>(row);
    for (int32_t x = 0; x < columns; ++x) {
      const uint32_t p = pixels[x];
      b[x] = uint8_t(p >> 24);
      b[columns + x] = uint8_t(p >> 16);
      b[2 * columns + x] = uint8_t(p >> 8);
      b[3 * columns + x] = uint8_t(p);
    }
  } else {
    std::memcpy(b, row, size_t(n));
  }
  // The horizontal difference from the row's end, 16 bytes a step: each
  // step reads its bytes and the ones before them before it writes, so it
  // takes the differences of the row as it was (a vector operation, where a
  // byte at a time waits on every store).
  int32_t j = n - 1;
  for (; j >= 16; j -= 16) {
    uint8_t here[16], before[16];
    std::memcpy(here, b + j - 15, sizeof here);
    std::memcpy(before, b + j - 16, sizeof before);
    for (int k = 0; k < 16; ++k) here[k] = uint8_t(here[k] - before[k]);
    std::memcpy(b + j - 15, here, sizeof here);
  }
  for (; j >= 1; --j) b[j] = uint8_t(b[j] - b[j - 1]);
  if (row_index == 0) {
    std::memcpy(previous, b, size_t(n));
    return;
  }
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t t = b[j];
    b[j] = uint8_t(t - previous[j]);
    previous[j] = t;
  }
}

// Packs b[1 .. n-1] with the section's code after the 4-byte block header.
// The length, or -1 when a byte has no code or the block would pass `limit`
// (a block longer than M is never chosen, so packing stops there).
int32_t pack_huffman(const uint8_t* b, int32_t n, uint8_t* block, int32_t limit) {
  const RiffCodecTables& t = riff_codec_tables();
  // Each byte's code and length side by side; length 0 for a byte without
  // a code.
  uint32_t codes[256];
  uint8_t lengths[256];
  for (int i = 0; i < 256; ++i) {
    const HuffmanCodeEntry& e = t.code[i];
    const int length = (e.flags & kHuffmanAbsent) ? 0 : (e.flags & kHuffmanLengthMask);
    lengths[i] = uint8_t(length);
    codes[i] = length == 0 ? 0 : uint32_t(e.code & ((uint64_t(1) << length) - 1));
  }
  int32_t at = 4;
  uint64_t bits = 0;
  int filled = 0;
  for (int32_t j = 1; j < n; ++j) {
    const int length = lengths[b[j]];
    if (length == 0) return -1;
    bits = (bits << length) | codes[b[j]];
    filled += length;
    // Four whole bytes at a time: a block that cannot take all four would
    // pass the limit before its end anyway.
    if (filled >= 32) {
      if (at + 4 > limit) return -1;
      filled -= 32;
      StoreBE32(block + at, uint32_t(bits >> filled));
      at += 4;
    }
  }
  while (filled >= 8) {
    if (at >= limit) return -1;
    filled -= 8;
    block[at++] = uint8_t(bits >> filled);
  }
  if (filled > 0) {
    if (at >= limit) return -1;
    block[at++] = uint8_t(bits << (8 - filled));
  }
  if (at & 1) {
    if (at >= limit) return -1;
    block[at++] = 0;
  }
  return at;
}

// Whether four equal bytes begin at b[q], before `end`.
bool four_equal_at(const uint8_t* b, int32_t q, int32_t end) {
  return end - q >= 4 && b[q] == b[q + 1] && b[q] == b[q + 2] && b[q] == b[q + 3];
}

// The first place from `q` on where four equal bytes begin, or `end`. Eight
// bytes from q and eight from q + 1 tell which of bytes q .. q + 7 equal
// the byte after them; four equal bytes begin where three such bytes follow
// each other, which one pair of words settles for its first six places.
int32_t next_four_equal(const uint8_t* b, int32_t q, int32_t end) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kFirstSix = 0x0000808080808080ull;
  for (; end - q >= 9; q += 6) {
    const uint64_t x = LoadLE64(b + q) ^ LoadLE64(b + q + 1);
    // The top bit of each byte of x that is 0, and of no other.
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    const uint64_t starts = zero & (zero >> 8) & (zero >> 16) & kFirstSix;
    if (starts != 0) return q + std::countr_zero(starts) / 8;
  }
  while (q < end && !four_equal_at(b, q, end)) ++q;
  return q;
}

// Run-length items for b[1 .. n-1] after the 4-byte header; the length.
int32_t pack_runs(const uint8_t* b, int32_t n, uint8_t* out) {
  int32_t at = 4;
  int32_t p = 1;
  const int32_t end = n;
  while (p < end) {
    const int32_t left = end - p;
    if (four_equal_at(b, p, end)) {
      int32_t q = p + 4;
      while (q < end && b[q] == b[p]) ++q;
      int32_t run = q - p;
      while (run > 256) {
        out[at++] = 1;
        out[at++] = 0xFF;
        out[at++] = b[p];
        run -= 256;
      }
      out[at++] = 1;
      out[at++] = uint8_t(run - 1);
      out[at++] = b[p];
      p = q;
      continue;
    }
    const int32_t q = left >= 4 ? next_four_equal(b, p + 4, end) : end;
    int32_t count = q - p;
    while (count > 0) {
      const int32_t take = count > 256 ? 256 : count;
      out[at++] = 0;
      out[at++] = uint8_t(take - 1);
      std::memcpy(out + at, b + p, size_t(take));
      at += take;
      p += take;
      count -= take;
    }
  }
  if (at & 1) out[at++] = 0;
  return at;
}

// How a block's payload is packed: the first byte of its header.
enum BlockMethod : uint8_t {
  kBlockHuffman = 0,  // the Huffman codes of the row's differences
  kBlockStored = 1,   // the bytes as they are
  kBlockRuns = 2,     // runs and literal stretches
};

void put_block_header(uint8_t* block, uint8_t method, uint8_t first, int32_t length) {
  block[0] = method;
  block[1] = first;
  StoreBE16(block + 2, uint16_t(length > kMaxBlockField ? kMaxBlockField : length));
}

// --- Writer helpers -------------------------------------------------------------

int64_t writer_position(RiffWriter* w) {
  const auto pos = w->out->tellp();
  if (pos < 0) {
    w->failed = true;
    return w->base;
  }
  return int64_t(pos);
}

// An offset from the section base; fails the writer past int32.
int32_t section_offset(RiffWriter* w) {
  const int64_t offset = writer_position(w) - w->base;
  if (offset < 0 || offset > std::numeric_limits<int32_t>::max()) {
    w->failed = true;
    return 0;
  }
  return int32_t(offset);
}

void write_bytes(RiffWriter* w, const void* data, int64_t size) {
  if (size <= 0) return;
  w->out->write(static_cast<const char*>(data), std::streamsize(size));
  if (!*w->out) w->failed = true;
}

void write_zeros(RiffWriter* w, int64_t size) {
  static const uint8_t zeros[256] = {};
  while (size > 0) {
    const int64_t take = std::min<int64_t>(size, sizeof zeros);
    write_bytes(w, zeros, take);
    size -= take;
  }
}

void pad_even(RiffWriter* w) {
  if ((writer_position(w) - w->base) & 1) write_zeros(w, 1);
}

bool claim_tables(const void* user) {
  RiffCodecTables& t = riff_codec_tables();
  if (t.user != nullptr) return false;
  t.user = user;
  return true;
}

void release_tables(const void* user) {
  RiffCodecTables& t = riff_codec_tables();
  if (t.user == user) t.user = nullptr;
}

}  // namespace

// --- Huffman code (public) -----------------------------------------------------

int16_t build_huffman_code(const uint32_t counts_in[256]) {
  uint32_t counts[256];
  std::memcpy(counts, counts_in, sizeof counts);
  if (counts[0] == 0) counts[0] = 1;
  if (counts[1] == 0) counts[1] = 1;
  for (;;) {
    const int16_t root = build_tree_once(counts);
    if (tree_depth(root) <= kHuffmanMaxDepth) return root;
    for (uint32_t& c : counts)
      if (c != 0) c = std::max<uint32_t>(1, c / 2);
  }
}

void assign_huffman_codes(int16_t root) {
  RiffCodecTables& t = riff_codec_tables();
  struct Item {
    int16_t node;
    uint32_t code;
    int length;
  };
  Item stack[kHuffmanEntries];
  int top = 0;
  stack[top++] = {root, 0, 0};
  while (top > 0) {
    const Item item = stack[--top];
    HuffmanCodeEntry& e = t.code[item.node];
    e.code = item.code;
    e.flags = uint8_t((e.flags & ~kHuffmanLengthMask) | (item.length & kHuffmanLengthMask));
    if (e.flags & kHuffmanLeaf) continue;
    stack[top++] = {e.right, (item.code << 1) | 1, item.length + 1};
    stack[top++] = {e.left, item.code << 1, item.length + 1};
  }
}

int16_t build_huffman_decode_tree(int16_t root) {
  RiffCodecTables& t = riff_codec_tables();
  // Preorder numbers first: node, then its left subtree, then its right.
  int16_t order[kHuffmanEntries];
  int16_t count = 0;
  int16_t stack[kHuffmanEntries];
  int top = 0;
  stack[top++] = root;
  while (top > 0) {
    const int16_t node = stack[--top];
    HuffmanCodeEntry& e = t.code[node];
    if (e.flags & kHuffmanLeaf) continue;
    e.preorder = uint16_t(count);
    order[count++] = node;
    stack[top++] = e.right;
    stack[top++] = e.left;
  }
  auto child = [&](int16_t index) -> int16_t {
    const HuffmanCodeEntry& c = t.code[index];
    if (c.flags & kHuffmanLeaf) return int16_t(0x8000 | c.symbol);
    return int16_t(c.preorder);
  };
  for (int16_t i = 0; i < count; ++i) {
    const HuffmanCodeEntry& e = t.code[order[i]];
    t.tree[i][0] = child(e.left);
    t.tree[i][1] = child(e.right);
  }
  t.node_count = count;
  return count;
}

// --- Writer ----------------------------------------------------------------------

RiffWriter::~RiffWriter() {
  release_tables(this);
}

std::unique_ptr<RiffWriter> open_riff_writer(std::ostream* out, int16_t rows, int16_t columns,
                                             int16_t kind, int16_t slots, bool raw, int64_t base) {
  if (out == nullptr || rows < 0 || columns < 0 || slots < 0) return nullptr;
  const int32_t n = riff_row_bytes(kind, columns);
  const int32_t max_block = (n + 4) & ~1;
  if (max_block > kMaxBlockField) return nullptr;
  auto w = std::make_unique<RiffWriter>();
  if (!claim_tables(w.get())) {
    w.reset();
    return nullptr;
  }
  w->out = out;
  w->base = base >= 0 ? base : int64_t(out->tellp());
  if (w->base < 0) return nullptr;
  w->kind = kind;
  w->raw = raw;
  w->slots = slots;
  w->max_block = max_block;
  RIFF_Header& h = w->header;
  h.version = slots > 0 ? kRiffVersionDirectory : kRiffVersionPlain;
  h.rows = rows;
  h.columns = columns;
  h.flags = raw ? kRiffRaw : 0;
  h.pixel_kind = kind;
  h.levels = int16_t(kRiffLevels);
  w->directory.assign(size_t(slots) * 8, 0);
  if (rows != 0 || columns != 0) {
    const size_t widest = size_t(4) * size_t(columns);
    w->block.assign(widest + 2 + 4, 0);
    w->runs.assign(size_t(2) * size_t(max_block) + 16, 0);
    w->current.assign(widest + 16, 0);
    w->previous.assign(widest + 16, 0);
  }
  return w;
}

void count_riff_row_bytes(RiffWriter* w, const void* row, uint32_t counts[256]) {
  const int32_t n = riff_row_bytes(w->kind, w->header.columns);
  uint8_t* b = w->current.data();
  transform_row(row, w->kind, w->header.columns, w->row, b, w->previous.data());
  ++w->row;
  // Four histograms taken in turn, so that runs of one byte value do not
  // wait on their own count.
  uint32_t part[3][256] = {};
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    ++counts[b[j]];
    ++part[0][b[j + 1]];
    ++part[1][b[j + 2]];
    ++part[2][b[j + 3]];
  }
  for (; j < n; ++j) ++counts[b[j]];
  for (int i = 0; i < 256; ++i) counts[i] += part[0][i] + part[1][i] + part[2][i];
}

void build_riff_section_code(RiffWriter* w, const uint32_t counts[256]) {
  const int16_t root = build_huffman_code(counts);
  assign_huffman_codes(root);
  w->header.node_count = build_huffman_decode_tree(root);
}

void write_riff_section_start(RiffWriter* w) {
  write_zeros(w, int64_t(kRiffHeaderSize));
  if (!(w->header.flags & kRiffNoLevelTable)) {
    uint8_t levels[256];
    for (int i = 0; i < 256; ++i) levels[i] = uint8_t(i);
    write_bytes(w, levels, sizeof levels);
  }
  if (!w->raw && w->header.node_count > 0) {
    const RiffCodecTables& t = riff_codec_tables();
    std::vector<uint8_t> stored(size_t(w->header.node_count) * 4);
    for (int16_t i = 0; i < w->header.node_count; ++i) {
      for (int side = 0; side < 2; ++side) {
        const int16_t c = t.tree[i][side];
        const uint16_t value = (c & 0x8000) ? uint16_t(c) : uint16_t(c * 4);
        StoreBE16(stored.data() + 4 * i + 2 * side, value);
      }
    }
    write_bytes(w, stored.data(), int64_t(stored.size()));
  } else {
    w->header.node_count = 0;
  }
  if (w->slots > 0) {
    w->header.directory_offset = section_offset(w);
    w->header.stream_offsets[0] = w->header.directory_offset + 8 * w->slots;
    write_zeros(w, int64_t(w->directory.size()));
  }
}

void begin_riff_stream(RiffWriter* w, int16_t kind, int16_t slot) {
  pad_even(w);
  const int32_t offset = section_offset(w);
  if (slot >= 0 && slot <= 2) w->header.stream_offsets[slot] = offset;
  if (slot >= 0 && slot < w->slots) {
    uint8_t* entry = w->directory.data() + 8 * slot;
    StoreBE16(entry, uint16_t(kind));
    StoreBE16(entry + 2, 0);
    StoreBE32(entry + 4, uint32_t(offset));
  }
  w->kind = kind;
  w->row = 0;
}

int encode_riff_row(RiffWriter* w, const void* row) {
  const int32_t columns = w->header.columns;
  const int32_t n = riff_row_bytes(w->kind, columns);
  if (n == 0) return 0;
  if (w->raw) {
    if (riff_kind_is_32bit(w->kind)) {
      const auto* pixels = static_cast<const uint32_t*>(row);
      uint8_t* out = w->current.data();
      for (int32_t x = 0; x < columns; ++x) StoreBE32(out + 4 * x, pixels[x]);
      write_bytes(w, out, n);
    } else {
      write_bytes(w, row, n);
    }
    ++w->row;
    return 0;
  }
  uint8_t* b = w->current.data();
  transform_row(row, w->kind, columns, w->row, b, w->previous.data());
  ++w->row;

  const int32_t m = w->max_block;
  const int32_t h = pack_huffman(b, n, w->block.data(), m);
  const int32_t r = pack_runs(b, n, w->runs.data());
  if (h >= 0) {
    if (h <= r) {
      put_block_header(w->block.data(), kBlockHuffman, b[0], h);
      write_bytes(w, w->block.data(), h);
    } else {
      put_block_header(w->runs.data(), kBlockRuns, b[0], r);
      write_bytes(w, w->runs.data(), r);
    }
    return 0;
  }
  if (r <= m) {
    put_block_header(w->runs.data(), kBlockRuns, b[0], r);
    write_bytes(w, w->runs.data(), r);
    return 0;
  }
  // Stored: the length field holds the block's own length, which is M only
  // for rows of the section's own kind.
  uint8_t* block = w->block.data();
  int32_t length = 4 + (n - 1);
  std::memcpy(block + 4, b + 1, size_t(n - 1));
  if (length & 1) block[length++] = 0;
  put_block_header(block, kBlockStored, b[0], length);
  write_bytes(w, block, length);
  return 0;
}

bool write_riff_chunk(RiffWriter* w, uint32_t type, int16_t id, std::string_view name,
                      const void* data, int32_t size) {
  if (w->failed || size < 0) return false;
  if (!w->chunk_written) {
    pad_even(w);
    w->header.first_chunk = section_offset(w);
    w->chunk_written = true;
  }
  if (name.size() > 255) name = name.substr(0, 255);
  int32_t name_field = 0;
  if (!name.empty()) name_field = (int32_t(name.size()) + 2) & ~1;
  const int64_t total = int64_t(kRiffChunkHeaderSize) + name_field + size + (size & 1);
  if (total > std::numeric_limits<int32_t>::max()) {
    w->failed = true;
    return false;
  }
  uint8_t head[kRiffChunkHeaderSize];
  StoreBE32(head, uint32_t(total));
  StoreBE32(head + 4, type);
  StoreBE16(head + 8, uint16_t(id));
  StoreBE16(head + 10, uint16_t(kRiffChunkHeaderSize + name_field));
  StoreBE32(head + 12, uint32_t(size));
  StoreBE16(head + 16, uint16_t(name_field));
  write_bytes(w, head, sizeof head);
  if (name_field > 0) {
    uint8_t field[256] = {};
    field[0] = uint8_t(name.size());
    std::memcpy(field + 1, name.data(), name.size());
    write_bytes(w, field, name_field);
  }
  write_bytes(w, data, size);
  if (size & 1) write_zeros(w, 1);
  section_offset(w);
  return !w->failed;
}

bool write_riff_bytes(RiffWriter* w, const void* data, int64_t size) {
  write_bytes(w, data, size);
  section_offset(w);
  return !w->failed;
}

void end_riff_chunk_list(RiffWriter* w) {
  if (w->chunk_written) write_zeros(w, 4);
}

bool finish_riff_writer(std::unique_ptr<RiffWriter> w, bool more) {
  if (!w) return false;
  if (more) {
    pad_even(w.get());
    w->header.next_section = section_offset(w.get());
  }
  w->out->flush();
  const int64_t end = writer_position(w.get());
  uint8_t head[kRiffHeaderSize];
  bw::platform::riff_header_to_bytes(w->header, head);
  w->out->seekp(std::streamoff(w->base));
  write_bytes(w.get(), head, sizeof head);
  if (w->slots > 3) {
    w->out->seekp(std::streamoff(w->base + w->header.directory_offset));
    write_bytes(w.get(), w->directory.data(), int64_t(w->directory.size()));
  }
  w->out->seekp(std::streamoff(end));
  if (!*w->out) w->failed = true;
  return !w->failed;
}

// --- Reader ----------------------------------------------------------------------

RiffReader::~RiffReader() {
  release_tables(this);
}

namespace {

bool read_exact(std::istream* in, void* data, int64_t size) {
  if (size <= 0) return true;
  in->read(static_cast<char*>(data), std::streamsize(size));
  return bool(*in) && in->gcount() == std::streamsize(size);
}

bool seek_to(std::istream* in, int64_t position) {
  in->clear();
  in->seekg(std::streamoff(position));
  return bool(*in);
}

// Walks the tree from the root along the top `bits` bits of `pattern` (the
// first bit the highest). A leaf: its byte and the bits taken. Otherwise
// the node reached after every bit and the internal nodes passed, or a walk
// the tree refuses (a child past the tree or more steps than nodes: a loop).
struct TreeWalk {
  enum Kind : uint8_t { kRefused, kLeaf, kGoOn } kind = kGoOn;
  uint8_t symbol = 0;
  int length = 0;
  int16_t node = 0;
  int steps = 0;
};

TreeWalk walk_tree(uint32_t pattern, int bits) {
  const RiffCodecTables& t = riff_codec_tables();
  TreeWalk walk;
  for (int i = 0; i < bits; ++i) {
    const int16_t child = t.tree[walk.node][(pattern >> (bits - 1 - i)) & 1];
    if (child & 0x8000) {
      walk.kind = TreeWalk::kLeaf;
      walk.symbol = uint8_t(child & 0xFF);
      walk.length = i + 1;
      return walk;
    }
    if (child >= t.node_count || ++walk.steps > t.node_count) {
      walk.kind = TreeWalk::kRefused;
      return walk;
    }
    walk.node = child;
  }
  return walk;
}

void build_fast_table() {
  RiffCodecTables& t = riff_codec_tables();
  constexpr int kBits = RiffCodecTables::kFastBits;
  for (uint32_t pattern = 0; pattern < (1u << kBits); ++pattern) {
    const TreeWalk first = walk_tree(pattern, kBits);
    uint32_t entry = 0;
    if (first.kind == TreeWalk::kRefused) {
      entry = RiffCodecTables::kFastGoOn | RiffCodecTables::kFastRefused;
    } else if (first.kind == TreeWalk::kGoOn) {
      entry = RiffCodecTables::kFastGoOn | uint32_t(first.node) | (uint32_t(first.steps) << 9);
    } else {
      // A second code only when the rest of the pattern holds all of it;
      // anything else is left to the next look-up, which sees the same bits.
      const int rest = kBits - first.length;
      const TreeWalk second = rest > 0 ? walk_tree(pattern & ((1u << rest) - 1), rest) : TreeWalk{};
      const auto length = uint32_t(first.length);
      entry = first.symbol | (length << 16) | (length << 20);
      if (rest > 0 && second.kind == TreeWalk::kLeaf)
        entry = first.symbol | (uint32_t(second.symbol) << 8) |
                ((length + uint32_t(second.length)) << 16) | (length << 20) |
                RiffCodecTables::kFastTwo;
    }
    t.fast[pattern] = entry;
  }
}

// Reads and checks the section's tree into the decoding table.
bool load_tree(RiffReader* r, int16_t count) {
  std::vector<uint8_t> stored(size_t(count) * 4);
  if (!read_exact(r->in, stored.data(), int64_t(stored.size()))) return false;
  RiffCodecTables& t = riff_codec_tables();
  for (int16_t i = 0; i < count; ++i) {
    t.tree[i][0] = int16_t(LoadBE16(stored.data() + 4 * i));
    t.tree[i][1] = int16_t(LoadBE16(stored.data() + 4 * i + 2));
  }
  // A child pointing at an explicit leaf node {-1, symbol} becomes that leaf.
  for (int16_t i = 0; i < count; ++i) {
    for (int side = 0; side < 2; ++side) {
      const int16_t c = t.tree[i][side];
      if (c < 0) continue;
      if (c % 4 != 0 || c / 4 >= count) return false;
      const int16_t target = int16_t(c / 4);
      if (t.tree[target][0] == -1) t.tree[i][side] = int16_t(0x8000 | (t.tree[target][1] & 0xFF));
    }
  }
  for (int16_t i = 0; i < count; ++i)
    for (int side = 0; side < 2; ++side)
      if (t.tree[i][side] >= 0) t.tree[i][side] = int16_t(t.tree[i][side] / 4);
  t.node_count = count;
  build_fast_table();
  return true;
}

}  // namespace

std::unique_ptr<RiffReader> open_riff_reader(std::istream* in, int16_t levels_wanted, int64_t base,
                                             RiffOpenError* error) {
  RiffOpenError dummy;
  RiffOpenError& why = error ? *error : dummy;
  why = RiffOpenError::kNone;
  if (in == nullptr) {
    why = RiffOpenError::kReadFailed;
    return nullptr;
  }
  auto r = std::make_unique<RiffReader>();
  if (!claim_tables(r.get())) {
    why = RiffOpenError::kCodecBusy;
    r.reset();
    return nullptr;
  }
  r->in = in;
  r->base = base;
  in->clear();
  in->seekg(0, std::ios::end);
  r->file_size = int64_t(in->tellg());
  uint8_t head[kRiffHeaderSize];
  if (r->file_size < 0 || !seek_to(in, base) || !read_exact(in, head, sizeof head)) {
    why = RiffOpenError::kReadFailed;
    return nullptr;
  }
  r->header = bw::platform::riff_header_from_bytes(head);
  const RIFF_Header& h = r->header;
  r->rows = h.rows;
  r->columns = h.columns;
  r->levels = h.levels;
  r->kind = h.pixel_kind;
  if ((h.rows == 0 && h.columns == 0) || (h.flags & kRiffShapeLayer)) return r;
  if (h.rows < 0 || h.columns <= 0 || h.levels < 1 || h.levels > 256) {
    why = RiffOpenError::kBadHeader;
    return nullptr;
  }
  for (int i = 0; i < 256; ++i) r->level_table[i] = uint8_t(i < h.levels ? i : 0);
  r->resolution = float(bw::platform::getPictureResolution(h));
  r->raw = (h.flags & kRiffRaw) != 0;
  if (!(h.flags & kRiffNoLevelTable)) {
    const int64_t skip = h.pixel_kind == kRiffIndexed ? int64_t(h.levels) * 4 : h.levels;
    if (!seek_to(in, int64_t(in->tellg()) + skip)) {
      why = RiffOpenError::kReadFailed;
      return nullptr;
    }
  }
  if (levels_wanted > 0 && levels_wanted != h.levels) {
    r->remap = true;
    for (int i = 0; i < h.levels; ++i)
      r->level_table[i] =
          h.levels > 1 ? uint8_t(int32_t(i) * (levels_wanted - 1) / (h.levels - 1)) : 0;
  }
  const int16_t count = h.node_count;
  if (count < 0 || count > kHuffmanMaxNodes) {
    why = RiffOpenError::kBadTree;
    return nullptr;
  }
  if (count > 0) {
    if (!load_tree(r.get(), count)) {
      why = RiffOpenError::kBadTree;
      return nullptr;
    }
  } else if (!r->raw) {
    // The built-in default tree of older writers is not available: such a
    // section cannot be decoded.
    why = RiffOpenError::kNoDefaultTree;
    return nullptr;
  }
  const int32_t n = riff_row_bytes(h.pixel_kind, h.columns);
  r->max_block = (n + 4) & ~1;
  const size_t widest = size_t(4) * size_t(h.columns);
  r->block.assign(size_t(r->max_block) + 32, 0);
  r->current.assign(widest + 16, 0);
  r->previous.assign(widest + 16, 0);
  r->has_buffers = true;
  return r;
}

bool seek_riff_stream(RiffReader* r, int16_t slot) {
  if (!r->has_buffers || slot < 0) return false;
  int32_t offset = 0;
  if (slot <= 2) {
    offset = r->header.stream_offsets[slot];
    r->kind = r->header.pixel_kind;
  } else {
    if (r->header.version <= kRiffVersionDirectoryMin || r->header.directory_offset == 0)
      return false;
    uint8_t entry[8];
    if (!seek_to(r->in, r->base + r->header.directory_offset + 8 * int64_t(slot)) ||
        !read_exact(r->in, entry, sizeof entry))
      return false;
    offset = int32_t(LoadBE32(entry + 4));
    if (offset == 0) return false;
    r->kind = int16_t(LoadBE16(entry));
  }
  if (offset <= 0 || r->base + offset > r->file_size) return false;
  if (!seek_to(r->in, r->base + offset)) return false;
  r->row = 0;
  return true;
}

namespace {

// The Huffman payload through the pattern table. `bits` holds the payload's
// next bits, the first at the top; `have` of them are counted as loaded.
// Whole words are loaded while eight payload bytes remain, single bytes
// after, so nothing past the payload is read; bits below `have` are either
// zero or the payload's own next bits (a word load's extra bytes, loaded
// again at the same place by the next refill), so a look-up never depends on
// what lies past the payload. A code that needs more bits than are loaded
// runs past the payload and is refused, as the bit walk would.
bool unpack_huffman(const uint8_t* payload, int32_t size, uint8_t* b, int32_t n) {
  const RiffCodecTables& t = riff_codec_tables();
  constexpr int kBits = RiffCodecTables::kFastBits;
  constexpr int kShift = 64 - kBits;
  const uint32_t* fast = t.fast;
  uint64_t bits = 0;
  int have = 0;
  int32_t next = 0;
  auto refill = [&] {
    if (size - next >= 8) {
      bits |= LoadBE64(payload + next) >> have;
      next += (63 - have) >> 3;
      have |= 56;
    } else {
      while (have <= 56 && next < size) {
        bits |= uint64_t(payload[next++]) << (56 - have);
        have += 8;
      }
    }
  };
  int32_t j = 1;
  while (j < n) {
    refill();
    if (have >= 4 * kBits && n - j >= 8) {
      // Four look-ups of at most kBits bits and two bytes each, no checks
      // but the entry's kind.
      int k = 0;
      for (; k < 4; ++k) {
        const uint32_t e = fast[bits >> kShift];
        if (e & RiffCodecTables::kFastGoOn) break;
        b[j] = uint8_t(e);
        b[j + 1] = uint8_t(e >> 8);
        const int used = int(e >> 16) & 0xF;
        j += 1 + int(e >> 24);
        bits <<= used;
        have -= used;
      }
      if (k == 4) continue;
    }
    const uint32_t e = fast[bits >> kShift];
    if (!(e & RiffCodecTables::kFastGoOn)) {
      const bool two = (e & RiffCodecTables::kFastTwo) && n - j >= 2 && int(e >> 16 & 0xF) <= have;
      const int used = two ? int(e >> 16) & 0xF : int(e >> 20) & 0xF;
      if (used > have) return false;
      b[j] = uint8_t(e);
      if (two) b[j + 1] = uint8_t(e >> 8);
      j += two ? 2 : 1;
      bits <<= used;
      have -= used;
      continue;
    }
    if ((e & RiffCodecTables::kFastRefused) || have < kBits) return false;
    // A code longer than the table: on bit by bit from where it left off.
    int16_t node = int16_t(e & 0x1FF);
    int steps = int(e >> 9) & 0x1F;
    bits <<= kBits;
    have -= kBits;
    for (;;) {
      if (have == 0) {
        refill();
        if (have == 0) return false;
      }
      const int side = int(bits >> 63);
      bits <<= 1;
      --have;
      const int16_t child = t.tree[node][side];
      if (child & 0x8000) {
        b[j++] = uint8_t(child & 0xFF);
        break;
      }
      // A walk longer than the tree has nodes is going round a loop.
      if (child >= t.node_count || ++steps > t.node_count) return false;
      node = child;
    }
  }
  return true;
}

// Unpacks a block's payload into b[1 .. n-1]; false when it cannot be.
bool unpack_block(uint8_t method, const uint8_t* payload, int32_t size, uint8_t* b, int32_t n) {
  switch (method) {
    case kBlockStored:
      if (size < n - 1) return false;
      std::memcpy(b + 1, payload, size_t(n - 1));
      return true;
    case kBlockHuffman:
      return unpack_huffman(payload, size, b, n);
    case kBlockRuns: {
      int32_t p = 0, j = 1;
      while (size - p >= 2) {
        const uint8_t type = payload[p];
        const int32_t count = payload[p + 1] + 1;
        if (j + count > n) return false;
        if (type == 1) {
          if (size - p < 3) return false;
          std::memset(b + j, payload[p + 2], size_t(count));
          p += 3;
        } else if (type == 0) {
          if (size - p - 2 < count) return false;
          std::memcpy(b + j, payload + p + 2, size_t(count));
          p += 2 + count;
        } else {
          return false;
        }
        j += count;
      }
      return j == n;
    }
    default:
      return false;
  }
}

}  // namespace

bool unpack_riff_block(uint8_t method, const uint8_t* payload, int32_t size, uint8_t* b,
                       int32_t n) {
  return unpack_block(method, payload, size, b, n);
}

int decode_riff_row(RiffReader* r, void* out) {
  if (!r->has_buffers || r->row >= r->rows) return kRiffNoMoreRows;
  const int32_t columns = r->columns;
  const int32_t n = riff_row_bytes(r->kind, columns);
  uint8_t* b = r->current.data();
  if (r->raw) {
    if (!read_exact(r->in, b, n)) return kRiffReadFailed;
  } else {
    uint8_t head[4];
    if (!read_exact(r->in, head, sizeof head)) return kRiffReadFailed;
    const int32_t length = LoadBE16(head + 2);
    // Rows of one byte have no payload: their blocks are 4 bytes long.
    const int32_t shortest = n <= 1 ? 4 : 6;
    if (length < shortest || length > r->max_block) return kRiffBadBlockLength;
    uint8_t* payload = r->block.data();
    if (!read_exact(r->in, payload, length - 4)) return kRiffReadFailed;
    if (n == 0) {
      // Nothing to unpack.
    } else {
      b[0] = head[1];
      if (!unpack_block(head[0], payload, length - 4, b, n)) return kRiffBadBlock;
    }
    uint8_t* previous = r->previous.data();
    if (r->row > 0) {
      for (int32_t j = 0; j < n; ++j) previous[j] = b[j] = uint8_t(b[j] + previous[j]);
    } else {
      std::memcpy(previous, b, size_t(n));
    }
    // The running sum across the row undoes the writer's horizontal
    // difference: the image formats' horizontal predictor of one sample.
    tiff_pixel_rows::predict_row(b, size_t(n), 1);
  }
  ++r->row;
  if (out == nullptr) return kRiffRowDone;
  if (r->kind == kRiffGrey)
    for (int32_t j = 0; j < n; ++j) b[j] = uint8_t(r->levels - 1 - b[j]);
  if (r->remap)
    for (int32_t j = 0; j < n; ++j) b[j] = r->level_table[b[j]];
  if (riff_kind_is_32bit(r->kind)) {
    auto* pixels = static_cast<uint32_t*>(out);
    if (r->raw) {
      for (int32_t x = 0; x < columns; ++x) pixels[x] = LoadBE32(b + 4 * x);
    } else {
      for (int32_t x = 0; x < columns; ++x)
        pixels[x] = (uint32_t(b[x]) << 24) | (uint32_t(b[columns + x]) << 16) |
                    (uint32_t(b[2 * columns + x]) << 8) | uint32_t(b[3 * columns + x]);
    }
  } else if (r->kind == kRiffGrey) {
    auto* pixels = static_cast<uint32_t*>(out);
    for (int32_t x = 0; x < columns; ++x)
      pixels[x] = 0xFF000000u | (uint32_t(b[x]) << 16) | (uint32_t(b[x]) << 8) | b[x];
  } else if (r->kind == kRiffMask8) {
    std::memcpy(out, b, size_t(columns));
  }
  return kRiffRowDone;
}

std::optional<RiffChunk> find_riff_chunk(RiffReader* r, uint32_t type, int16_t id) {
  if (r->header.first_chunk <= 0) return std::nullopt;
  int64_t at = r->base + r->header.first_chunk;
  while (at + kRiffChunkHeaderSize <= r->file_size) {
    uint8_t head[kRiffChunkHeaderSize];
    if (!seek_to(r->in, at) || !read_exact(r->in, head, sizeof head)) break;
    const int64_t total = int64_t(LoadBE32(head));
    if (total == 0) break;
    // A length that does not move past the header or runs past the file
    // ends the walk: what follows cannot be trusted.
    if (total < kRiffChunkHeaderSize || at + total > r->file_size) break;
    if (LoadBE32(head + 4) == type && int16_t(LoadBE16(head + 8)) == id) {
      const int32_t data_offset = LoadBE16(head + 10);
      const int64_t data_size = int64_t(LoadBE32(head + 12));
      const int32_t name_field = LoadBE16(head + 16);
      if (data_offset < kRiffChunkHeaderSize || data_offset + data_size > total ||
          kRiffChunkHeaderSize + name_field > data_offset)
        return std::nullopt;
      RiffChunk chunk;
      chunk.data_offset = data_offset;
      if (name_field > 0) {
        std::vector<uint8_t> field(static_cast<size_t>(name_field));
        if (!read_exact(r->in, field.data(), name_field)) return std::nullopt;
        const int length = std::min<int>(field[0], name_field - 1);
        chunk.name.assign(reinterpret_cast<const char*>(field.data() + 1), size_t(length));
      }
      chunk.data.resize(size_t(data_size));
      if (!seek_to(r->in, at + data_offset) || !read_exact(r->in, chunk.data.data(), data_size))
        return std::nullopt;
      return chunk;
    }
    at += total;
  }
  return std::nullopt;
}

}  // namespace bw::fileio
