#include "app/fileio/RiffChunkOrder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "platform/os/endian.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace {

std::vector<uint8_t> to_file(uint32_t type, std::vector<uint8_t> host) {
  bf::flip_riff_chunk(bf::ChunkDirection::kToFile, type, host.data(), int32_t(host.size()));
  return host;
}

}  // namespace

TEST(RiffChunkOrder, LayerRecordKeepsLinkOffsetsLittleEndian) {
  std::vector<uint8_t> host(544, 0);
  bp::StoreLE32(host.data() + 0x000, 0x11223344);  // layer value
  bp::StoreLE16(host.data() + 0x01E, 0xABCD);      // opacity
  bp::StoreLE32(host.data() + 0x120, 0x00018000);  // link offsets, 16.16
  bp::StoreLE32(host.data() + 0x124, 0xFFFF0000);
  bp::StoreLE32(host.data() + 0x14C, 0x01020304);
  bp::StoreLE16(host.data() + 0x15A, 3);
  const std::vector<uint8_t> file = to_file(bf::chunk::kLayerRecord, host);
  EXPECT_EQ(bp::LoadBE32(file.data() + 0x000), 0x11223344u);
  EXPECT_EQ(bp::LoadBE16(file.data() + 0x01E), 0xABCD);
  EXPECT_EQ(bp::LoadLE32(file.data() + 0x120), 0x00018000u);
  EXPECT_EQ(bp::LoadLE32(file.data() + 0x124), 0xFFFF0000u);
  EXPECT_EQ(bp::LoadBE32(file.data() + 0x14C), 0x01020304u);
  EXPECT_EQ(bp::LoadBE16(file.data() + 0x15A), 3);
  std::vector<uint8_t> back = file;
  bf::flip_riff_chunk(bf::ChunkDirection::kToHost, bf::chunk::kLayerRecord, back.data(), 544);
  EXPECT_EQ(back, host);
}

TEST(RiffChunkOrder, WrapIsLittleEndianAndLiquidInkHasMixedHalves) {
  std::vector<uint8_t> wrap(12, 0);
  bp::StoreLE16(wrap.data(), 1);
  bp::StoreLE16(wrap.data() + 2, 0x0102);
  EXPECT_EQ(to_file(bf::chunk::kWrap, wrap), wrap);

  std::vector<uint8_t> ink(54, 0);
  const float value = 1.5f;
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int at : {0, 32, 36, 40, 44, 48}) bp::StoreLEFloat(ink.data() + at, value);
  ink[52] = 1;
  const std::vector<uint8_t> file = to_file(bf::chunk::kLiquidInk, ink);
  EXPECT_EQ(bp::LoadBEFloat(file.data()), value);
  EXPECT_EQ(bp::LoadBEFloat(file.data() + 40), value);
  // 32 and 44: each half big-endian, the low half first.
  for (int at : {32, 44}) {
    EXPECT_EQ(bp::LoadBE16(file.data() + at), bits & 0xFFFF) << at;
    EXPECT_EQ(bp::LoadBE16(file.data() + at + 2), bits >> 16) << at;
  }
  // 36 and 48: the low half big-endian, the high half as held.
  for (int at : {36, 48}) {
    EXPECT_EQ(bp::LoadBE16(file.data() + at), bits & 0xFFFF) << at;
    EXPECT_EQ(bp::LoadLE16(file.data() + at + 2), bits >> 16) << at;
  }
  EXPECT_EQ(file[52], 1);
  // The 53-byte record of older files is taken as it is.
  std::vector<uint8_t> legacy(ink.begin(), ink.begin() + 53);
  EXPECT_EQ(to_file(bf::chunk::kLiquidInk, legacy), legacy);
}

TEST(RiffChunkOrder, ResourceSwappedPayloads) {
  // 'MASK': int16 opacity at 2, int32 colour at 4, the name raw.
  std::vector<uint8_t> mask(104, 0);
  mask[0] = 255;
  bp::StoreLE16(mask.data() + 2, 0x8000);
  bp::StoreLE32(mask.data() + 4, 0x00FF0000);
  mask[40] = 3;
  std::memcpy(mask.data() + 41, "Red", 3);
  const std::vector<uint8_t> file = to_file(bf::chunk::kMask, mask);
  EXPECT_EQ(bp::LoadBE16(file.data() + 2), 0x8000);
  EXPECT_EQ(bp::LoadBE32(file.data() + 4), 0x00FF0000u);
  EXPECT_EQ(std::memcmp(file.data() + 40, "\3Red", 4), 0);

  // 'RETP': four int16, then 32-bit pixels.
  std::vector<uint8_t> preview(8 + 8, 0);
  bp::StoreLE16(preview.data() + 4, 1);
  bp::StoreLE16(preview.data() + 6, 2);
  bp::StoreLE32(preview.data() + 8, 0xFF102030);
  const std::vector<uint8_t> retp = to_file(bf::chunk::kPreview, preview);
  EXPECT_EQ(bp::LoadBE16(retp.data() + 6), 2);
  EXPECT_EQ(bp::LoadBE32(retp.data() + 8), 0xFF102030u);

  // 'QZKT': whole words.
  std::vector<uint8_t> block(12, 0);
  bp::StoreLE32(block.data(), bp::FourCC("QZKT"));
  const std::vector<uint8_t> qzkt = to_file(bf::chunk::kFriskets, block);
  EXPECT_EQ(std::memcmp(qzkt.data(), "QZKT", 4), 0);

  // 'ANNO': the first 8 bytes of each 40-byte record as int16.
  std::vector<uint8_t> notes(80, 0);
  bp::StoreLE16(notes.data() + 40 + 6, 0x1234);
  notes[40 + 8] = 0x55;
  const std::vector<uint8_t> anno = to_file(bf::chunk::kAnnotations, notes);
  EXPECT_EQ(bp::LoadBE16(anno.data() + 40 + 6), 0x1234);
  EXPECT_EQ(anno[48], 0x55);

  // Payloads converted by their own codecs are left alone.
  std::vector<uint8_t> text(16, 7);
  EXPECT_FALSE(
      bf::flip_riff_chunk(bf::ChunkDirection::kToFile, bf::chunk::kTextRecord, text.data(), 16));
  EXPECT_EQ(text, std::vector<uint8_t>(16, 7));
}
