#include "app/formats/gif/GifPalettePreview.h"

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/SavePreview.h"
#include "app/services/NumberedDialogs.h"
#include "platform/toolbox/modal_dialog.h"

namespace gif_palette_preview_detail {

constexpr int16_t kPreviewItem = 2;

void draw_preview(void* data, bw::platform::ModalDialog& /*dialog*/, int16_t /*item*/,
                  bw::platform::DialogCanvas& canvas) {
  draw_save_preview(*static_cast<const SavePreviewArea*>(data), canvas);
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
  SavePreviewArea preview =
      centred_save_preview(picture->width, picture->height, area->bounds.right - area->bounds.left,
                           area->bounds.bottom - area->bounds.top);
  GifPreviewSettings settings;
  settings.bits = bits;
  settings.use_colour_set = use_colour_set;
  settings.histogram_bits = histogram_bits;
  settings.dither = dither;
  settings.transparency = transparency;
  settings.grey_transparent_colour = grey;
  settings.transparency_threshold = threshold;
  if (Status mapped = map_gif_preview_rows(picture, settings, preview.source_top, preview.height,
                                           preview.source_left, preview.width, &preview.pixels);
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
