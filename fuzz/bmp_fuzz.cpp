// Windows bitmaps: the probe and the reader (each depth, either row order, the
// palette after any info-header size) over a memory stream. Sizes are capped by the image size
// guard.
#include <cstdint>

#include "app/formats/bmp/BmpFiles.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  static const bwfuzz::RoundTrip trip{
      .save_format = kSaveBmp, .top_bytes = true, .resolution_step = 0.0254};
  bwfuzz::ProbeAndRead(
      data, size, 0, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_bmp_file(s, h, w); },
      [](TVXiostream& s) { return read_bmp_file(s, "fuzz.bmp", false, false, false, false); },
      &trip);
  return 0;
}
