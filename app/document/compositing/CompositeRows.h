// The rows of composite_layer_row (app/document/compositing/
// LayerRowCompositing.h) for a reader of a whole picture, row after row
// down the same columns, as the image writers read it: where the composite
// is a canvas's colour plane as it stands (composite_is_colour_plane) its rows are
// read a band at a time (rip/PictureRowBands.h), otherwise composited one
// by one. The same words either way. The picture is not changed while its
// rows are read; main thread only, as the compositing is.
#pragma once

#include <cstdint>
#include <memory>

class PictureRowBands;
class picture;

class CompositeRows {
 public:
  // The arguments of composite_layer_row but the row.
  CompositeRows(picture* p, int16_t x, int16_t count, bool skip_vector_layers,
                bool keep_transparency, bool opaque_result);
  ~CompositeRows();
  CompositeRows(const CompositeRows&) = delete;
  CompositeRows& operator=(const CompositeRows&) = delete;

  // Row y into `out` (count words).
  void Row(int16_t y, uint32_t* out);

 private:
  picture* p_;
  int16_t x_, count_;
  bool skip_vector_, keep_transparency_, opaque_;
  // The colour plane's rows, when they are the composite.
  std::unique_ptr<PictureRowBands> bands_;
};
