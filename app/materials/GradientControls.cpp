#include "app/materials/GradientControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/colour/ColourPicker.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"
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

// The palette's ramp strip and preview square draw into their rectangle's
// pixel block in the pixel phase. They draw the gradient as it is: making
// the default one here would publish the previews again from their own
// drawing.
constexpr int16_t kPixelPhase = 2;
constexpr int32_t kPreviewThumbnailSide = 64;
constexpr int32_t kSpinStep = 3072;

PixelBlockRef item_pixels(palette_obj* object, int16_t phase, bool* dimmed) {
  if (dimmed != nullptr) *dimmed = false;
  auto* item = dynamic_cast<ColourPickerItem*>(object);
  if (item == nullptr || phase != kPixelPhase) return {};
  const PixelBlockRef block = item->picker_item_pixels();
  if (block.data == nullptr || block.bounds.right <= block.bounds.left ||
      block.bounds.bottom <= block.bounds.top)
    return {};
  return block;
}

void draw_ramp_strip(palette_obj* object, const QDRect&, int16_t phase, bool* dimmed) {
  const PixelBlockRef block = item_pixels(object, phase, dimmed);
  if (block.data == nullptr) return;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the block's pixel words
  draw_gradient_strip(reinterpret_cast<uint32_t*>(block.data),
                      block.bounds.right - block.bounds.left,
                      block.bounds.bottom - block.bounds.top);
}

// The thumbnail is made at its own size (64 wide, 64 or 32 high by the
// rectangle's shape) and fitted to the rectangle by the nearest pixel.
void draw_preview_square(palette_obj* object, const QDRect&, int16_t phase, bool* dimmed) {
  const PixelBlockRef block = item_pixels(object, phase, dimmed);
  if (block.data == nullptr) return;
  const int32_t w = block.bounds.right - block.bounds.left;
  const int32_t h = block.bounds.bottom - block.bounds.top;
  const int32_t th = 2 * h <= w ? kPreviewThumbnailSide / 2 : kPreviewThumbnailSide;
  std::vector<uint32_t> thumbnail(size_t(kPreviewThumbnailSide) * size_t(th), 0xFFFFFFFFu);
  render_gradient_thumbnail(thumbnail.data(), kPreviewThumbnailSide, th);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = thumbnail[size_t(y * th / h) * kPreviewThumbnailSide +
                                   size_t(x * kPreviewThumbnailSide / w)];
      std::memcpy(block.data + (size_t(y) * size_t(w) + size_t(x)) * 4, &p, 4);
    }
}

// While the button stays down on the preview the gradient turns by its
// spirality, a step a tick (a button held still turns it too); on release
// the angle is as before.
bool spin_gradient_preview(palette_obj*, const bp::EventRecord&) {
  const int32_t kept = gradient_options().angle;
  const auto step = int32_t(int64_t(gradient_options().spirality) * kSpinStep / 65536);
  int32_t angle = kept;
  int32_t h = 0, v = 0;
  uint16_t modifiers = 0;
  while (bp::TrackMouseLocationWithTimeout(&h, &v, &modifiers, 1) != bp::kMouseTrackReleased) {
    angle += step;
    set_gradient_angle(angle);
    notify_data_source_flag(kRingGradPreview, true);
  }
  set_gradient_angle(kept);
  notify_data_source_flag(kRingGradPreview, true);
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
  menus::rect_program_draw_table().bind("Linear Grad", &draw_ramp_strip);
  menus::rect_program_draw_table().bind("Current Grad", &draw_preview_square);
  menus::rect_program_click_table().bind("Animate Grad Square", &spin_gradient_preview);
}
