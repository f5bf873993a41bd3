// Windows bitmaps: the probe and the reader (each depth, either row order, the
// palette after any info-header size) over a memory stream. Sizes are capped by the image size
// guard.
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/ImageSize.h"
#include "app/formats/bmp/BmpFiles.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  set_image_byte_budget(int64_t{64} << 20);
  std::vector<char> bytes(data, data + size);
  {
    TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
    int16_t h = 0, w = 0;
    probe_bmp_file(s, &h, &w);
    bwfuzz::Check(h >= 0 && w >= 0, "the probe gave a negative size");
  }
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  canvas* c = read_bmp_file(s, "fuzz.bmp", false, false, false, false);
  if (c != nullptr) {
    bwfuzz::Check(check_image_size(c->width, c->height), "a document beyond the size guard");
    release_picture(c);
  }
  return 0;
}
