// Picture files (QuickDraw pictures) drawn into a 32-bit buffer, in place of
// the system's graphics importer.
//
// Versions 1 and 2 are read: the clip region (its bounding rectangle), the
// bitmaps and indexed pixel maps of BitsRect/BitsRgn and
// PackBitsRect/PackBitsRgn with their colour tables, the direct pixel maps
// of DirectBitsRect/DirectBitsRgn in pack types 1 to 4 (16 and 32 bits), and
// the end opcode. Opcodes of a known length that draw nothing a pixel map
// needs (pen and text state, comments, shapes) are skipped; anything else
// refuses the file. A drawn region is taken as its bounding rectangle.
//
// Every count, size and offset is checked against the data before use: a
// damaged file gives an error and no image, never a read or write outside
// the buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

struct PictImage {
  // The natural bounds: the source rectangle of an extended version 2
  // header, else the picture frame. Height and width are at least 1.
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t height() const { return bottom - top; }
  int32_t width() const { return right - left; }
  // The horizontal resolution in 16.16 fixed point (72 dpi when the file
  // gives none).
  int32_t h_resolution = 72 << 16;
  // height x width pixels of 4 bytes each, alpha, red, green and blue in
  // that order (a big-endian word per pixel). Pixels nothing drew are
  // 0x00FFFFFF; sources without an alpha plane draw alpha 0.
  std::vector<uint8_t> argb;
};

// The picture's header, as a probe reads it: where the picture starts (512
// after a file header, 0 without one), its version (1 or 2), and the
// natural bounds and resolution. False when the data is not a picture of
// version 1 or 2.
struct PictHeader {
  size_t start = 0;
  int version = 0;
  bool extended = false;  // a version 2 header of version -2
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t h_resolution = 72 << 16;
};
bool read_pict_header(const uint8_t* data, size_t size, PictHeader* header);

// Draws the picture. `max_pixels` bounds the natural bounds' area (and so
// the buffer made). False with `error` saying why (in English, for a log or
// an alert's detail); `out` is then left empty.
bool decode_pict(const uint8_t* data, size_t size, int64_t max_pixels, PictImage* out,
                 std::string* error);

}  // namespace bw::platform
