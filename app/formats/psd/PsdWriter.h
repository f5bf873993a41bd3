// Saving a document as a layered "psd" file: 8-bit RGB, the canvas as the
// background layer, each layer as a pixel layer record (top-level groups
// as group sections, inner groups flattened into them, shapes as their
// fill and stroke rasters), the composite of the visible layers, and with
// `with_alpha` the mask channels as alpha channels with their names and
// display information. Resources: resolution, channel names and display,
// grid and guides, and the document's paths.
//
// Main thread only; one file at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"

class OutputTarget;
class TVXStringUTF8;
class canvas;

// Writes the document into `out`: a success, why it failed, or
// kVXErrUserCancelled when the user cancelled at the progress. `with_extras`
// asks nothing of the writer: the save transaction prepares the side data
// (ImageFormat::prepares_side_data).
// `raw` writes every channel uncompressed, else PackBits.
Status write_photoshop_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras,
                            bool raw);

// A name as the UTF-16 units of a 'luni' block or resource 1045, at most 32
// units; false (and no units) for an empty name.
bool psd_unicode_name(const TVXStringUTF8& name, std::vector<uint16_t>* units);

// The writer's bookkeeping of lengths known only after the data: each
// deferred field is written as a placeholder, its position remembered, and
// patched with the measured big-endian value at the end.
class psd_byte_count_table {
 public:
  // A 32-bit placeholder at `position`; the index to set it by.
  size_t Defer32(uint64_t position);
  // A table of `rows` 16-bit row counts at `position`; the index of its
  // first slot.
  size_t DeferRows(uint64_t position, int32_t rows);
  void Set32(size_t slot, uint32_t value);
  void SetRow(size_t table, int32_t row, uint16_t count);
  // Writes every deferred value; false when a write failed.
  bool Patch(OutputTarget* file) const;

 private:
  struct Field32 {
    uint64_t position;
    uint32_t value;
  };
  struct Rows {
    uint64_t position;
    std::vector<uint16_t> counts;
  };
  std::vector<Field32> fields_;
  std::vector<Rows> rows_;
};
