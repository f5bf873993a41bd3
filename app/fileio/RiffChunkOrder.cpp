#include "app/fileio/RiffChunkOrder.h"

#include <utility>

#include "app/fileio/NativeFormat.h"
#include "foundation/VXFlippers.h"
#include "platform/os/riffio.h"

namespace bw::fileio {

namespace {

void swap_at(uint8_t* data, int32_t size, int32_t offset, int32_t width) {
  if (offset < 0 || offset + width > size) return;
  for (int32_t i = 0; i < width / 2; ++i) std::swap(data[offset + i], data[offset + width - 1 - i]);
}

// 'IPAR': the resource flipper's list without the two link offsets at 0x120
// and 0x124, which the format keeps little-endian.
void flip_layer_record(uint8_t* d, int32_t size) {
  swap_at(d, size, 0x000, 4);
  swap_at(d, size, 0x004, 4);
  swap_at(d, size, 0x00C, 2);
  swap_at(d, size, 0x010, 2);
  swap_at(d, size, 0x012, 2);
  swap_at(d, size, 0x014, 4);
  swap_at(d, size, 0x018, 4);
  swap_at(d, size, 0x01C, 2);
  swap_at(d, size, 0x01E, 2);
  for (int32_t at = 0x128; at <= 0x14C; at += 4) swap_at(d, size, at, 4);
  swap_at(d, size, 0x150, 4);
  swap_at(d, size, 0x15A, 2);
}

}  // namespace

bool flip_riff_chunk(ChunkDirection direction, uint32_t type, uint8_t* data, int32_t size) {
  if (data == nullptr || size <= 0) return true;
  const int flip = direction == ChunkDirection::kToFile ? kFlipToBigEndian : kFlipToHost;
  switch (type) {
    case chunk::kLayerRecord:
      flip_layer_record(data, size);
      return true;
    case chunk::kLiquidInk:
      // The 53-byte form of older files is stored as it is held.
      if (size != 53) FlipProgramResource(flip, type, size, data);
      return true;
    case chunk::kWrap:
      return true;
    case chunk::kDocumentFlags:
      swap_at(data, size, 0, 4);
      return true;
    case chunk::kTextGroupLevel:
      swap_at(data, size, 0, 2);
      return true;
    case chunk::kPreview:
      bw::platform::riffByteSwapPixMap(data, size);
      return true;
    case chunk::kMask:
    case chunk::kPaperColour:
    case chunk::kPaperTexture:
    case chunk::kAnnotations:
    case chunk::kFriskets:
    case chunk::kRulers:
    case chunk::kGuides:
    case chunk::kPluginData:
      FlipProgramResource(flip, type, size, data);
      return true;
    case chunk::kTextRecord:
    case chunk::kImpastoLighting:
    case chunk::kGoldenGrid:
    case chunk::kAutoPaint:
    case chunk::kLayoutGrid:
    case chunk::kMosaic:
      return false;
    default:
      return true;
  }
}

}  // namespace bw::fileio
