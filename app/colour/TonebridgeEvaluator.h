// Runs a compiled Tonebridge program over a rectangle of a picture, row by
// row: every value is a row vector of 4.12 numbers (one per pixel), so each
// instruction runs once per row over the whole row.
//
// The program reads and writes the channels of the source picture, may
// read and write a second picture, and reads per-pixel inputs (position,
// paper grain, distance and direction from the centre, noise) and the two
// paint colours.
//
// The interval average sums in 64 bits and gives the last element of a row
// the width of the interval before it, so wide rows neither overflow nor
// read past the row.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "app/colour/TonebridgeCompiler.h"

struct TilePicture;

// A picture and a rectangle of it, {top, left, bottom, right}.
struct TonebridgeRect {
  TilePicture* picture = nullptr;
  uint16_t top = 0, left = 0, bottom = 0, right = 0;
  int16_t height() const { return int16_t(bottom - top); }
  int16_t width() const { return int16_t(right - left); }
};

// What a run touches, found by reading the program once.
struct TonebridgeAnalysis {
  bool reads_source = false, writes_source = false;
  bool reads_second = false, writes_second = false;
  bool grain = false, direction = false, distance = false, plates = false;
  int slots = 0;
};
TonebridgeAnalysis tonebridge_analyse(std::span<const TonebridgeInstruction> program);

// Told each row after it was evaluated, instead of writing it back (the
// preview): row index from the top of the source rectangle, the source row
// and the second row (null when the program does not write the second
// picture), each `width` pixels.
using TonebridgeRowSink =
    std::function<void(int32_t row, const uint32_t* source, const uint32_t* second)>;

enum class TonebridgeOutcome {
  kDone,
  kError,      // error 13 or 14 reported, or no source
  kNoTables,   // the separation plates could not be had
  kNoMemory,   // alert 11 shown
  kCancelled,  // the user cancelled the progress
};

// True when every row was processed. `second` may be null. With a sink,
// nothing is written back into the pictures.
TonebridgeOutcome tonebridge_run(const TonebridgeRect& source, const TonebridgeRect* second,
                                 std::span<const TonebridgeInstruction> program,
                                 const TonebridgeRowSink& sink = {});
bool tonebridge_apply(const TonebridgeRect& source, const TonebridgeRect* second,
                      std::span<const TonebridgeInstruction> program);

// One element of an opcode's result for operands a, b and t (tests and the
// row loop's reference).
int16_t tonebridge_scalar_op(int16_t opcode, int16_t a, int16_t b, int16_t t);
// The interval average of `a` over the positions `b`, element by element.
void tonebridge_interval_average(std::span<const int16_t> a, std::span<const int16_t> b,
                                 std::span<int16_t> out);
// 4.12 value to the stored byte, as a channel or a hue (which wraps).
uint8_t tonebridge_store_byte(int16_t v);
uint8_t tonebridge_store_hue(int16_t v);
