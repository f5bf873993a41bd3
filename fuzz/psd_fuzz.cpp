// "psd" files: the probe and the whole reader (header, resources, layer
// records, layer masks, groups, composite and alpha channels) over a memory
// stream, the switches for CMYK and groups on. Sizes are capped by the image
// size guard.
#include <cstdint>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/document_wiring.h"
#include "app/formats/psd/PsdReader.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    install_document_services();
    Quarn::Brushwerk::enable_feature_for_run("ft_PhotoShop_CMYK");
    Quarn::Brushwerk::enable_feature_for_run("ft_PhotoShop_Group");
    return StartRasterLibrary();
  }();
  bwfuzz::Check(started, "the tile store does not start");
  static const bwfuzz::RoundTrip trip{
      .save_format = kSavePhotoshop, .layers = true, .resolution_step = 2.54 / 65536};
  bwfuzz::ProbeAndRead(
      data, size, -1, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_photoshop_file(s, h, w); },
      [](TVXiostream& s) {
        return read_photoshop_file(s, "fuzz.psd", false, false, false, false, false);
      },
      &trip);
  return 0;
}
