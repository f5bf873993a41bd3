#include "app/wetmedia/WaterColorIcon.h"

#include "app/document/model/LayerListRows.h"
#include "platform/os/clock.h"

namespace {

struct IconState {
  int16_t last_drawn = 0;  // 0: none yet
  const cruiser* redrawing = nullptr;
};

IconState& Icons() {
  static IconState state;
  return state;
}

}  // namespace

int16_t wet_layer_icon(const water_color_layer* l, uint32_t ticks) {
  if (l == nullptr || l->dry) return kWetLayerDryIcon;
  return int16_t(kWetLayerFirstFrame + int16_t(ticks % uint32_t(kWetLayerFrames)));
}

void update_wet_layer_icon(water_color_layer* l) {
  if (l == nullptr || (l->flags & kFloaterHidden) != 0) return;
  IconState& s = Icons();
  const int16_t icon = wet_layer_icon(l, TickCount());
  if (icon == s.last_drawn) return;
  s.last_drawn = icon;
  s.redrawing = l;
  layer_list_rows_changed();
  s.redrawing = nullptr;
}

const cruiser* wet_layer_icon_redraw_layer() {
  return Icons().redrawing;
}

void reset_wet_layer_icon_for_tests() {
  Icons() = IconState{};
}
