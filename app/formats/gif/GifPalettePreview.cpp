#include "app/formats/gif/GifPalettePreview.h"

#include <algorithm>
#include <vector>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/services/NumberedDialogs.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"

namespace gif_palette_preview_detail {

namespace bp = bw::platform;

constexpr int16_t kPreviewItem = 2;
constexpr uint32_t kOutsideColour = 0xFFFFFF;
constexpr uint32_t kFrameColour = 0x000000;

// The mapped rows and where they lie in the preview area.
struct Preview {
  std::vector<uint32_t> pixels;
  int32_t left = 0, top = 0, width = 0, height = 0;
};

void draw_preview(void* data, bp::ModalDialog& /*dialog*/, int16_t /*item*/,
                  bp::DialogCanvas& canvas) {
  const auto* preview = static_cast<const Preview*>(data);
  const bp::RegionRect& area = canvas.bounds;
  bp::FillDialogRect(canvas, area, kOutsideColour);
  if (canvas.surface != nullptr && preview->width > 0 && preview->height > 0)
    canvas.surface->Blit(preview->pixels.data(), preview->width * 4, area.left + preview->left,
                         area.top + preview->top, preview->width, preview->height);
  bp::FrameDialogRect(canvas, area, kFrameColour);
}

// The picture's rows and columns centred in an extent of the area: the
// middle of a picture larger than it.
void centre(int32_t picture, int32_t area, int32_t* source, int32_t* shown, int32_t* at) {
  *shown = std::min(picture, area);
  *source = (picture - *shown) / 2;
  *at = (area - *shown) / 2;
}

}  // namespace gif_palette_preview_detail

Status show_gif_palette_preview(canvas* picture, int16_t bits, bool use_colour_set,
                                int16_t histogram_bits, bool dither, bool transparency, bool grey,
                                uint32_t threshold) {
  namespace d = gif_palette_preview_detail;
  namespace bp = bw::platform;
  if (picture == nullptr || picture->width < 1 || picture->height < 1)
    return Status::alert(kAlertNoPixels);
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kGifPalettePreviewDialog, &dialog))
    return Status::alert(kAlertDialogNotLoaded);
  bp::DialogItem* area = dialog.Find(d::kPreviewItem);
  if (area == nullptr || area->kind != bp::DialogItemKind::kUserItem)
    return Status::alert(kAlertDialogNotLoaded);
  // The frame is drawn along the area's inside edge: the picture within it.
  const int32_t area_width = std::max(0, area->bounds.right - area->bounds.left - 2);
  const int32_t area_height = std::max(0, area->bounds.bottom - area->bounds.top - 2);
  d::Preview preview;
  int32_t source_left = 0, source_top = 0;
  d::centre(picture->width, area_width, &source_left, &preview.width, &preview.left);
  d::centre(picture->height, area_height, &source_top, &preview.height, &preview.top);
  ++preview.left;
  ++preview.top;
  GifPreviewSettings settings;
  settings.bits = bits;
  settings.use_colour_set = use_colour_set;
  settings.histogram_bits = histogram_bits;
  settings.dither = dither;
  settings.transparency = transparency;
  settings.grey_transparent_colour = grey;
  settings.transparency_threshold = threshold;
  if (Status mapped = map_gif_preview_rows(picture, settings, source_top, preview.height,
                                           source_left, preview.width, &preview.pixels);
      !mapped.ok())
    return mapped;
  area->draw = &d::draw_preview;
  dialog.item_hit_data = &preview;
  menus_enabled_changed(false);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus_enabled_changed(true);
  if (result == bp::ModalDialogResult::kUnavailable) return Status::alert(kAlertDialogNotLoaded);
  return Status::success();
}
