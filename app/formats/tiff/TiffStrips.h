// Decoding TIFF strip data: LZW (a whole strip at a time), and PackBits,
// ThunderScan 4-bit and one-dimensional fax coding (a row at a time from an
// input window over the strip's bytes).
//
// Every decoder is bounded: it reads nothing beyond its input and writes
// nothing beyond its output; running out of either is a failure of the
// strip, answered as false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The LZW code table: 4096 codes. The string of a code above 257 is the
// string of the code before it plus one byte, and so lies whole in the
// strip's output where that code's string was written: the table keeps
// where and how long, and decoding copies from the output. Kept with the
// reader so that decoding allocates nothing per strip.
struct tiff_lzw_table {
  uint32_t offset[4096];
  uint16_t length[4096];
};
// Codes 0..255 stand for their byte; 256 and 257 are the clear and
// end-of-information codes.
void tiff_lzw_reset_table(tiff_lzw_table* table);

// Decodes one strip, codes packed most significant bit first with the code
// width growing one code early. True when the strip ends with the
// end-of-information code; `*produced` is the number of bytes written.
// Fails on a first code that is not a clear code, a code beyond the next free
// one, input that ends before end-of-information, a table that would grow
// past 4096 codes, and output beyond `capacity`.
bool tiff_lzw_decode_strip(tiff_lzw_table* table, const uint8_t* in, size_t in_size, uint8_t* out,
                           size_t capacity, size_t* produced);

// Inflates one Deflate-coded strip (a zlib stream). True when the stream
// ends whole or fills `capacity`; false on damaged data or input that ends
// first. `*produced` is the number of bytes written either way.
bool tiff_inflate_strip(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                        size_t* produced);

// The window of the row-by-row decoders over one compressed strip, with the
// bit reader of the fax decoder.
struct tiff_input_window {
  const uint8_t* start = nullptr;
  const uint8_t* position = nullptr;
  const uint8_t* end = nullptr;
  // Bit reader: the current byte and the index of its next bit (7 = most
  // significant); -1 when no byte is loaded.
  uint8_t byte = 0;
  int bit_index = -1;
};
void tiff_set_input(tiff_input_window* w, const uint8_t* buffer, size_t size);

// PackBits: exactly `length` bytes of the row; false when the strip ran short
// or a run crosses the end of the row.
bool tiff_packbits_row(tiff_input_window* w, uint8_t* row, size_t length);

// ThunderScan: `width` 4-bit samples, two a byte, high nibble first.
bool tiff_thunderscan_row(tiff_input_window* w, uint8_t* row, int32_t width);

// One-dimensional fax coding: alternate white and black runs (white first)
// until the row has `width` pixels; black pixels are set bits. Rows start on
// a byte boundary. False when a run cannot be decoded (damaged or exhausted
// input).
bool tiff_ccitt_row(tiff_input_window* w, uint8_t* row, size_t length, int32_t width);
// The next bit of the window, most significant first; -1 at its end.
int fax_read_bit(tiff_input_window* w);
