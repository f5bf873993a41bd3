#include "app/brushcreator/ghost/XorBrushGhost.h"

#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/tools/VariantSwap.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

constexpr int32_t kLargestSolidSide = 6;
constexpr double kTwoPi = 6.283185307179586;

// The substituted tool's variant stands in for the current one while the
// dab is rendered.
class VariantSwapped {
 public:
  VariantSwapped() : swap_(Tools::get_variant_swap()) { Tools::begin_variant_swap(swap_); }
  ~VariantSwapped() { Tools::end_variant_swap(swap_); }
  VariantSwapped(const VariantSwapped&) = delete;
  VariantSwapped& operator=(const VariantSwapped&) = delete;

 private:
  Tools::variant_swap_state& swap_;
};

// 16.16 truncated, then to the nearest whole pixel (one half added, the
// fraction shifted off).
int16_t knife_pixels(double value) {
  const auto fixed = int64_t(value * 65536.0);
  return int16_t((fixed + 0x8000) >> 16);
}

}  // namespace

bool ghost_blocked_by_wet_paint() {
  const cruiser* target = get_paint_target();
  if (target == nullptr || target->kind != kFloaterWaterColour) return false;
  const auto* layer = dynamic_cast<const water_color_layer*>(target);
  return layer != nullptr && layer->dry == 0;
}

int32_t CMacBrushGhost::BuildImage() {
  if (!image_.present && !image_.Allocate(1, kGhostDabBackground)) return 0;
  VariantSwapped swapped;
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) {
    image_.Release();
  } else {
    render_ghost_dab(*v, current_captured_dab_handle(), current_ghost_zoom(),
                     ghost_side_limit(view_), &image_);
  }
  if (!image_.present) return 1;
  if (v->dab_type != kDabStaticBristle && image_.side > kLargestSolidSide) {
    GhostImage outline;
    trace_ghost_outline(image_, &outline);
    image_ = std::move(outline);
  }
  valid_ = image_.present;
  return 1;
}

void CMacBrushGhost::ComputeKnifeOffset(float mouse_bearing) {
  const double theta = kTwoPi * double(mouse_bearing);
  // Whole halves (w div 2, h div 2) of the square image.
  const int32_t half = image_.side / 2;
  knife_dx_ = knife_pixels(-std::cos(theta) * half);
  knife_dy_ = knife_pixels(std::sin(theta) * half);
}

bool CMacBrushGhost::MoveTo(int32_t x, int32_t y, bool erase_only) {
  if (ghost_blocked_by_wet_paint()) return false;
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && is_palette_knife_dab_type(*v)) {
    if (!valid_) {
      Erase();
      BuildImage();
      if (!valid_) return false;
      ComputeKnifeOffset(v->mouse_bearing);
    }
    x += knife_dx_;
    y += knife_dy_;
  }
  if (shown_ && x == last_x_ && y == last_y_) return true;
  const bool was_valid = valid_;
  if (!was_valid) Erase();
  if (!erase_only) {
    if (!valid_) {
      BuildImage();
      if (!valid_) return false;
    }
    Draw(x, y);
  }
  if (was_valid) Erase();
  last_x_ = x;
  last_y_ = y;
  shown_ = !erase_only;
  return true;
}

void CMacBrushGhost::Erase() {
  if (shown_ && Draw(last_x_, last_y_)) shown_ = false;
}

bool CMacBrushGhost::EraseForDrawing() {
  if (!shown_) return false;
  Erase();
  return !shown_;
}

void CMacBrushGhost::RedrawAfterDrawing() {
  if (shown_) return;
  Draw(last_x_, last_y_);
  shown_ = true;
}

bool CMacBrushGhost::Draw(int32_t x, int32_t y) {
  if (!image_.present || view_ == nullptr || view_->surface == nullptr) return false;
  bw::platform::Surface& surface = *view_->surface;
  const int32_t side = image_.side;
  const bw::platform::RegionRect dest{x - side / 2, y - side / 2, x - side / 2 + side,
                                      y - side / 2 + side};
  // Without a region the window is covered nowhere: its whole surface shows.
  const bool visible =
      view_->visible_region != nullptr
          ? view_->visible_region->meets(dest)
          : bw::platform::Region({0, 0, surface.width(), surface.height()}).meets(dest);
  if (!visible) return false;
  const QDRect& clip = view_->drawing;
  surface.SetClip(clip.left, clip.top, clip.right, clip.bottom);
  surface.XorInvertBlit(image_.pixels.data(), side * 4, dest.left, dest.top, side, side);
  surface.ClearClip();
  return true;
}

}  // namespace Quarn::Brushwerk::BrushCreator
