#include "app/brushcreator/BLBrushController.h"

#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"

namespace Quarn::Brushwerk::BrushCreator {

BLBrushController& BLBrushController::GetInstance() {
  static BLBrushController instance;
  return instance;
}

brush_variant* BLBrushController::GetCurrentVariant() {
  return &current_brush_variant();
}

void BLBrushController::BeginUpdate() {
  BLBrushController& c = GetInstance();
  if (++c.update_depth_ == 1) c.saved_ = false;
}

void BLBrushController::EndUpdate() {
  BLBrushController& c = GetInstance();
  if (c.update_depth_ == 0) return;
  if (--c.update_depth_ != 0 || !c.saved_) return;
  copy_brush_variant(GetCurrentVariant(), &c.saved_variant_);
  c.saved_ = false;
  // Putting the user's variant back tells nobody.
  c.installing_ = true;
  activate_current_variant(false);
  c.installing_ = false;
}

void BLBrushController::SetCurrentVariant(const brush_variant& variant, bool keep_size,
                                          float maximum_size) {
  brush_variant* current = GetCurrentVariant();
  if (update_depth_ > 0 && !saved_) {
    copy_brush_variant(&saved_variant_, current);
    saved_ = true;
  }
  const float kept = keep_size ? current->radius : 0.0f;
  copy_brush_variant(current, &variant);
  if (maximum_size != 0.0f && current->radius > maximum_size) current->radius = maximum_size;
  if (keep_size) current->radius = kept;
  {
    // The engine tells of the pen it builds for the variant; the one
    // message below covers that.
    installing_ = true;
    activate_current_variant(!saved_);
    installing_ = false;
  }
  if (update_depth_ == 0) BroadcastMessage(kBLMsgVariantChanged, nullptr);
}

void BLBrushController::BroadcastVariantChange() {
  if (update_depth_ == 0 && !saved_ && !installing_)
    BroadcastMessage(kBLMsgVariantChanged, nullptr);
}

void BLBrushController::ResetForTests() {
  const std::vector<BLListener*> listeners = Listeners();
  for (BLListener* l : listeners) RemoveListener(l);
  if (saved_) copy_brush_variant(GetCurrentVariant(), &saved_variant_);
  saved_ = false;
  update_depth_ = 0;
}

}  // namespace Quarn::Brushwerk::BrushCreator

void notify_brush_creator_variant_change() {
  Quarn::Brushwerk::BrushCreator::BLBrushController::GetInstance().BroadcastVariantChange();
}
