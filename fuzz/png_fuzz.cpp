// PNG files: the probe and the reader's whole decode (header, every colour
// type and bit depth, interlacing, palette and transparency, the conversion
// into a new document) over a memory stream. Sizes are capped by the image
// size guard.
#include <cstdint>

#include "app/formats/png/PngFiles.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  // Saved with alpha: the layers' transparency over white paper, the colour
  // rounded by one step where it is seen through transparency.
  static const bwfuzz::RoundTrip trip{
      .save_format = kSavePng, .colour_tolerance = 1, .resolution_step = 0.0254};
  bwfuzz::ProbeAndRead(
      data, size, 0, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_png_file(s, h, w); },
      [](TVXiostream& s) { return read_png_file(s, "fuzz.png", false, false, false, false); },
      &trip);
  return 0;
}
