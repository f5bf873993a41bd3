// Native document sections: the header, the stored decoding tree, every
// stream slot's rows and the chunk list over outside bytes. No row decode
// reads past its block or writes past its row, a tree walk always ends, and
// no chunk length makes the reader allocate more than the file holds.
#include <sstream>
#include <string>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "fuzz/fuzz_support.h"

namespace bf = bw::fileio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::stringstream in(std::string(reinterpret_cast<const char*>(data), size),
                       std::ios::in | std::ios::binary);
  auto reader = bf::open_riff_reader(&in, 256, 0);
  if (!reader) return 0;
  std::vector<uint32_t> row(size_t(reader->columns > 0 ? reader->columns : 1) + 4);
  for (int16_t slot = 0; slot < 8; ++slot) {
    if (!bf::seek_riff_stream(reader.get(), slot)) continue;
    int rows = 0;
    while (bf::decode_riff_row(reader.get(), row.data()) == bf::kRiffRowDone) ++rows;
    bwfuzz::Check(rows <= reader->rows, "more rows decoded than the section has");
  }
  for (uint32_t type : {bf::chunk::kMask, bf::chunk::kPreview, bf::chunk::kFriskets}) {
    auto chunk = bf::find_riff_chunk(reader.get(), type, type == bf::chunk::kMask ? 1 : 0);
    if (chunk) bwfuzz::Check(chunk->data.size() <= size, "chunk larger than the file");
  }
  return 0;
}
