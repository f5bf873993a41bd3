// Picture (PICT) files: the platform decoder over the bytes as they are,
// then the probe and the reader (the alpha plane as a mask channel) over a
// memory stream. Sizes are capped by the image size guard.
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/ImageSize.h"
#include "app/formats/pict/PictFiles.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"
#include "platform/pict_decode.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  set_image_byte_budget(int64_t{64} << 20);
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
  std::vector<char> bytes(data, data + size);
  {
    TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
    int16_t h = 0, w = 0;
    probe_pict_file(s, &h, &w);
    bwfuzz::Check(h >= 0 && w >= 0, "the probe gave a negative size");
  }
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  canvas* c = read_pict_file(s, "fuzz.pct", false, false, false, false);
  if (c != nullptr) {
    bwfuzz::Check(check_image_size(c->width, c->height), "a document beyond the size guard");
    release_picture(c);
  }
  return 0;
}
