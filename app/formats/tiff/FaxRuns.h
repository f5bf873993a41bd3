// Run lengths of one-dimensional fax coding (modified Huffman): the white and
// black terminating codes (0..63), their make-up codes (64..1728) and the
// make-up codes both colours share (1792..2560).
//
// A run is any number of make-up codes followed by one terminating code; the
// decoders read exactly that many bits and answer the run length in pixels.
// End-of-line codes (eleven or more 0 bits and a 1) before a run are read
// and skipped; one after a make-up code is damage.
#pragma once

#include <cstdint>

// The next bit of the input (0 or 1), or -1 when the input has no more.
using FaxBitReader = int (*)(void* context);

// The run length, or -1 when the bits form no code (or the input ends
// inside the run).
int32_t DecodeFaxWhiteRun(FaxBitReader read_bit, void* context);
int32_t DecodeFaxBlackRun(FaxBitReader read_bit, void* context);

// One code of the tables: `bits` long, most significant bit first.
struct FaxCode {
  uint16_t code;
  uint8_t bits;
  uint16_t run;
};
// The codes of one colour, the shared make-up codes included (tests, and the
// encoder of test fixtures).
const FaxCode* fax_codes(bool black, int* count);
