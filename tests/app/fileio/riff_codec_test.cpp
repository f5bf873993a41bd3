#include "app/fileio/RiffCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffDataStream.h"
#include "platform/os/endian.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace {

using Plane = std::vector<std::vector<uint32_t>>;
using MaskPlane = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> bytes_of(const std::stringstream& s) {
  const std::string text = s.str();
  return std::vector<uint8_t>(text.begin(), text.end());
}

// One canvas section: colour plane in slot 0, mask channels in slots 3...,
// and a depth plane (kind 9) in slot 4 + m when given.
std::vector<uint8_t> write_section(const Plane& colour, const std::vector<MaskPlane>& masks,
                                   const Plane* depth, bool raw,
                                   const uint32_t* counts_override = nullptr) {
  const int16_t rows = int16_t(colour.size());
  const int16_t columns = int16_t(colour.empty() ? 0 : colour[0].size());
  const int16_t m = int16_t(masks.size());
  const int16_t slots = int16_t(m + (depth ? 6 : 5));
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, rows, columns, bf::kRiffPixels32, slots, raw, -1);
  EXPECT_NE(w, nullptr);
  if (!w) return {};
  w->header.flags |= bf::kRiffCanvas;
  if (!raw) {
    uint32_t counts[256] = {};
    for (const auto& row : colour) bf::count_riff_row_bytes(w.get(), row.data(), counts);
    bf::build_riff_section_code(w.get(), counts_override ? counts_override : counts);
  }
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  for (const auto& row : colour) bf::encode_riff_row(w.get(), row.data());
  for (int16_t i = 0; i < m; ++i) {
    bf::begin_riff_stream(w.get(), bf::kRiffMask8, int16_t(3 + i));
    for (const auto& row : masks[i]) bf::encode_riff_row(w.get(), row.data());
  }
  if (depth) {
    bf::begin_riff_stream(w.get(), bf::kRiffDepth32, int16_t(4 + m));
    for (const auto& row : *depth) bf::encode_riff_row(w.get(), row.data());
  }
  EXPECT_TRUE(bf::finish_riff_writer(std::move(w), false));
  return bytes_of(out);
}

Plane read_plane(bf::RiffReader* r, int16_t slot) {
  Plane plane;
  if (!bf::seek_riff_stream(r, slot)) return plane;
  std::vector<uint32_t> row(size_t(r->columns));
  while (bf::decode_riff_row(r, row.data()) == bf::kRiffRowDone) plane.push_back(row);
  return plane;
}

MaskPlane read_mask(bf::RiffReader* r, int16_t slot) {
  MaskPlane plane;
  if (!bf::seek_riff_stream(r, slot)) return plane;
  std::vector<uint8_t> row(size_t(r->columns));
  while (bf::decode_riff_row(r, row.data()) == bf::kRiffRowDone) plane.push_back(row);
  return plane;
}

Plane make_plane(const std::string& content, int rows, int columns, uint32_t seed) {
  std::mt19937 random(seed);
  Plane plane(static_cast<size_t>(rows), std::vector<uint32_t>(static_cast<size_t>(columns)));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      uint32_t p;
      if (content == "flat") {
        p = 0xFF8040C0u;
      } else if (content == "random") {
        p = random();
      } else {  // smooth shading with a little noise, like a photograph
        const uint32_t r = uint32_t(x * 3 + y) & 0xFF;
        const uint32_t g = uint32_t(x + 2 * y + (random() & 3)) & 0xFF;
        const uint32_t b = uint32_t(128 + ((x * y) >> 4) + (random() & 1)) & 0xFF;
        p = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
      plane[size_t(y)][size_t(x)] = p;
    }
  return plane;
}

MaskPlane make_mask(int rows, int columns, uint32_t seed) {
  std::mt19937 random(seed);
  MaskPlane plane(static_cast<size_t>(rows), std::vector<uint8_t>(static_cast<size_t>(columns)));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      plane[size_t(y)][size_t(x)] = x < columns / 2 ? 0 : uint8_t(random() % 7 == 0 ? 255 : x);
  return plane;
}

std::unique_ptr<bf::RiffReader> reopen(std::stringstream& in, bf::RiffOpenError* error = nullptr) {
  return bf::open_riff_reader(&in, 256, 0, error);
}

std::stringstream stream_of(const std::vector<uint8_t>& bytes) {
  return std::stringstream(std::string(bytes.begin(), bytes.end()),
                           std::ios::in | std::ios::out | std::ios::binary);
}

// The row bytes whose horizontal difference is `b` (first row of a stream).
std::vector<uint8_t> undifference(const std::vector<uint8_t>& b) {
  std::vector<uint8_t> row(b.size());
  for (size_t j = 0; j < b.size(); ++j) row[j] = uint8_t(j == 0 ? b[0] : row[j - 1] + b[j]);
  return row;
}

// Writes one mask row into a section whose code knows only bytes 0 and 1,
// so the row goes to run-length or stored blocks; returns the block.
std::vector<uint8_t> mask_row_block(const std::vector<uint8_t>& b) {
  const int16_t columns = int16_t(b.size());
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 1, columns, bf::kRiffPixels32, 5, false, -1);
  uint32_t counts[256] = {};
  bf::build_riff_section_code(w.get(), counts);
  bf::write_riff_section_start(w.get());
  const int64_t start = int64_t(out.tellp());
  bf::begin_riff_stream(w.get(), bf::kRiffMask8, 3);
  const std::vector<uint8_t> row = undifference(b);
  bf::encode_riff_row(w.get(), row.data());
  const std::vector<uint8_t> all = bytes_of(out);
  return std::vector<uint8_t>(all.begin() + start, all.end());
}

}  // namespace

TEST(RiffChunks, RecordLayoutPaddingAndTerminator) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 0, 0, bf::kRiffPixels32, 0, false, -1);
  ASSERT_NE(w, nullptr);
  bf::write_riff_section_start(w.get());
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(bf::write_riff_chunk(w.get(), bf::chunk::kPreview, 0, "Preview", data, 5));
  ASSERT_TRUE(bf::write_riff_chunk(w.get(), bf::chunk::kNote, 0, "", data, 2));
  bf::end_riff_chunk_list(w.get());
  ASSERT_TRUE(bf::finish_riff_writer(std::move(w), false));
  const std::vector<uint8_t> b = bytes_of(out);
  const int32_t first = int32_t(bp::LoadBE32(b.data() + 52));
  EXPECT_EQ(first, 64 + 256);  // after the level table
  const uint8_t* c = b.data() + first;
  EXPECT_EQ(bp::LoadBE32(c), 32u);  // 18 + name field 8 + 5 data + 1 pad
  EXPECT_EQ(bp::LoadBE16(c + 10), 26);
  EXPECT_EQ(bp::LoadBE32(c + 12), 5u);
  EXPECT_EQ(bp::LoadBE16(c + 16), 8);
  EXPECT_EQ(c[18], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 19), 7), "Preview");
  EXPECT_EQ(c[31], 0);  // the byte after odd data
  const uint8_t* note = c + 32;
  EXPECT_EQ(bp::LoadBE32(note), 20u);  // no name field, even data
  EXPECT_EQ(bp::LoadBE16(note + 10), 18);
  ASSERT_EQ(b.size(), size_t(first + 32 + 20 + 4));
  EXPECT_EQ(bp::LoadBE32(b.data() + b.size() - 4), 0u);
  EXPECT_EQ(bp::LoadBE32(b.data() + 56), 0u);  // the last section

  std::stringstream in = stream_of(b);
  auto r = reopen(in);
  ASSERT_NE(r, nullptr);
  auto preview = bf::find_riff_chunk(r.get(), bf::chunk::kPreview, 0);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->name, "Preview");
  EXPECT_EQ(preview->data, std::vector<uint8_t>(data, data + 5));
  EXPECT_FALSE(bf::find_riff_chunk(r.get(), bf::chunk::kPreview, 1).has_value());
  EXPECT_TRUE(bf::find_riff_chunk(r.get(), bf::chunk::kNote, 0).has_value());
}

TEST(RiffChunks, SectionWithoutChunksHasNoTerminatorAndChainsToTheNext) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 0, 0, bf::kRiffPixels32, 0, false, -1);
  w->header.flags |= bf::kRiffNoLevelTable;
  bf::write_riff_section_start(w.get());
  bf::end_riff_chunk_list(w.get());
  ASSERT_TRUE(bf::finish_riff_writer(std::move(w), true));
  const std::vector<uint8_t> b = bytes_of(out);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_EQ(bp::LoadBE32(b.data() + 52), 0u);
  EXPECT_EQ(bp::LoadBE32(b.data() + 56), 64u);
  EXPECT_EQ(bp::LoadBE32(b.data()), uint32_t(bf::kRiffVersionPlain));
}

TEST(RiffCodec, FirstRowOfEqualPixelsThenIdenticalRows) {
  const int16_t columns = 3;
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 2, columns, bf::kRiffPixels32, 5, false, -1);
  const std::vector<uint32_t> row(columns, 0xFF8040C0u);
  uint32_t counts[256] = {};
  bf::count_riff_row_bytes(w.get(), row.data(), counts);
  // Planes FF FF FF | 80 80 80 | 40 40 40 | C0 C0 C0, differenced across
  // plane boundaries.
  const uint8_t expected[12] = {0xFF, 0, 0, 0x81, 0, 0, 0xC0, 0, 0, 0x80, 0, 0};
  EXPECT_EQ(0, std::memcmp(w->current.data(), expected, 12));
  bf::count_riff_row_bytes(w.get(), row.data(), counts);
  for (int j = 0; j < 12; ++j) EXPECT_EQ(w->current[size_t(j)], 0) << j;
  EXPECT_EQ(counts[0], 8u + 12u);
}

TEST(RiffCodec, RunLengthItems) {
  struct Case {
    const char* what;
    std::vector<uint8_t> b;  // transformed row; b[0] travels in the header
    std::vector<uint8_t> payload;
  };
  std::vector<uint8_t> run257(258, 9);
  run257[0] = 0;
  const Case cases[] = {
      {"four equal bytes fill", {0, 7, 7, 7, 7}, {1, 3, 7, 0}},
      {"three stay literal", {0, 7, 7, 7, 9}, {0, 3, 7, 7, 7, 9}},
      {"short tail is one literal", {0, 2, 3}, {0, 1, 2, 3}},
      {"257 is 256 and 1", run257, {1, 0xFF, 9, 1, 0, 9}},
      {"literal then fill", {0, 1, 2, 3, 4, 5, 5, 5, 5}, {0, 3, 1, 2, 3, 4, 1, 3, 5, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> block = mask_row_block(c.b);
    ASSERT_GE(block.size(), 4u) << c.what;
    EXPECT_EQ(block[0], 2) << c.what;
    EXPECT_EQ(bp::LoadBE16(block.data() + 2), block.size()) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.end()), c.payload) << c.what;
  }
}

// Long rows put a fill's start at every place of the writer's word-wide
// search; the items must be those of the rule: a fill wherever four equal
// bytes begin, literals up to there, 256 bytes an item at most.
TEST(RiffCodec, RunLengthItemsOfLongRowsFollowTheRule) {
  auto items = [](const std::vector<uint8_t>& b) {
    const int32_t end = int32_t(b.size());
    auto four = [&](int32_t q) {
      return end - q >= 4 && b[size_t(q)] == b[size_t(q) + 1] && b[size_t(q)] == b[size_t(q) + 2] &&
             b[size_t(q)] == b[size_t(q) + 3];
    };
    std::vector<uint8_t> out;
    int32_t p = 1;
    while (p < end) {
      int32_t q = p;
      const bool fill = four(p);
      if (fill) {
        while (q < end && b[size_t(q)] == b[size_t(p)]) ++q;
      } else {
        q = end - p >= 4 ? p + 4 : end;
        while (q < end && !four(q)) ++q;
      }
      for (int32_t at = p; at < q; at += 256) {
        const int32_t take = std::min(256, q - at);
        out.push_back(fill ? 1 : 0);
        out.push_back(uint8_t(take - 1));
        if (fill)
          out.push_back(b[size_t(p)]);
        else
          out.insert(out.end(), b.begin() + at, b.begin() + at + take);
      }
      p = q;
    }
    if (out.size() % 2 != 0) out.push_back(0);
    return out;
  };
  std::mt19937 random(11);
  int checked = 0;
  for (int literal = 0; literal < 24; ++literal) {
    for (int fill = 3; fill <= 5; ++fill) {
      // A literal of `literal` distinct bytes, a stretch of `fill` equal
      // ones, then noise over two values, which has fills of its own.
      std::vector<uint8_t> b{0};
      for (int i = 0; i < literal; ++i) b.push_back(uint8_t(10 + i));
      b.insert(b.end(), size_t(fill), 200);
      for (int i = 0; i < 300 + literal; ++i) b.push_back(uint8_t(random() % 2 ? 1 : 2));
      const std::vector<uint8_t> block = mask_row_block(b);
      ASSERT_GE(block.size(), 4u);
      if (block[0] != 2) continue;  // stored: no items to compare
      ++checked;
      EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.end()), items(b))
          << "literal " << literal << ", fill " << fill;
    }
  }
  EXPECT_GT(checked, 60);
}

TEST(RiffCodec, MaskRowWithByteAbsentFromColourFallsBackToRuns) {
  const Plane colour = make_plane("flat", 4, 16, 1);
  MaskPlane mask(4, std::vector<uint8_t>(16, 0));
  mask[1][5] = 77;  // differences 77 and 256 - 77 never occur in the colour plane
  const std::vector<uint8_t> file = write_section(colour, {mask}, nullptr, false);
  std::stringstream in = stream_of(file);
  auto r = reopen(in);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(bf::seek_riff_stream(r.get(), 3));
  const int64_t row0 = int64_t(in.tellg());
  const int32_t first_length = bp::LoadBE16(file.data() + row0 + 2);
  EXPECT_EQ(file[size_t(row0)], 0);                 // all zeros: Huffman
  EXPECT_EQ(file[size_t(row0 + first_length)], 2);  // the row with 77: runs
  EXPECT_EQ(read_mask(r.get(), 3), mask);
}

TEST(RiffCodec, RawSectionStoresBigEndianWordsWithoutTree) {
  const Plane colour = make_plane("random", 3, 5, 2);
  const std::vector<uint8_t> file = write_section(colour, {}, nullptr, true);
  EXPECT_EQ(bp::LoadBE16(file.data() + 34), 0);
  EXPECT_EQ(bp::LoadBE16(file.data() + 8) & bf::kRiffRaw, bf::kRiffRaw);
  const int32_t stream = int32_t(bp::LoadBE32(file.data() + 14));
  EXPECT_EQ(bp::LoadBE32(file.data() + stream), colour[0][0]);
  EXPECT_EQ(bp::LoadBE32(file.data() + stream + 4 * 5), colour[1][0]);
  std::stringstream in = stream_of(file);
  auto r = reopen(in);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(read_plane(r.get(), 0), colour);
}

TEST(RiffCodec, ReadingPastTheLastRowConsumesNothing) {
  const Plane colour = make_plane("photo", 2, 8, 3);
  const std::vector<uint8_t> file = write_section(colour, {}, nullptr, false);
  std::stringstream in = stream_of(file);
  auto r = reopen(in);
  ASSERT_TRUE(bf::seek_riff_stream(r.get(), 0));
  std::vector<uint32_t> row(8);
  EXPECT_EQ(bf::decode_riff_row(r.get(), row.data()), bf::kRiffRowDone);
  EXPECT_EQ(bf::decode_riff_row(r.get(), nullptr), bf::kRiffRowDone);
  const auto at = in.tellg();
  EXPECT_EQ(bf::decode_riff_row(r.get(), row.data()), bf::kRiffNoMoreRows);
  EXPECT_EQ(in.tellg(), at);
}

TEST(RiffCodec, RoundTripsEveryKindAndWidth) {
  for (const char* content : {"photo", "flat", "random"}) {
    for (int columns : {1, 2, 3, 7, 64, 257, 2000}) {
      for (bool raw : {false, true}) {
        const int rows = columns > 500 ? 3 : 6;
        const Plane colour = make_plane(content, rows, columns, uint32_t(columns));
        const Plane depth = make_plane("random", rows, columns, uint32_t(columns + 1));
        const std::vector<MaskPlane> masks = {
            make_mask(rows, columns, 5),
            MaskPlane(size_t(rows), std::vector<uint8_t>(size_t(columns), 9))};
        const std::vector<uint8_t> file = write_section(colour, masks, &depth, raw);
        std::stringstream in = stream_of(file);
        auto r = reopen(in);
        ASSERT_NE(r, nullptr) << content << " " << columns;
        SCOPED_TRACE(std::string(content) + " width " + std::to_string(columns) +
                     (raw ? " raw" : ""));
        EXPECT_EQ(read_plane(r.get(), 0), colour);
        EXPECT_EQ(read_mask(r.get(), 3), masks[0]);
        EXPECT_EQ(read_mask(r.get(), 4), masks[1]);
        EXPECT_FALSE(bf::seek_riff_stream(r.get(), 5));  // 3 + m stays empty
        EXPECT_EQ(read_plane(r.get(), 6), depth);
        EXPECT_EQ(r->kind, bf::kRiffDepth32);
        EXPECT_FALSE(bf::seek_riff_stream(r.get(), 1));
      }
    }
  }
}

TEST(RiffCodec, DeepHistogramIsLimitedAndStillRoundTrips) {
  // Fibonacci counts make the natural tree as deep as there are symbols.
  uint32_t counts[256] = {};
  uint32_t a = 1, b = 1;
  for (int i = 0; i < 40; ++i) {
    counts[i] = a;
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  const int16_t root = bf::build_huffman_code(counts);
  bf::assign_huffman_codes(root);
  int deepest = 0;
  for (int i = 0; i < 40; ++i)
    deepest = std::max(deepest, bf::riff_codec_tables().code[i].flags & bf::kHuffmanLengthMask);
  EXPECT_LE(deepest, bf::kHuffmanMaxDepth);
  EXPECT_GE(deepest, 20);

  // Rows of those byte values through a section built with that code.
  Plane colour(4, std::vector<uint32_t>(40));
  std::mt19937 random(11);
  for (auto& row : colour)
    for (auto& p : row) p = random() % 40 * 0x01010101u;
  const std::vector<uint8_t> file = write_section(colour, {}, nullptr, false, counts);
  std::stringstream in = stream_of(file);
  auto r = reopen(in);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(read_plane(r.get(), 0), colour);
}

TEST(RiffCodec, CodecTablesServeOneStateAtATime) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 1, 1, bf::kRiffPixels32, 5, false, -1);
  ASSERT_NE(w, nullptr);
  std::stringstream in;
  bf::RiffOpenError why;
  EXPECT_EQ(bf::open_riff_reader(&in, 256, 0, &why), nullptr);
  EXPECT_EQ(why, bf::RiffOpenError::kCodecBusy);
  w.reset();
  EXPECT_NE(bf::open_riff_writer(&out, 1, 1, bf::kRiffPixels32, 5, false, -1), nullptr);
}

TEST(RiffCodec, MemoryStreamBufferGivesItsWrittenBytes) {
  bf::mystringbuf buffer;
  std::iostream stream(&buffer);
  const Plane colour = make_plane("photo", 2, 4, 4);
  auto w = bf::open_riff_writer(&stream, 2, 4, bf::kRiffPixels32, 5, true, -1);
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  for (const auto& row : colour) bf::encode_riff_row(w.get(), row.data());
  ASSERT_TRUE(bf::finish_riff_writer(std::move(w), false));
  ASSERT_EQ(buffer.written_count(), size_t(64 + 256 + 5 * 8 + 2 * 16));
  EXPECT_EQ(bp::LoadBE32(buffer.written_start()), uint32_t(bf::kRiffVersionDirectory));
}

namespace {

// Counts what is written without keeping it, so a test can stand at any
// position of a very large file.
class CountingBuffer : public std::streambuf {
 public:
  int64_t position = 0;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++position;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    position += n;
    return n;
  }
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
    if (dir == std::ios::beg)
      position = off;
    else if (dir == std::ios::cur)
      position += off;
    else
      return pos_type(off_type(-1));
    return pos_type(position);
  }
  pos_type seekpos(pos_type pos, std::ios::openmode) override {
    position = off_type(pos);
    return pos;
  }
};

}  // namespace

TEST(RiffCodec, OffsetsPastTwoGigabytesFailTheWrite) {
  CountingBuffer buffer;
  std::ostream out(&buffer);
  auto w = bf::open_riff_writer(&out, 1, 1, bf::kRiffPixels32, 5, true, -1);
  ASSERT_NE(w, nullptr);
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  const uint32_t pixel = 0xFF000000u;
  bf::encode_riff_row(w.get(), &pixel);
  // As if three full-size raw planes had been written.
  buffer.position += int64_t(3) << 30;
  bf::begin_riff_stream(w.get(), bf::kRiffMask8, 3);
  EXPECT_FALSE(bf::finish_riff_writer(std::move(w), false));
}

TEST(RiffCodec, SameSectionWritesTheSameBytesWhateverCameBefore) {
  const Plane a = make_plane("photo", 5, 33, 8);
  const Plane b = make_plane("random", 7, 12, 9);
  const std::vector<MaskPlane> masks = {make_mask(5, 33, 4)};
  const std::vector<uint8_t> first = write_section(a, masks, nullptr, false);
  write_section(b, {}, &b, false);  // another code and tree in between
  EXPECT_EQ(write_section(a, masks, nullptr, false), first);
}
