// TIFF files: the probe and the reader's whole decode (directory walk,
// checks, every strip codec and the pixel conversion) over a memory
// stream. Sizes are capped by the image size guard so that one input never
// asks for more than a few hundred megabytes.
#include <cstdint>
#include <vector>

#include "app/formats/ImageSize.h"
#include "app/formats/tiff/TiffReader.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_image_byte_budget(int64_t{64} << 20);
  std::vector<char> bytes(data, data + size);
  {
    TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
    int16_t h = -1, w = -1;
    probe_tiff_file(s, &h, &w);
    bwfuzz::Check(h >= 0 && w >= 0, "the probe gave a negative size");
  }
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  TiffImageReader reader(s);
  if (reader.Open(false) != 0 || !reader.Prepare()) return 0;
  const TiffImageInfo& info = reader.info();
  bwfuzz::Check(check_image_size(info.width, info.height), "an image beyond the size guard");
  std::vector<uint32_t> row(info.width);
  for (uint32_t y = 0; y < info.height; ++y)
    if (!reader.ReadRow(row.data())) break;
  return 0;
}
