// GIF files (87a and 89a): the first image of a file opened as a document,
// its transparent colour, when it names one, coming in as the selection;
// the composite saved as one image of 2 to 256 colours, the palette a
// median cut of the picture's colours (ColorQuantizer.h), the current
// colour set or a histogram gathered over several pictures, mapped to the
// nearest colour or dithered, the indices compressed with our own LZW
// coder; the image maps chosen with the save follow the picture once it is
// saved. All fields are little-endian.
//
// The save settings live for the whole run and start as below; nothing
// stores them between runs.
//
// Main thread only; one file at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/services/Status.h"

class OutputTarget;
class TVXiostream;
class canvas;

struct GifSaveOptions {
  // The palette holds 2^colour_bits colours, 1 to 8; 9 asks for the
  // current colour set (with use_colour_set), and a save stores back the
  // bits the set's size gives.
  int16_t colour_bits = 6;
  bool use_colour_set = false;
  // Error diffusion instead of the nearest palette colour.
  bool dither = false;
  // The palette's last entry is the transparent colour, taken by every
  // pixel whose selection byte (the composite's top byte) reaches the top
  // byte of `transparency_threshold`; its colour is 0xC0C0C0 with
  // `grey_transparent_colour`, else the background colour.
  bool transparency = false;
  bool grey_transparent_colour = true;
  uint32_t transparency_threshold = 0x40000000;
  // The rows in the four interlace passes (every 8th from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1).
  bool interlace = false;
  // The image maps written beside the picture after a successful save.
  bool ncsa_map = false;
  bool cern_map = false;
  bool client_side_map = false;
  // A histogram gathered by begin_gif_histogram makes the palette while it
  // is present and this is on.
  bool use_accumulated_histogram = true;
  bool accumulated_histogram_present = false;
  // Animated files: every frame's delay (hundredths of a second) and
  // disposal code (0 to 3), and the looping block with its repetitions
  // (0 for ever).
  uint16_t frame_delay = 0;
  uint8_t disposal_method = 0;
  bool loop = false;
  uint16_t loop_count = 0;
};
GifSaveOptions& gif_save_options();
void reset_gif_files_for_tests();

// The animation's options dialog, which an animated save whose file the
// user chose asks before it writes: true to go on with the options it
// stored. Its owner (the dialogs, above the formats) installs it from its
// wiring; null: nothing is asked.
using GifAnimationOptionsDialog = bool (*)(canvas* movie, GifSaveOptions& options);
void set_gif_animation_options_dialog(GifAnimationOptionsDialog dialog);
GifAnimationOptionsDialog gif_animation_options_dialog();

// What a plug-in asks through the host's file-format suite: the bits (9
// for the colour set) and the flags. The colour set follows the bits; the
// threshold goes back to its start, and the loop and the image maps off.
struct GifPluginOptions {
  int16_t bits = 6;
  bool dither = false;
  bool transparency = false;
  bool grey_transparent_colour = true;
  bool interlace = false;
  bool use_accumulated_histogram = true;
};
void set_gif_options(const GifPluginOptions& options);
// One palette for a series of pictures written one by one: begin, add each
// picture's composite (0, or -1 when memory is refused), save them, end.
void begin_gif_histogram();
int32_t add_picture_to_gif_histogram(canvas* picture);
void end_gif_histogram();

// What the palette preview maps a picture with, as a plug-in passes it:
// the bits (9 for the colour set), whether the colour set makes the
// palette, the histogram bits (5: the only precision the palette is built
// at), the dither and the transparent colour (grey, else the background
// colour) taken by pixels whose selection byte reaches the threshold's top
// byte.
struct GifPreviewSettings {
  int16_t bits = 6;
  bool use_colour_set = false;
  int16_t histogram_bits = 5;
  bool dither = false;
  bool transparency = false;
  bool grey_transparent_colour = true;
  uint32_t transparency_threshold = 0x40000000;
};
// The current colour set's colours (0x00RRGGBB), in the set's order;
// empty without a set.
std::vector<uint32_t> gif_colour_set_colours();
// Whether the colour set makes the palette: asked for (or bits 9) and of
// at least two colours.
bool gif_uses_colour_set(int16_t bits, bool use_colour_set, size_t set_colours);
// The palette's bits, the one rule of the saves and the previews: from a
// colour set that makes the palette, 8 for 256 colours or more, 1 for 2,
// else the fewest from 2 that hold them; otherwise `bits` within 1 to 8
// (bits 9 without such a set give 8: no file describes a larger table).
int16_t gif_palette_bits(int16_t bits, bool use_colour_set, size_t set_colours);
// The palette's size: 2^gif_palette_bits.
int32_t gif_preview_palette_size(const GifPreviewSettings& s, size_t set_colours);
// Rows [top, top + height) and columns [left, left + width) of the
// picture's composite as a save with the settings would write them, in the
// palette's colours (0x00RRGGBB); a transparent pixel is the transparent
// colour, at half intensity on every eighth row and column so that its
// area shows as a grid. Message 11 when the palette cannot be made.
Status map_gif_preview_rows(canvas* c, const GifPreviewSettings& s, int32_t top, int32_t height,
                            int32_t left, int32_t width, std::vector<uint32_t>* out);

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

// The LZW decoder of one image over its whole code data (the sub-blocks
// joined): indices out, as many as asked at a time.
class GifLzwDecoder {
 public:
  enum class Result { kMore, kEnd, kDamaged };
  GifLzwDecoder(int minimum_code_size, const uint8_t* data, size_t size);
  // Up to `count` indices into `out` (`*produced` of them). kEnd once the
  // end code was read or the data ran out, kDamaged for a code the table
  // does not hold yet.
  Result read(uint8_t* out, size_t count, size_t* produced);

 private:
  bool next_code(int32_t* code);
  void reset_table();

  int32_t minimum_, clear_, next_free_ = 0, width_ = 0;
  int32_t previous_ = -1;
  uint8_t first_ = 0;  // the first index of the previous code's string
  const uint8_t* data_;
  size_t size_, at_ = 0;
  uint32_t bit_buffer_ = 0;
  int32_t bit_count_ = 0;
  bool ended_ = false;
  int16_t prefix_[4096] = {};
  uint8_t suffix_[4096] = {};
  std::vector<uint8_t> stack_;  // a string's indices still to give, last first
};

// Opens the stream's first image as a new document, or with `reuse_canvas`
// in the current canvas. Without a transparent colour every pixel's top
// byte is 0 with `clear_top_byte`, else 255; with one, the transparent
// pixels get 255 and the others 0, the marquee covers the picture and a new
// mask channel holds the alpha (0 for the transparent colour, else 255).
// Else why not: message 408 (not a GIF file, an unknown block, a bad code
// size),
// 409 (a version other than 87a and 89a), 410 (image data that does not
// decode), 73 (no picture) or 11. Data that ends early leaves the rows it
// did not reach blank.
Result<canvas*> read_gif_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive);

// Writes the composite into `out` with the save settings: a success, or why
// not: 43 for an empty picture, 11 when memory is refused, 20 when the file
// cannot be written. With alpha and a document transparency
// (app/formats/SavedTransparency.h) the palette's last entry is the
// transparent colour, taken by every pixel less than half opaque; without,
// the transparency setting takes the selection instead. Either makes a
// version 89a file.
Status write_gif_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras);

// A movie (a document with a frame stack) as one animated 89a file: the
// current frame written back first, then every frame an image of its own
// with a graphic control (the settings' delay and disposal, the transparent
// colour), after the looping block when the settings loop; the palette from
// the colour set or all the frames' colours. Why not: the commit's failure
// (nothing written), 43 for a movie without frames, 411 when no palette can
// be made, 11, 20.
Status write_animated_gif(canvas* movie, OutputTarget& out);

// The first image's size, from its descriptor; unchanged outputs when the
// stream holds no GIF header or ends before an image.
void probe_gif_file(TVXiostream& stream, int16_t* height, int16_t* width);
