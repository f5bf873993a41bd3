// Targa files: the probe and the reader (mapped, true colour and grey, the
// run-length packets, the orientations, the alpha as a mask channel) over a memory stream. Sizes
// are capped by the image size guard.
#include <cstdint>

#include "app/formats/targa/TargaFiles.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reader_fuzz.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  static const bwfuzz::RoundTrip trip{.save_format = kSaveTarga, .top_bytes = true};
  bwfuzz::ProbeAndRead(
      data, size, 0, [](TVXiostream& s, int16_t* h, int16_t* w) { probe_targa_file(s, h, w); },
      [](TVXiostream& s) { return read_targa_file(s, "fuzz.tga", false, false, false, false); },
      &trip);
  return 0;
}
