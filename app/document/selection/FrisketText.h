// The text form of a packed frisket record, as script text lines:
//
//   frisket points 5 holes 1 [grouplevel N] [opacity N] [feather_radius N]
//           [name "text"] [inverted] [open] [group] [bezier_closed]
//           [control_points] [winding]
//   frisket_start_points
//     fpnt x    1.00 y    2.00          (points form: P lines)
//   cpt fl 0 x 1.000 y 2.000 c1x ...    (control-point form, "cpoints M")
//   frisket_end_points
//   frisket_hole 0
//   frisket ... (the child, recursively)
//   frisket_end_hole 0
//   end_frisket
//
// A record with stored points prints in points form, one without in
// control-point form. The extension fields and the name are printed in both
// forms (so that a named outline keeps its name through text); the reader
// takes them in either.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/document/selection/QzktBlock.h"

// Prints the record at `offset` and its children, one line at a time, each
// ending in a line feed. False (after the lines already given) when the
// record is damaged.
bool WriteFrisketText(const QzktBlock& block, int64_t offset,
                      const std::function<void(const std::string&)>& line);

// The lines after the current one; false when the text has ended.
using FrisketTextLines = std::function<bool(std::string* line)>;

// Why the text reader stopped.
struct FrisketTextError {
  int32_t line = 0;  // lines read after the first
  std::string message;
};

// Reads one frisket: `rest` is the current line after the word "frisket",
// the following lines come from `lines`. The record is written into the
// block at `offset` (the block grows as needed); the result is its size with
// all its children, or -1 with the error filled in.
int64_t ReadFrisketText(const std::string& rest, const FrisketTextLines& lines, QzktBlock* block,
                        int64_t offset, FrisketTextError* error);

// The most points (or control points) one record may hold in text: the
// record's point count is a 16-bit field.
inline constexpr int32_t kFrisketTextMostPoints = 32768;
