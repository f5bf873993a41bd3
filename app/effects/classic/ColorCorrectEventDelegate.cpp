#include "app/effects/classic/ColorCorrectEventDelegate.h"

#include "app/colour/CurrentColours.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/services/CursorManager.h"
#include "app/services/EffectPreview.h"
#include "app/tools/DocEventContext.h"

namespace bw::effectsclassic {

void ColorCorrectEventDelegate::HandleEvent(const DocEventContext& context) {
  SetCursorById(kPreviewPickCursorId, false, nullptr);
  canvas* document = context.document != nullptr ? context.document : get_current_picture();
  if (document == nullptr || chosen_ == nullptr) return;
  const auto h = int16_t(context.picture_where.h);
  const auto v = int16_t(context.picture_where.v);
  if (h < 0 || v < 0 || h >= document->width || v >= document->height) return;
  const uint32_t rgb = get_composite_pixel(document, h, v) & 0x00FFFFFFu;
  *chosen_ = int32_t(rgb);
  set_current_color(rgb, false);
  if (picked_ != nullptr) picked_();
  colour_effect_dialog_changed();
}

}  // namespace bw::effectsclassic
