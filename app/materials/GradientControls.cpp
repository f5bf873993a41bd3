#include "app/materials/GradientControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/colour/ColourPicker.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/GradientRamp.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/PaletteProcedures.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/PaintBucket.h"
#include "platform/os/trig.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;

namespace {

constexpr int32_t kRingFillPreview = 138;
constexpr int32_t kRingFillWith = 181;
constexpr int32_t kRingAngleText = 202;
constexpr int32_t kRingGradPreview = 207;
constexpr int16_t kRingCommandControls = 98;
constexpr int32_t kKnobInset = 6;

void publish_ring_angle(bool spirality) {
  if (spirality) {
    char text[16];
    std::snprintf(text, sizeof text, "%4.1f", gradient_options().spirality / 65536.0);
    publish_data_source_text(kRingAngleText, text);
  } else {
    publish_data_source_text(kRingAngleText,
                             std::to_string(gradient_angle_degrees(gradient_options().angle)));
  }
}

void ring_changed() {
  Quarn::Brushwerk::Tools::set_fill_source(Quarn::Brushwerk::Tools::kFillWithGradient);
  notify_data_source(kRingFillWith, Quarn::Brushwerk::Tools::kFillWithGradient, false);
  notify_data_source_flag(kRingGradPreview, false);
  notify_data_source_flag(kRingFillPreview, false);
}

void set_spirality(int32_t spirality) {
  gradient_options().spirality = spirality;
  if (const GradientRamp* current = current_gradient_ramp(); current != nullptr) {
    GradientRamp ramp = *current;
    ramp.spirality = spirality;
    const GradientOptions kept = gradient_options();
    set_current_gradient_ramp(std::move(ramp));
    gradient_options() = kept;
  }
  gradient_options().ramp_dirty = 1;
}

bool track_angle_ring(palette_obj* object, const bp::EventRecord& event) {
  auto* item = dynamic_cast<ColourPickerItem*>(object);
  if (item == nullptr) return false;
  const QDRect r = item->picker_item_rect();
  if (event.h < r.left || event.h >= r.right || event.v < r.top || event.v >= r.bottom)
    return false;
  // A press on the picture's transparent marker is not on the ring.
  const PixelBlockRef picture = item->picker_item_picture();
  if (picture.data != nullptr) {
    const int32_t width = picture.bounds.right - picture.bounds.left;
    const int32_t height = picture.bounds.bottom - picture.bounds.top;
    const int32_t row = event.v - r.top, col = event.h - r.left;
    if (row >= height || col >= width) return false;
    uint32_t px = 0;
    std::memcpy(&px, picture.data + (size_t(row) * size_t(width) + size_t(col)) * 4, 4);
    if ((px >> 24) == 0xFF) return false;
  }
  ensure_current_gradient();
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const bool spiral =
      (event.modifiers & bp::kModifierCommand) != 0 && gradient_options().type == kSpiralGradient;
  int32_t previous = ring_angle_at(event.h - cx, cy - event.v);
  const auto sample = [&](int32_t h, int32_t v) {
    const int32_t angle = ring_angle_at(h - cx, cy - v);
    if (spiral) {
      set_spirality(gradient_options().spirality + spirality_step(previous, angle));
    } else {
      set_gradient_angle(angle);
    }
    previous = angle;
    ring_changed();
    publish_ring_angle(spiral);
  };
  if (!spiral) sample(event.h, event.v);
  int32_t h = 0, v = 0;
  uint16_t modifiers = 0;
  while (bp::TrackMouseLocation(&h, &v, &modifiers) != bp::kMouseTrackReleased) sample(h, v);
  gradient_options().ramp_dirty = 1;
  ring_changed();
  Quarn::Brushwerk::Menus::UpdateCommandControls(kRingCommandControls, 0);
  publish_ring_angle(false);
  if (QDRect* marker = item->picker_item_marker(); marker != nullptr) {
    const QDPoint c = angle_knob_centre(r, gradient_options().angle);
    const int16_t w = int16_t(marker->right - marker->left),
                  hh = int16_t(marker->bottom - marker->top);
    *marker = {int16_t(c.v - hh / 2), int16_t(c.h - w / 2), int16_t(c.v - hh / 2 + hh),
               int16_t(c.h - w / 2 + w)};
  }
  record_gradient_options();
  return true;
}

void place_knob(palette_obj* object) {
  auto* item = dynamic_cast<ColourPickerItem*>(object);
  if (item == nullptr || item->picker_item_marker() == nullptr) return;
  QDRect* marker = item->picker_item_marker();
  const QDPoint c = angle_knob_centre(item->picker_item_rect(), gradient_options().angle);
  const int16_t w = int16_t(marker->right - marker->left),
                h = int16_t(marker->bottom - marker->top);
  *marker = {int16_t(c.v - h / 2), int16_t(c.h - w / 2), int16_t(c.v - h / 2 + h),
             int16_t(c.h - w / 2 + w)};
}

}  // namespace

int32_t ring_angle_at(int32_t dx, int32_t dy_up) {
  if (dx == 0 && dy_up == 0) return 0;
  int32_t angle = FixATan2(dx, dy_up);
  if (angle < 0) angle += kFullTurn;
  return angle;
}

int32_t spirality_step(int32_t from, int32_t to) {
  int32_t difference = to - from;
  while (difference >= kHalfTurn) difference -= kFullTurn;
  while (difference < -kHalfTurn) difference += kFullTurn;
  return int32_t(std::trunc(double(difference) / kFullTurn * 65536.0));
}

int32_t gradient_angle_degrees(int32_t angle) {
  if (angle <= 0) return 0;
  const int64_t degrees = (int64_t(angle) * 3754925 + (int64_t(1) << 31)) >> 32;
  return int32_t(std::min<int64_t>(degrees, 359));
}

QDPoint angle_knob_centre(const QDRect& ring, int32_t angle) {
  const int32_t rx = (ring.right - ring.left) / 2 - kKnobInset;
  const int32_t ry = (ring.bottom - ring.top) / 2 - kKnobInset;
  const double a = angle / 65536.0;
  const int32_t cx = (ring.left + ring.right) / 2, cy = (ring.top + ring.bottom) / 2;
  return QDPoint{int16_t(cy - std::lround(ry * std::sin(a))),
                 int16_t(cx + std::lround(rx * std::cos(a)))};
}

void bind_gradient_palette_procedures() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::masked_24_bit_click_table().bind("Grad Angle Ring", &track_angle_ring);
  menus::masked_24_bit_refresh_table().bind("Grad Angle Ring", &place_knob);
}
