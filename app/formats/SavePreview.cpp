#include "app/formats/SavePreview.h"

#include <algorithm>

#include "platform/toolbox/surface.h"

namespace {

constexpr uint32_t kOutsideColour = 0xFFFFFF;
constexpr uint32_t kFrameColour = 0x000000;

// The picture's extent centred in an extent of the area: the middle of a
// picture larger than it.
void centre(int32_t picture, int32_t area, int32_t* source, int32_t* shown, int32_t* at) {
  *shown = std::max(0, std::min(picture, area));
  *source = (picture - *shown) / 2;
  *at = (area - *shown) / 2;
}

}  // namespace

SavePreviewArea centred_save_preview(int32_t picture_width, int32_t picture_height,
                                     int32_t area_width, int32_t area_height) {
  SavePreviewArea a;
  // The frame is drawn along the area's inside edge: the picture within it.
  centre(picture_width, std::max(0, area_width - 2), &a.source_left, &a.width, &a.left);
  centre(picture_height, std::max(0, area_height - 2), &a.source_top, &a.height, &a.top);
  ++a.left;
  ++a.top;
  return a;
}

void draw_save_preview(const SavePreviewArea& area, bw::platform::DialogCanvas& canvas) {
  const bw::platform::RegionRect& r = canvas.bounds;
  bw::platform::FillDialogRect(canvas, r, kOutsideColour);
  if (canvas.surface != nullptr && area.width > 0 && area.height > 0 &&
      area.pixels.size() == size_t(area.width) * size_t(area.height))
    canvas.surface->Blit(area.pixels.data(), area.width * 4, r.left + area.left, r.top + area.top,
                         area.width, area.height);
  bw::platform::FrameDialogRect(canvas, r, kFrameColour);
}
