// TIFF files: the probe and the reader's whole decode (directory walk,
// checks, every strip codec and the pixel conversion) over a memory
// stream, then the document it makes through the writer and back. Sizes are capped by the image
// size guard so that one input never asks for more than a few hundred megabytes.
#include <cstdint>
#include <vector>

#include "app/formats/ImageSize.h"
#include "app/formats/tiff/TiffReader.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/round_trip.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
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
  // The document reader over the same bytes, and its round trip.
  TVXstrstream again(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  if (canvas* c = read_tiff_file(again, "fuzz.tif", false, false, false, false).value_or(nullptr)) {
    bwfuzz::SaveAndReadBack(
        c, bwfuzz::RoundTrip{.save_format = kSaveTiff, .top_bytes = true, .resolution_step = 1.0});
    release_picture(c);
  }
  return 0;
}
