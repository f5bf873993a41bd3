#include "app/formats/SavedTransparency.h"

#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/RasterFileSupport.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"

SavedTransparency::SavedTransparency(canvas* document, bool with_alpha) : document_(document) {
  if (!with_alpha || document == nullptr) return;
  if (!list_is_empty(&document->children)) {
    from_layers_ = true;
    return;
  }
  if (mask_channel_count(document) == 0) return;
  mask_channel* channel = mask_channel_of(document->channels.next);
  if (channel == nullptr) return;
  mask_ = channel->plane.GetPicture();
  mask_is_amount_ = channel->view_masked == 0;
}

void SavedTransparency::Row(int16_t y, int16_t count, uint32_t* row) const {
  // Drawn onto a transparent row, the layers leave their transparency in the
  // top bytes; over the opaque paper every top byte would be 255.
  composite_layer_row(document_, y, 0, count, row, false, from_layers_, true);
  if (mask_ != nullptr) ReadByteRowIntoChannel(mask_, y, 0, count, row, 3, mask_is_amount_);
}

Status add_alpha_channel_from_top_bytes(canvas* c, bool reuse_canvas) {
  const Result<mask_channel*> made = add_reader_mask_channel(c, reuse_canvas);
  if (!made.ok()) return made.status();
  mask_channel* const m = made.value();
  std::vector<uint32_t> row(size_t(c->width));
  std::vector<uint8_t> bytes(size_t(c->width));
  for (int32_t y = 0; y < c->height; ++y) {
    ReadPictureRow(colour_plane_of(c), y, 0, c->width, row.data());
    for (size_t x = 0; x < row.size(); ++x) bytes[x] = uint8_t(255 - (row[x] >> 24));
    write_channel_bytes(m, int16_t(y), 0, c->width, bytes.data());
  }
  return Status::success();
}
