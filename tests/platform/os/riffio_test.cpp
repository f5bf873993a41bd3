#include "platform/os/riffio.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "platform/os/endian.h"

namespace bp = bw::platform;

namespace {

// A byte stream over a vector, for the reader's size query.
class VectorStream final : public bp::IDataStream {
 public:
  explicit VectorStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void Read(void* buffer, int32_t count) override {
    if (count < 0 || position_ + count > int64_t(bytes_.size())) {
      failed_ = true;
      return;
    }
    std::memcpy(buffer, bytes_.data() + position_, size_t(count));
    position_ += count;
  }
  void Write(const void*, int32_t) override { failed_ = true; }
  void Seek(int32_t offset, int16_t origin) override {
    const int64_t from = origin == 2 ? int64_t(bytes_.size()) : origin == 1 ? position_ : 0;
    position_ = from + offset;
    if (position_ < 0) failed_ = true;
  }
  int64_t Tell() override { return position_; }
  bool HasFailed() override { return failed_; }
  void ClearError() override { failed_ = false; }
  void Release() override {}

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
  bool failed_ = false;
};

std::vector<uint8_t> canvas_header(int32_t version, int16_t kind, int16_t rows, int16_t columns) {
  bp::RIFF_Header h;
  h.version = version;
  h.rows = rows;
  h.columns = columns;
  h.pixel_kind = kind;
  h.levels = 256;
  std::vector<uint8_t> bytes(bp::kRiffHeaderSize);
  bp::riff_header_to_bytes(h, bytes.data());
  return bytes;
}

}  // namespace

TEST(RiffIo, HeaderSwapIsItsOwnInverseAndGivesHostFields) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    uint8_t stored[bp::kRiffHeaderSize];
    for (uint8_t& b : stored) b = uint8_t(random());
    uint8_t image[bp::kRiffHeaderSize];
    std::memcpy(image, stored, sizeof image);
    bp::riffByteSwapHeader(image);
    // After the swap, each field reads in host order as the stored
    // big-endian value.
    int32_t version;
    std::memcpy(&version, image, 4);
    EXPECT_EQ(uint32_t(version), bp::LoadBE32(stored));
    uint16_t flags;
    std::memcpy(&flags, image + 8, 2);
    EXPECT_EQ(flags, bp::LoadBE16(stored + 8));
    float extra;
    std::memcpy(&extra, image + 40, 4);
    EXPECT_EQ(std::bit_cast<uint32_t>(extra), bp::LoadBE32(stored + 40));
    int32_t layer_value;
    std::memcpy(&layer_value, image + 60, 4);
    EXPECT_EQ(uint32_t(layer_value), bp::LoadBE32(stored + 60));
    bp::riffByteSwapHeader(image);
    EXPECT_EQ(0, std::memcmp(image, stored, sizeof image));
    // The typed form round-trips the same bytes.
    uint8_t again[bp::kRiffHeaderSize];
    bp::riff_header_to_bytes(bp::riff_header_from_bytes(stored), again);
    EXPECT_EQ(0, std::memcmp(again, stored, sizeof again));
  }
}

TEST(RiffIo, PixMapSwapConvertsRectangleThenWords) {
  uint8_t data[8 + 8 + 3];
  for (size_t i = 0; i < sizeof data; ++i) data[i] = uint8_t(i + 1);
  uint8_t copy[sizeof data];
  std::memcpy(copy, data, sizeof data);
  bp::riffByteSwapPixMap(data, int32_t(sizeof data));
  int16_t top;
  std::memcpy(&top, data, 2);
  EXPECT_EQ(uint16_t(top), bp::LoadBE16(copy));
  uint32_t pixel;
  std::memcpy(&pixel, data + 12, 4);
  EXPECT_EQ(pixel, bp::LoadBE32(copy + 12));
  // The three bytes that make no whole word are left alone.
  EXPECT_EQ(0, std::memcmp(data + 16, copy + 16, 3));
  bp::riffByteSwapPixMap(data, int32_t(sizeof data));
  EXPECT_EQ(0, std::memcmp(data, copy, sizeof data));
}

TEST(RiffIo, ResolutionIsSixteenDotSixteen) {
  bp::RIFF_Header h;
  h.resolution_high = 0x0048;
  h.resolution_low = 0;
  EXPECT_EQ(bp::getPictureResolution(h), 72.0);
  h.resolution_high = 0x012C;
  h.resolution_low = int16_t(0x8000);
  EXPECT_EQ(bp::getPictureResolution(h), 300.5);
}

TEST(RiffIo, OpenFileMeasuresCanvasAndRefusesOtherHeaders) {
  VectorStream good(canvas_header(0x22000, 7, 480, 640));
  bp::IRiffReader* reader = bp::riffOpenFile(&good);
  ASSERT_NE(reader, nullptr);
  int16_t rows = 0, columns = 0;
  reader->GetSize(&rows, &columns);
  EXPECT_EQ(rows, 480);
  EXPECT_EQ(columns, 640);
  reader->Release();

  struct Case {
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> short_file = canvas_header(0x22000, 7, 10, 10);
  short_file.resize(40);
  const Case refused[] = {
      {canvas_header(0x21000, 7, 10, 10)},  // unknown version
      {canvas_header(0x20000, 8, 10, 10)},  // not a canvas kind
      {canvas_header(0x20000, 7, 0, 10)},   // no size
      {short_file},                         // truncated
  };
  for (const Case& c : refused) {
    VectorStream stream(c.bytes);
    EXPECT_EQ(bp::riffOpenFile(&stream), nullptr);
  }
  EXPECT_EQ(bp::riffOpenFile(nullptr), nullptr);
}
