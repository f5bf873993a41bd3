#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/RiffDataStream.h"
#include "app/fileio/RiffThumbnail.h"
#include "platform/os/endian.h"

namespace riff_thumbnail_test {
namespace {

namespace bf = bw::fileio;
namespace bp = bw::platform;

// A raw 2 x 3 canvas section with a note chunk and a 2 x 1 preview after it;
// `zero_first` puts a chunk of length 0 before the preview.
std::string Section(bool zero_first = false) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  bf::reset_riff_codec_for_tests();
  auto w = bf::open_riff_writer(&out, 2, 3, bf::kRiffPixels32, 5, true, 0);
  w->header.flags |= bf::kRiffCanvas;
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  const uint32_t row[3] = {1, 2, 3};
  bf::encode_riff_row(w.get(), row);
  bf::encode_riff_row(w.get(), row);
  const uint8_t note[3] = {9, 9, 9};
  bf::write_riff_chunk(w.get(), bf::chunk::kNote, 0, "", note, 3);
  if (zero_first) {
    const uint8_t nothing[4] = {};
    bf::write_riff_chunk(w.get(), bf::chunk::kNote, 0, "", nothing, 4);
  }
  uint8_t preview[8 + 8] = {};
  bp::StoreBE16(preview + 4, 1);  // bottom
  bp::StoreBE16(preview + 6, 2);  // right
  bp::StoreBE32(preview + 8, 0xFF112233u);
  bp::StoreBE32(preview + 12, 0xFF445566u);
  bf::write_riff_chunk(w.get(), bf::chunk::kPreview, 0, "Preview", preview, sizeof preview);
  bf::end_riff_chunk_list(w.get());
  EXPECT_TRUE(bf::finish_riff_writer(std::move(w), false));
  std::string s = out.str();
  if (zero_first) {
    // The second note's length field becomes 0.
    const size_t first = bp::LoadBE32(s.data() + 52);
    const size_t second = first + bp::LoadBE32(s.data() + first);
    bp::StoreBE32(s.data() + second, 0);
  }
  return s;
}

std::optional<bf::RiffThumbnail> Thumb(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  return bf::ReadRiffHeader(&in);
}

}  // namespace

TEST(RiffThumbnail, WalksToTheEndOfTheLastSection) {
  auto t = Thumb(Section());
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->height, 1);
  EXPECT_EQ(t->width, 2);
  EXPECT_EQ(t->pixels, (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
}

TEST(RiffThumbnail, WalkStopsAndRefuses) {
  std::string no_chunks = Section();
  bp::StoreBE32(no_chunks.data() + 52, 0);
  EXPECT_FALSE(Thumb(no_chunks).has_value());
  EXPECT_FALSE(Thumb(Section(true)).has_value());
  // A preview rectangle larger than its pixels.
  std::string big = Section();
  const size_t at = big.rfind("Preview") + 7;  // after the 8-byte name field
  bp::StoreBE16(big.data() + at + 4, 100);
  EXPECT_FALSE(Thumb(big).has_value());
  // A data length far past the file.
  std::string huge = Section();
  const size_t chunk = huge.rfind("Preview") - 19;
  bp::StoreBE32(huge.data() + chunk + 12, 0x7FFFFFF0u);
  EXPECT_FALSE(Thumb(huge).has_value());
  EXPECT_FALSE(Thumb("short").has_value());
}

TEST(RiffThumbnail, SizeThroughTheDataStream) {
  std::stringstream s(Section(), std::ios::in | std::ios::out | std::ios::binary);
  int16_t w = 0, h = 0;
  ASSERT_TRUE(bf::open_riff_through_riffio(&s, &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  std::stringstream junk(std::string(80, 'x'), std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_FALSE(bf::open_riff_through_riffio(&junk, &w, &h));
}

TEST(RiffDataStream, InputOnlyStreamFailsWritesUntilCleared) {
  std::stringbuf input("abcd", std::ios::in | std::ios::binary);
  std::iostream stream(&input);
  bf::CRiffDataStream data(&stream);
  data.Write("x", 1);
  EXPECT_TRUE(data.HasFailed());
  data.ClearError();
  char c[2] = {};
  data.Read(c, 2);
  EXPECT_FALSE(data.HasFailed());
  EXPECT_EQ(std::string(c, 2), "ab");
}

}  // namespace riff_thumbnail_test
