#include "app/formats/RasterFileSupport.h"

#include <cmath>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/services/Progress.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "rip/PicDB.h"

bool read_exact(TVXiostream& stream, void* destination, int32_t count) {
  if (count <= 0) return true;
  stream.Read(destination, count);
  return stream.LastCount() == count;
}

Result<canvas*> make_reader_picture(int32_t height, int32_t width, const char* path,
                                    bool reuse_canvas, uint32_t fill) {
  canvas* c = reuse_canvas ? reset_canvas(height, width, false)
                           : NewPicture(height, width, path != nullptr ? path : "", fill, false);
  if (c == nullptr) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  if (reuse_canvas) {
    // The emptied canvas keeps its old pixels where the file has no rows.
    const std::vector<uint32_t> blank(size_t(width), fill);
    TileRowWriter writer(colour_plane_of(c), 0, width);
    for (int32_t y = 0; y < height; ++y) writer.Write(y, 0, width, blank.data());
    writer.Finish();
  }
  return c;
}

Result<mask_channel*> add_reader_mask_channel(canvas* c, bool reuse_canvas) {
  mask_channel* m = add_mask_channel(c, c, TVXStringUTF8());
  if (m != nullptr && new_channel_entry(c, nullptr, kChannelMask, m->name, m) != nullptr) return m;
  if (m != nullptr) delete_mask_channel(c, m);
  if (!reuse_canvas) release_picture(c);
  return Status::alert(kAlertOutOfMemory);
}

int32_t ppi_to_pixels_per_metre(double ppi) {
  return static_cast<int32_t>(std::trunc(ppi / 2.54 * 100.0 + 0.5));
}

double pixels_per_metre_to_ppi(int32_t pixels_per_metre) {
  return pixels_per_metre / 100.0 * 2.54;
}

Status begin_raster_write(const canvas* c) {
  if (c == nullptr || c->width < 1 || c->height < 1) return Status::alert(kAlertNoPixels);
  set_document_cursor(kBusyCursor);
  return Status::success();
}

Status finish_raster_write(OutputTarget& out, bool written) {
  end_progress();
  if (!written || !out.Finish()) return Status::alert(kAlertWriteFailed);
  return Status::success();
}
