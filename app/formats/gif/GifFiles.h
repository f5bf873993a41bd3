// GIF files: the composite saved as one image of 2 to 256 colours, the
// palette a median cut of the picture's colours (ColorQuantizer.h), the
// indices compressed with our own LZW coder; the image maps chosen with the
// save follow the picture once it is saved. All fields are little-endian.
//
// The save settings live for the whole run and start as below; nothing
// stores them between runs. The options dialog that edits them, the
// colour-set and accumulated-histogram palettes, dithering and the
// transparent colour are not here: a save uses the picture's own palette.
//
// Main thread only; one file at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TVXiostream;
class canvas;

struct GifSaveOptions {
  // The palette holds 2^colour_bits colours, 1 to 8.
  int16_t colour_bits = 6;
  // The rows in the four interlace passes (every 8th from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1).
  bool interlace = false;
  // The image maps written beside the picture after a successful save.
  bool ncsa_map = false;
  bool cern_map = false;
  bool client_side_map = false;
};
GifSaveOptions& gif_save_options();
void reset_gif_files_for_tests();

// The LZW coder of one image: indices in, the code bytes out (least
// significant bit first), starting with a clear code. Codes grow from
// minimum + 1 to 12 bits; when the table is full a clear code starts it
// again. The caller drains `bytes()` as it likes (into sub-blocks) and
// calls finish() once after the last index.
class GifLzwEncoder {
 public:
  // `minimum_code_size` 2 to 8; every index must be below 2^minimum.
  explicit GifLzwEncoder(int minimum_code_size);
  void add(const uint8_t* indices, size_t count);
  // The last code, the end code and the last partial byte.
  void finish();
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  void emit(int32_t code);
  void reset_table();
  int32_t find(int32_t prefix, uint8_t symbol) const;

  static constexpr int32_t kHashSize = 5003;
  int32_t minimum_ = 2;
  int32_t clear_ = 4;
  int32_t next_free_ = 6;
  int32_t width_ = 3;
  int32_t current_ = -1;  // the code of the string read so far; -1 none
  uint32_t bit_buffer_ = 0;
  int32_t bit_count_ = 0;
  // Open addressing: key (prefix << 8 | symbol) + 1, 0 for a free slot.
  std::vector<int32_t> keys_;
  std::vector<int16_t> codes_;
  std::vector<uint8_t> out_;
};

// Saves the composite to the document's file: 0, or 1 after an alert (the
// previous file kept): 43 for an empty picture, 11 when memory is refused,
// 20 when the file cannot be written.
int16_t write_gif_file(canvas* c, bool with_extras);

// The first image's size, from its descriptor; unchanged outputs when the
// stream holds no GIF header or ends before an image.
void probe_gif_file(TVXiostream& stream, int16_t* height, int16_t* width);
