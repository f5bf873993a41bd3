// JPEG files: the document reader's whole decode (codec handles with their
// error recovery, the profile segments, every colour space, the conversion
// into a new document) over a memory-backed input. Sizes are capped by the
// image size guard.
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/ImageSize.h"
#include "app/formats/jpeg/JpegCodec.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/round_trip.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  set_image_byte_budget(int64_t{64} << 20);
  JpegMemoryInput mem{data, size};
  {
    // The profile, when collected, lies within what the file held.
    JpegCodecHandle* h = OpenJpegDecompressorOn(mem.input());
    const uint8_t* profile = nullptr;
    uint32_t length = 0;
    if (h != nullptr && GetJpegIccProfile(h, &profile, &length))
      bwfuzz::Check(length <= size, "a profile larger than the file");
    CloseJpegDecompressor(h);
  }
  mem.position = 0;
  canvas* c = decode_jpeg_input(mem.input(), "fuzz.jpg", false, false, false).value_or(nullptr);
  if (c != nullptr) {
    bwfuzz::Check(check_image_size(c->width, c->height), "a document beyond the size guard");
    // Compressed with loss: the size and the resolution come back.
    bwfuzz::SaveAndReadBack(
        c, bwfuzz::RoundTrip{
               .save_format = kSaveJpeg, .colour_tolerance = -1, .resolution_step = 1.0});
    release_picture(c);
  }
  return 0;
}
