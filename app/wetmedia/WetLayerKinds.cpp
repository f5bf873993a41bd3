#include "app/wetmedia/WetLayerKinds.h"

#include <memory>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorCommit.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorLayer.h"

namespace {

class WetKind : public WetLayerKind {
 public:
  explicit WetKind(bool (*commit)(layer*)) : commit_(commit) {}

  bool convert_to_pixels(cruiser* floater) override {
    auto* l = dynamic_cast<layer*>(floater);
    return l != nullptr && commit_(l);
  }
  // Each record class takes only its own settings, so a copy of either kind
  // asks both.
  void copy_settings(layer* copy, const layer* source) override {
    copy_watercolor_settings(copy, source);
    copy_liquid_ink_settings(copy, source);
  }
  bool set_options(cruiser* floater, float threshold, float amount) override {
    return set_liquid_ink_options(floater, threshold, amount);
  }
  void shade_rect(cruiser* floater, const QDRect* rect) override {
    if (floater != nullptr && floater->kind == kFloaterWaterColour) {
      update_watercolor_rect(dynamic_cast<water_color_layer*>(floater), rect, false);
      return;
    }
    shade_liquid_ink_rect(as_liquid_ink_layer(floater), rect);
  }

 private:
  bool (*commit_)(layer*);
};

}  // namespace

void register_wet_layer_kinds() {
  register_wet_layer_kind(kFloaterWaterColour, std::make_unique<WetKind>(&commit_watercolor_layer));
  register_wet_layer_kind(kFloaterLiquidInk, std::make_unique<WetKind>(&commit_liquid_ink_layer));
}
