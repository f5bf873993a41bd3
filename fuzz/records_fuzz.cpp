// Stored records and chunks: resource data flipped between byte orders by
// type, the palette records and the golden-grid chunk. The first byte picks
// the reader; every reader stays inside the bytes it is given, and a
// palette record swapped twice is as it was.
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/palettes/PaletteObjectRecords.h"
#include "foundation/VXFlippers.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input input(data, size);
  const uint8_t reader = input.Byte();
  switch (reader % 4) {
    case 0: {  // a resource flipped to host order and back
      const int16_t typeIndex = int16_t(input.Byte() % (kFlipperTypeCount + 2));
      std::vector<uint8_t> bytes(input.Rest(), input.Rest() + input.Left());
      // Some layouts depend on counts the first flip changed: no round trip.
      flip_resource_by_type_index(kFlipToHost, typeIndex, int32_t(bytes.size()), bytes.data());
      flip_resource_by_type_index(kFlipToBigEndian, typeIndex, int32_t(bytes.size()), bytes.data());
      break;
    }
    case 1: {  // a palette record, read and swapped
      if (input.Left() < kPaletteRecordSize) break;
      std::vector<uint8_t> bytes(input.Rest(), input.Rest() + kPaletteRecordSize);
      palette_record record{};
      read_palette_record(bytes.data(), &record);
      std::vector<uint8_t> swapped = bytes;
      swap_palette_record(swapped.data());
      swap_palette_record(swapped.data());
      bwfuzz::Check(swapped == bytes, "swapping a palette record twice changed it");
      break;
    }
    case 2: {  // a palette section record, read and swapped
      if (input.Left() < kPaletteSectionRecordSize) break;
      std::vector<uint8_t> bytes(input.Rest(), input.Rest() + kPaletteSectionRecordSize);
      palette_section_record section{};
      read_palette_section_record(bytes.data(), &section);
      std::vector<uint8_t> swapped = bytes;
      swap_palette_section_record(swapped.data());
      swap_palette_section_record(swapped.data());
      bwfuzz::Check(swapped == bytes, "swapping a section record twice changed it");
      break;
    }
    default: {  // the golden-grid chunk, decoded and encoded again
      const std::vector<uint8_t> bytes(input.Rest(), input.Rest() + input.Left());
      GoldenGridChunk chunk;
      if (decode_golden_grid_chunk(bytes.empty() ? nullptr : bytes.data(), bytes.size(), &chunk)) {
        // Stored bytes the record does not keep (the high bytes of its byte
        // settings) are written as zeros: no byte-for-byte round trip.
        uint8_t again[kGoldenGridChunkBytes];
        encode_golden_grid_chunk(chunk, again);
      }
      break;
    }
  }
  return 0;
}
