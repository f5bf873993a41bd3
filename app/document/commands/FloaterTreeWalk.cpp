#include "app/document/commands/FloaterTreeWalk.h"

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"

namespace {

int accept_kind(cruiser* floater, int16_t kind) {
  if (floater->kind != kind) return 1;
  floater_walk_state().found_floater = floater;
  return 0;
}

int is_watercolour_floater(cruiser*, cruiser* f, int16_t, int16_t, void*) {
  return accept_kind(f, kFloaterWaterColour);
}
int is_liquid_ink_floater(cruiser*, cruiser* f, int16_t, int16_t, void*) {
  return accept_kind(f, kFloaterLiquidInk);
}
int is_shape_floater(cruiser*, cruiser* f, int16_t, int16_t, void*) {
  return accept_kind(f, kFloaterShape);
}

}  // namespace

int is_pixel_floater(cruiser*, cruiser* floater, int16_t, int16_t, void*) {
  return accept_kind(floater, kFloaterPixel);
}

int shape_hit_callback(cruiser*, cruiser* floater, int16_t, int16_t, void* extra) {
  if (floater->kind != kFloaterShape || extra == nullptr) return 1;
  if (!shape_kind().hit_test(floater, *static_cast<const LongPoint*>(extra))) return 1;
  floater_walk_state().found_floater = floater;
  return 0;
}

namespace {

int is_target_floater(cruiser*, cruiser* floater, int16_t, int16_t, void* extra) {
  return floater == extra ? 0 : 1;
}

// The walk of the current picture stopped at `floater`; false when it was
// not reached.
bool walk_to(const cruiser* floater) {
  reset_floater_walk();
  if (floater == nullptr) return false;
  walk_floater_tree(get_current_picture(), is_target_floater, 1, const_cast<cruiser*>(floater));
  return floater_walk_state().found != 0;
}

}  // namespace

cruiser* find_top_level_ancestor(const cruiser* floater) {
  return walk_to(floater) ? floater_walk_state().found_top_level : nullptr;
}

cruiser* find_direct_parent(const cruiser* floater) {
  return walk_to(floater) ? floater_walk_state().found_holder : nullptr;
}

cruiser* find_layer_of_kind(cruiser* p, int16_t kind, const LongPoint* point) {
  floater_walk_state().found_floater = nullptr;
  reset_floater_walk();
  IndexedWalkCallback callback = nullptr;
  switch (kind) {
    case kFloaterWaterColour:
      callback = is_watercolour_floater;
      break;
    case kFloaterLiquidInk:
      callback = is_liquid_ink_floater;
      break;
    case kFloaterShape:
      callback = point != nullptr ? shape_hit_callback : is_shape_floater;
      break;
    case kFloaterPixel:
      callback = is_pixel_floater;
      break;
    default:
      return nullptr;
  }
  walk_floater_tree(p, callback, 1, const_cast<LongPoint*>(point));
  return floater_walk_state().found_floater;
}
