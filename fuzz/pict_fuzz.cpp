// Picture (PICT) files: the platform decoder over the bytes as they are,
// then the probe and the reader (the alpha plane as a mask channel) over a
// memory stream. Sizes are capped by the image size guard.
#include <cstdint>
#include <string>
#include <vector>

#include "app/formats/pict/PictFiles.h"
#include "app/quickdraw/PictDecode.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  // An exact copy, so that a read past the end is seen.
  std::vector<uint8_t> exact(data, data + size);
  {
    bw::platform::PictImage image;
    std::string why;
    if (bw::platform::decode_pict(exact.data(), exact.size(), int64_t{1} << 22, &image, &why))
      bwfuzz::Check(image.argb.size() == size_t(image.height()) * size_t(image.width()) * 4,
                    "the image buffer does not match its bounds");
    else
      bwfuzz::Check(image.argb.empty() && !why.empty(), "a refusal without a reason");
  }
  static const bwfuzz::RoundTrip trip{.save_format = kSavePict, .resolution_step = 1.0 / 65536};
  bwfuzz::ProbeAndRead(
      data, size, 0, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_pict_file(s, h, w); },
      [](TVXiostream& s) { return read_pict_file(s, "fuzz.pct", false, false, false, false); },
      &trip);
  return 0;
}
