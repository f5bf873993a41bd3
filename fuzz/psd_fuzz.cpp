// "psd" files: the probe and the whole reader (header, resources, layer
// records, layer masks, groups, composite and alpha channels) over a memory
// stream, the switches for CMYK and groups on. Sizes are capped by the image
// size guard.
#include <cstdint>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/wiring.h"
#include "app/formats/ImageSize.h"
#include "app/formats/psd/PsdReader.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    install_document_services();
    Quarn::Brushwerk::enable_feature_for_run("ft_PhotoShop_CMYK");
    Quarn::Brushwerk::enable_feature_for_run("ft_PhotoShop_Group");
    return StartRasterLibrary();
  }();
  bwfuzz::Check(started, "the tile store does not start");
  set_image_byte_budget(int64_t{64} << 20);
  std::vector<char> bytes(data, data + size);
  {
    TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
    int16_t h = -1, w = -1;
    probe_photoshop_file(s, &h, &w);
    bwfuzz::Check(h >= 0 && w >= 0, "the probe gave a negative size");
  }
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  canvas* c = read_photoshop_file(s, "fuzz.psd", false, false, false, false, false);
  if (c != nullptr) {
    bwfuzz::Check(check_image_size(c->width, c->height), "a document beyond the size guard");
    release_picture(c);
  }
  return 0;
}
