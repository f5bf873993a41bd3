// Native documents: the whole document reader (header, canvas rows, layers
// and groups, layer masks, mask channels, friskets, guides and the
// document's records) over outside bytes, asked to keep the stored paths.
// A document it accepts stays inside the size guard and is released whole,
// and what it reads is what a save keeps: written, read again and written
// once more, the document gives the same bytes.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/formats/ImageSize.h"
#include "fuzz/fuzz_support.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] { return StartRasterLibrary(); }();
  bwfuzz::Check(started, "the tile store does not start");
  set_image_byte_budget(int64_t{64} << 20);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size),
                        std::ios::in | std::ios::binary);
  bw::fileio::RiffReadOptions options;
  options.ask_about_paths = true;
  options.reuse_answer = true;
  canvas* c = bw::fileio::ReadRiffDocument(&in, "fuzz.rif", options);
  if (c != nullptr) {
    bwfuzz::Check(check_image_size(c->width, c->height), "a document beyond the size guard");
    std::vector<uint8_t> first;
    if (bw::fileio::write_native_document_bytes(c, &first)) {
      canvas* again = bw::fileio::read_native_document_bytes(first);
      bwfuzz::Check(again != nullptr, "a written document does not read back");
      std::vector<uint8_t> second;
      bwfuzz::Check(bw::fileio::write_native_document_bytes(again, &second),
                    "a document read back cannot be written");
      bwfuzz::Check(second == first, "a document read back writes other bytes");
      release_picture(again);
    }
    release_picture(c);
  }
  return 0;
}
