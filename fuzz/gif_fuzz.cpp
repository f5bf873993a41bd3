// GIF files: the probe and the reader (the blocks before the image, the
// colour tables, the LZW decoder, interlaced rows) over a memory stream.
// Sizes are capped by the image size guard.
#include <cstdint>

#include "app/formats/gif/GifFiles.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  // The writer reduces the colours to its palette: the size and the
  // resolution come back.
  static const bwfuzz::RoundTrip trip{.save_format = kSaveGif, .colour_tolerance = -1};
  bwfuzz::ProbeAndRead(
      data, size, 0, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_gif_file(s, h, w); },
      [](TVXiostream& s) { return read_gif_file(s, "fuzz.gif", false, false, false, false); },
      &trip);
  return 0;
}
