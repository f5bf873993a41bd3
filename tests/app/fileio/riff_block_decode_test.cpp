// The Huffman block decoder against a walk of the stored tree one bit at a
// time: whole, cut and damaged payloads of codes of every length class,
// each payload in a buffer of exactly its size, so that a read past it
// shows under the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "platform/os/endian.h"
#include "tests/support/riff_bit_walk.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace riff_block_decode_test_detail {

constexpr size_t kTreeOffset = 64 + 256;  // after the header and level table

struct Code {
  uint32_t bits = 0;
  int length = 0;  // 0: the byte has no code
};

// A section of one pixel whose code is built from `counts`; `loop` points
// the last node's children back at the root.
std::string section_with_code(const uint32_t counts[256], bool loop) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&out, 1, 1, bf::kRiffPixels32, 5, false, -1);
  EXPECT_NE(w, nullptr);
  if (!w) return {};
  bf::build_riff_section_code(w.get(), counts);
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  const uint32_t pixel = 0;
  bf::encode_riff_row(w.get(), &pixel);
  EXPECT_TRUE(bf::finish_riff_writer(std::move(w), false));
  std::string file = out.str();
  if (loop) {
    auto* bytes = reinterpret_cast<uint8_t*>(file.data());
    const int nodes = bp::LoadBE16(bytes + 34);
    bp::StoreBE32(bytes + kTreeOffset + 4 * size_t(nodes - 1), 0);
  }
  return file;
}

// The codes of the open reader's tree, found by walking it.
std::vector<Code> codes_of_tree() {
  const bf::RiffCodecTables& t = bf::riff_codec_tables();
  std::vector<Code> codes(256);
  struct Item {
    int16_t node;
    uint32_t bits;
    int length;
  };
  std::vector<Item> stack = {{0, 0, 0}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    if (item.length >= bf::kHuffmanMaxDepth) continue;  // a looping tree
    for (int side = 0; side < 2; ++side) {
      const int16_t child = t.tree[item.node][side];
      const uint32_t bits = (item.bits << 1) | uint32_t(side);
      if (child & 0x8000)
        codes[size_t(child & 0xFF)] = {bits, item.length + 1};
      else if (child > 0 && child < t.node_count)  // the root: a loop
        stack.push_back({child, bits, item.length + 1});
    }
  }
  return codes;
}

using bwtest::riff_walk_bit_by_bit;

std::vector<uint8_t> pack(const std::vector<uint8_t>& symbols, const std::vector<Code>& codes) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int filled = 0;
  for (const uint8_t s : symbols) {
    bits = (bits << codes[s].length) | codes[s].bits;
    filled += codes[s].length;
    while (filled >= 8) {
      filled -= 8;
      out.push_back(uint8_t(bits >> filled));
    }
  }
  if (filled > 0) out.push_back(uint8_t(bits << (8 - filled)));
  return out;
}

struct Outcome {
  bool ok = false;
  std::vector<uint8_t> bytes;
};

// Both decoders on the first `size` bytes of `payload`, each copy held in a
// buffer of exactly that size, the rows in buffers of exactly n bytes.
void expect_same_as_oracle(const std::vector<uint8_t>& payload, int32_t size, int32_t n,
                           const std::string& what) {
  auto exact = std::make_unique<uint8_t[]>(size_t(std::max(size, 1)));
  std::copy(payload.begin(), payload.begin() + size, exact.get());
  Outcome table, oracle;
  table.bytes.assign(size_t(n), 0);
  oracle.bytes.assign(size_t(n), 0);
  table.ok = bf::unpack_riff_block(0, exact.get(), size, table.bytes.data(), n);
  oracle.ok = riff_walk_bit_by_bit(exact.get(), size, oracle.bytes.data(), n);
  ASSERT_EQ(table.ok, oracle.ok) << what << " size " << size;
  if (oracle.ok) {
    ASSERT_EQ(table.bytes, oracle.bytes) << what << " size " << size;
  }
}

struct Histogram {
  const char* name;
  uint32_t counts[256];
  bool loop;
  int shortest_longest;  // the longest code must be at least this long
};

std::vector<Histogram> histograms() {
  std::vector<Histogram> all;
  Histogram fib{"deep (1 to 31 bits)", {}, false, 20};
  uint32_t a = 1, c = 1;
  for (int i = 0; i < 40; ++i) {
    fib.counts[i] = a;
    const uint32_t next = a + c;
    a = c;
    c = next;
  }
  all.push_back(fib);
  Histogram natural{"image residuals (2 to 17 bits)", {}, false, 13};
  for (int i = 0; i < 256; ++i) {
    const int distance = std::min(i, 256 - i);
    natural.counts[i] = 1u << (20 - std::min(distance, 19));
  }
  all.push_back(natural);
  Histogram flat{"every byte 8 bits", {}, false, 8};
  std::fill(std::begin(flat.counts), std::end(flat.counts), 5u);
  all.push_back(flat);
  all.push_back({"two bytes of 1 bit", {}, false, 1});
  Histogram loop = natural;
  loop.name = "a node looping to the root";
  loop.loop = true;
  loop.shortest_longest = 1;
  all.push_back(loop);
  return all;
}

}  // namespace riff_block_decode_test_detail

using namespace riff_block_decode_test_detail;

TEST(RiffBlockDecode, WholeCutAndDamagedPayloadsDecodeAsTheBitWalk) {
  std::mt19937 random(90);
  for (const Histogram& h : histograms()) {
    SCOPED_TRACE(h.name);
    std::string file = section_with_code(h.counts, h.loop);
    std::istringstream in(file, std::ios::binary);
    auto r = bf::open_riff_reader(&in, 256, 0);
    ASSERT_NE(r, nullptr);
    const std::vector<Code> codes = codes_of_tree();
    std::vector<uint8_t> coded;
    int longest = 0;
    for (int s = 0; s < 256; ++s)
      if (codes[size_t(s)].length > 0) {
        coded.push_back(uint8_t(s));
        longest = std::max(longest, codes[size_t(s)].length);
      }
    ASSERT_GE(coded.size(), 2u);
    EXPECT_GE(longest, h.shortest_longest);
    for (const int32_t n : {2, 3, 8, 9, 10, 17, 300, 4001}) {
      // Half the bytes from the commonest codes, half from all of them, so
      // that every length turns up at every position of the bit buffer.
      std::vector<uint8_t> symbols(size_t(n - 1));
      for (uint8_t& s : symbols)
        s = random() & 1 ? coded[random() % coded.size()] : coded[random() % 2];
      const std::vector<uint8_t> payload = pack(symbols, codes);
      const std::string what = "n " + std::to_string(n);
      if (!h.loop) {
        auto exact = std::make_unique<uint8_t[]>(payload.size());
        std::copy(payload.begin(), payload.end(), exact.get());
        std::vector<uint8_t> b(size_t(n), 0);
        ASSERT_TRUE(bf::unpack_riff_block(0, exact.get(), int32_t(payload.size()), b.data(), n))
            << what;
        EXPECT_TRUE(std::equal(symbols.begin(), symbols.end(), b.begin() + 1)) << what;
      }
      // Every cut of a short payload, a sample of a long one's.
      const int32_t size = int32_t(payload.size());
      const int32_t step = size > 400 ? 37 : 1;
      for (int32_t cut = 0; cut < size; cut += step)
        expect_same_as_oracle(payload, cut, n, what + " cut");
      expect_same_as_oracle(payload, size, n, what);
      for (int round = 0; round < 20 && size > 0; ++round) {
        std::vector<uint8_t> damaged = payload;
        for (int flips = 1 + int(random() % 3); flips > 0; --flips)
          damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
        expect_same_as_oracle(damaged, size, n, what + " damaged");
      }
    }
  }
}
