// PCX files: the probe and the reader (the run-length decoder, each depth and
// plane form, the palettes) over a memory stream. Sizes are capped by the image size guard.
#include <cstdint>

#include "app/formats/pcx/PcxFiles.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  static const bwfuzz::RoundTrip trip{
      .save_format = kSavePcx, .top_bytes = true, .resolution_step = 1.0};
  bwfuzz::ProbeAndRead(
      data, size, 0, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_pcx_file(s, h, w); },
      [](TVXiostream& s) { return read_pcx_file(s, "fuzz.pcx", false, false, false, false); },
      &trip);
  return 0;
}
