#include "app/palettes/DropDownSlider.h"

#include <algorithm>
#include <optional>

#include "app/controls/LegacySlider.h"
#include "app/palettes/EditTextObject.h"
#include "app/views/ScreenGeometry.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace palettes {

namespace {

// Key messages: the key code in the high byte, the character in the low.
constexpr uint16_t kStripRightArrow = 0x7C1D;
constexpr uint16_t kStripUpArrow = 0x7E1E;
constexpr uint16_t kStripLeftArrow = 0x7B1C;
constexpr uint16_t kStripDownArrow = 0x7D1F;

// Whether the press that opened the strip is still held. Unlike
// StillDown it leaves the queued drags for the slider to follow.
bool opening_press_held() {
  const std::optional<pf::PointerEvent> next =
      pf::PeekPendingMouseEvent(pf::kMouseDragged, pf::kMouseUp);
  if (next) return next->kind != pf::kMouseUp;
  return pf::CurrentDisplayDriver() != nullptr && pf::IsMouseButtonDown();
}

}  // namespace

CDropDownSliderControl::CDropDownSliderControl(LegacySlider* slider, edit_text_object* field)
    : slider_(slider), field_(field) {}

CDropDownSliderControl::~CDropDownSliderControl() {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.owner != this) return;
  record.owner = nullptr;
  if (record.window != nullptr) pf::HideWindow(record.window);
}

bool CDropDownSliderControl::is_showing() const {
  const DropDownWindowRecord& record = drop_down_window_record();
  return record.owner == this && record.window != nullptr && pf::IsWindowVisible(record.window);
}

// The port's pixels into the window's, where the window manager shows them.
void CDropDownSliderControl::present() {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.owner != this || record.window == nullptr || record.window->surface == nullptr) return;
  pf::Surface& surface = *record.window->surface;
  const int32_t width = std::min(port_.width, surface.width());
  const int32_t height = std::min(port_.height, surface.height());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      surface.pixels()[size_t(y) * size_t(surface.width()) + size_t(x)] =
          port_.pixels[size_t(y) * size_t(port_.width) + size_t(x)] & 0xFFFFFFu;
  pf::InvalWindowRegion(record.window, pf::Region(record.window->bounds));
}

void CDropDownSliderControl::Draw(int /*unused*/) {
  if (slider_ == nullptr) return;
  port_erase_rect(port_, QDRect{0, 0, kStripHeight, kStripWidth});
  slider_sync_from_value(slider_);
  present();
}

void CDropDownSliderControl::run_field_command() {
  if (field_ != nullptr) field_->commit();
}

void CDropDownSliderControl::Click(const pf::EventRecord& event) {
  if (slider_ == nullptr) return;
  int32_t h = event.h, v = event.v;
  if (port_.window != nullptr) pf::GlobalToLocal(port_.window, &h, &v);
  const QDPoint point{pf::clamp_to_int16(v), pf::clamp_to_int16(h)};
  {
    const edit_text_object::SliderChanges changes(field_);
    slider_track(slider_, &point);
  }
  present();
  run_field_command();
}

bool CDropDownSliderControl::HandleKey(const pf::EventRecord& event) {
  if (slider_ == nullptr || slider_->value == nullptr) return false;
  const auto message = static_cast<uint16_t>(event.message & 0xFFFF);
  const int64_t value = *slider_->value;
  int64_t next = 0;
  if (message == kStripRightArrow || message == kStripUpArrow)
    next = std::min<int64_t>(slider_->maximum, value + slider_->step);
  else if (message == kStripLeftArrow || message == kStripDownArrow)
    next = std::max<int64_t>(slider_->minimum, value - slider_->step);
  else
    return false;
  *slider_->value = static_cast<int32_t>(next);
  Draw(0);
  if (slider_->change != nullptr) {
    const edit_text_object::SliderChanges changes(field_);
    slider_->change();
  }
  return true;
}

void CDropDownSliderControl::Open(int32_t v, int32_t h) {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.window == nullptr || slider_ == nullptr) return;
  claim_drop_down_window(this);
  port_.window = record.window;
  slider_set_window(slider_, &port_);
  size_drop_down_window(kStripWidth, kStripHeight);
  QDShortRect wanted{pf::clamp_to_int16(v), pf::clamp_to_int16(h),
                     pf::clamp_to_int16(int64_t{v} + kStripHeight),
                     pf::clamp_to_int16(int64_t{h} + kStripWidth)};
  GetScreenGeometry().ConstrainRect(&wanted);
  pf::MoveWindow(record.window, wanted.left, wanted.top, true);
  pf::ShowWindow(record.window);
  Draw(0);
  if (!opening_press_held()) return;
  // The drag starts on the thumb, so that it moves with the pointer
  // rather than stepping from the left arrow at the strip's corner.
  const QDPoint start{static_cast<int16_t>(slider_->thumb.top + 1),
                      slider_thumb_x(*slider_, slider_->position)};
  {
    const edit_text_object::SliderChanges changes(field_);
    slider_track(slider_, &start);
  }
  present();
  run_field_command();
  pf::HideWindow(record.window);
}

}  // namespace palettes
