// Damaged native sections: every decoder path must refuse cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "platform/os/endian.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace {

// A small compressed canvas: 4 rows of 6 pixels, one mask, a chunk.
std::vector<uint8_t> sample_file() {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 4, 6, bf::kRiffPixels32, 6, false, -1);
  std::vector<std::vector<uint32_t>> rows(4, std::vector<uint32_t>(6));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) rows[y][x] = 0xFF000000u | uint32_t(x * 40 + y * 9) * 0x10101u;
  uint32_t counts[256] = {};
  for (auto& row : rows) bf::count_riff_row_bytes(w.get(), row.data(), counts);
  bf::build_riff_section_code(w.get(), counts);
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  for (auto& row : rows) bf::encode_riff_row(w.get(), row.data());
  bf::begin_riff_stream(w.get(), bf::kRiffMask8, 3);
  const uint8_t mask[6] = {0, 0, 0, 0, 255, 255};
  for (int y = 0; y < 4; ++y) bf::encode_riff_row(w.get(), mask);
  const uint8_t note[3] = {1, 2, 3};
  bf::write_riff_chunk(w.get(), bf::chunk::kNote, 0, "Note", note, 3);
  bf::end_riff_chunk_list(w.get());
  bf::finish_riff_writer(std::move(w), false);
  const std::string s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::stringstream hostile_stream_of(const std::vector<uint8_t>& bytes) {
  return std::stringstream(std::string(bytes.begin(), bytes.end()),
                           std::ios::in | std::ios::binary);
}

// Decodes everything a reader can reach; returns the first row result
// other than "done" of stream 0.
int decode_all(const std::vector<uint8_t>& bytes, bf::RiffOpenError* error = nullptr) {
  std::stringstream in = hostile_stream_of(bytes);
  auto r = bf::open_riff_reader(&in, 256, 0, error);
  if (!r) return 100;
  int first = bf::kRiffRowDone;
  std::vector<uint32_t> row(size_t(std::max<int>(r->columns, 1)) * 4 + 4);
  for (int16_t slot : {0, 3, 4, 5}) {
    if (!bf::seek_riff_stream(r.get(), slot)) continue;
    for (;;) {
      const int result = bf::decode_riff_row(r.get(), row.data());
      if (result != bf::kRiffRowDone) {
        if (slot == 0) first = result;
        break;
      }
    }
  }
  bf::find_riff_chunk(r.get(), bf::chunk::kNote, 0);
  bf::find_riff_chunk(r.get(), bf::chunk::kMask, 1);
  return first;
}

int64_t stream0(const std::vector<uint8_t>& b) {
  return bp::LoadBE32(b.data() + 14);
}

}  // namespace

TEST(RiffHostile, SampleDecodesCleanly) {
  EXPECT_EQ(decode_all(sample_file()), bf::kRiffNoMoreRows);
}

TEST(RiffHostile, BlockLengthAndMethodAreChecked) {
  struct Case {
    const char* what;
    int field;  // 0 method byte, 2 length field
    uint16_t value;
    int expected;
  };
  const int32_t m = (6 * 4 + 4) & ~1;
  const Case cases[] = {
      {"length 5", 2, 5, bf::kRiffBadBlockLength},
      {"length 2", 2, 2, bf::kRiffBadBlockLength},
      {"length above M", 2, uint16_t(m + 2), bf::kRiffBadBlockLength},
      {"unknown method", 0, 7, bf::kRiffBadBlock},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = sample_file();
    const int64_t at = stream0(b);
    if (c.field == 0)
      b[size_t(at)] = uint8_t(c.value);
    else
      bp::StoreBE16(b.data() + at + 2, c.value);
    EXPECT_EQ(decode_all(b), c.expected) << c.what;
  }
}

TEST(RiffHostile, TreesThatCannotBeWalkedAreRefused) {
  const std::vector<uint8_t> good = sample_file();
  const int32_t tree = 64 + 256;
  const int16_t nodes = int16_t(bp::LoadBE16(good.data() + 34));
  ASSERT_GT(nodes, 1);
  {
    // A child pointing back to the root: either refused on open or every
    // walk that takes it fails within the tree's size.
    std::vector<uint8_t> b = good;
    bp::StoreBE16(b.data() + tree + 4 * (nodes - 1), 0);
    bp::StoreBE16(b.data() + tree + 4 * (nodes - 1) + 2, 0);
    const int result = decode_all(b);
    EXPECT_TRUE(result == 100 || result == bf::kRiffBadBlock || result == bf::kRiffNoMoreRows);
  }
  {
    std::vector<uint8_t> b = good;
    bp::StoreBE16(b.data() + tree, uint16_t(4 * nodes));  // past the last node
    bf::RiffOpenError why;
    EXPECT_EQ(decode_all(b, &why), 100);
    EXPECT_EQ(why, bf::RiffOpenError::kBadTree);
  }
  for (uint16_t count : {uint16_t(512), uint16_t(0xFFFF)}) {
    std::vector<uint8_t> b = good;
    bp::StoreBE16(b.data() + 34, count);
    bf::RiffOpenError why;
    EXPECT_EQ(decode_all(b, &why), 100) << count;
    EXPECT_EQ(why, bf::RiffOpenError::kBadTree);
  }
  {
    std::vector<uint8_t> b = good;
    bp::StoreBE16(b.data() + 34, 0);  // would need the built-in default tree
    bf::RiffOpenError why;
    EXPECT_EQ(decode_all(b, &why), 100);
    EXPECT_EQ(why, bf::RiffOpenError::kNoDefaultTree);
  }
}

TEST(RiffHostile, MutatedSectionsNeverFault) {
  const std::vector<uint8_t> good = sample_file();
  std::mt19937 random(62);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> b = good;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % b.size();
      switch (random() % 3) {
        case 0:
          b[at] = uint8_t(random());
          break;
        case 1:
          b[at] ^= uint8_t(1u << (random() % 8));
          break;
        default:
          b.resize(at);
          break;
      }
      if (b.empty()) break;
    }
    decode_all(b);
  }
}
