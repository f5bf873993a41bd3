// Writing TIFF files: the composite of the document's visible layers as
// uncompressed 8-bit RGB, or RGB with a fourth sample from the first mask
// channel (marked as unassociated alpha), little-endian, in one directory
// with its entries in ascending tag order, strips of at most 32,000 bytes,
// the resolution and the embedded colour profile.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/services/Status.h"

class OutputTarget;
class canvas;

// Writes the document into `out`: a success, or why not (43 no pixels, 11
// no memory, 20 a write failed).
Status write_tiff_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras);

// Where the encoder's bytes go.
class TiffByteSink {
 public:
  virtual ~TiffByteSink() = default;
  virtual bool Write(const void* data, size_t size) = 0;
  virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
};
class TiffMemorySink : public TiffByteSink {
 public:
  explicit TiffMemorySink(std::vector<uint8_t>* out) : out_(out) {}
  bool Write(const void* data, size_t size) override;
  bool WriteAt(uint64_t offset, const void* data, size_t size) override;

 private:
  std::vector<uint8_t>* out_;
};

// What the encoder writes: the size, 3 or 4 samples, pixels per inch and
// the profile bytes (none when empty). `row` fills row y with width pixels
// 0xTTRRGGBB; with 4 samples the fourth is 255 - T.
struct TiffEncodeJob {
  int32_t width = 0;
  int32_t height = 0;
  int samples = 3;
  double resolution = 72.0;
  std::vector<uint8_t> profile;
  std::function<void(int32_t y, uint32_t* row)> row;
  // Called after each row with y; answers nothing.
  std::function<void(int32_t y)> progress;
};
// False when the sink fails (or the job is impossible: a side outside
// 1..16382).
bool encode_tiff(const TiffEncodeJob& job, TiffByteSink& sink);

// The directory layout, for tests: the offsets of the resolution, the
// BitsPerSample values and the strips, the rows per strip and strip count.
struct TiffLayout {
  int entries = 0;
  uint32_t resolution_offset = 0;
  uint32_t bits_offset = 0;
  uint32_t tables_offset = 0;
  uint32_t data_offset = 0;
  int32_t rows_per_strip = 0;
  int32_t strips = 0;
};
TiffLayout tiff_layout(int32_t width, int32_t height, int samples, size_t profile_size);
