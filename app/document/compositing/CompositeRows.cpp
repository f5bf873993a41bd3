#include "app/document/compositing/CompositeRows.h"

#include <algorithm>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/Picture.h"
#include "rip/PictureRowBands.h"

CompositeRows::CompositeRows(picture* p, int16_t x, int16_t count, bool skip_vector_layers,
                             bool keep_transparency, bool opaque_result)
    : p_(p),
      x_(x),
      count_(count),
      skip_vector_(skip_vector_layers),
      keep_transparency_(keep_transparency),
      opaque_(opaque_result) {
  // A part the tile store cannot supply leaves the base row white, as the
  // compositing's own read does.
  canvas* c = dynamic_cast<canvas*>(p);
  if (c != nullptr && count > 0 && composite_is_colour_plane(c))
    bands_ = std::make_unique<PictureRowBands>(colour_plane_of(c), x, count, 0xFFFFFFFFu);
}

CompositeRows::~CompositeRows() = default;

void CompositeRows::Row(int16_t y, uint32_t* out) {
  if (bands_ == nullptr) {
    composite_layer_row(p_, y, x_, count_, out, skip_vector_, keep_transparency_, opaque_);
    return;
  }
  const uint32_t* row = bands_->Row(y);
  if (!opaque_) {
    std::copy(row, row + count_, out);
    return;
  }
  for (int16_t i = 0; i < count_; ++i) out[i] = row[i] | 0xFF000000u;
}
