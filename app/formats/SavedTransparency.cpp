#include "app/formats/SavedTransparency.h"

#include <vector>

#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/RasterFileSupport.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"

namespace {

// The canvas is the paper the layers lie on when it is hidden or of one
// colour throughout (a new picture's paper, the white an opened file's
// transparent image lies on). Anything painted or opened into it is part
// of the picture: the layers' transparency would leave it out of the file.
bool canvas_is_plain_paper(canvas* document) {
  if (floater_hidden(document)) return true;
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr || document->width <= 0) return true;
  std::vector<uint32_t> row(size_t(document->width));
  uint32_t paper = 0;
  for (int32_t y = 0; y < document->height; ++y) {
    ReadPictureRow(plane, y, 0, document->width, row.data());
    if (y == 0) paper = row[0] & 0x00FFFFFFu;
    for (const uint32_t pixel : row)
      if ((pixel & 0x00FFFFFFu) != paper) return false;
  }
  return true;
}

}  // namespace

SavedTransparency::SavedTransparency(canvas* document, bool with_alpha) : document_(document) {
  if (!with_alpha || document == nullptr) return;
  if (!list_is_empty(&document->children) && canvas_is_plain_paper(document)) {
    from_layers_ = true;
    return;
  }
  if (mask_channel_count(document) == 0) return;
  mask_channel* channel = mask_channel_of(document->channels.next);
  if (channel == nullptr) return;
  mask_ = channel->plane.GetPicture();
  mask_is_amount_ = channel->view_masked == 0;
}

SavedTransparency::~SavedTransparency() = default;

void SavedTransparency::Row(int16_t y, int16_t count, uint32_t* row) const {
  // Drawn onto a transparent row, the layers leave their transparency in the
  // top bytes; over the opaque paper every top byte would be 255.
  if (rows_ == nullptr || rows_count_ != count) {
    rows_ = std::make_unique<CompositeRows>(document_, 0, count, false, from_layers_, true);
    rows_count_ = count;
  }
  rows_->Row(y, row);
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
