#include "app/framework/widgets/ColorMixerControl.h"

#include <algorithm>
#include <cstdint>

#include "app/databinding/TypedDataSource.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace color_mixer_control_detail {

MixerPadOperations& operations() {
  static MixerPadOperations installed;
  return installed;
}

}  // namespace color_mixer_control_detail

void SetMixerPadOperations(const MixerPadOperations* operations) {
  color_mixer_control_detail::operations() =
      operations != nullptr ? *operations : MixerPadOperations{};
}

const MixerPadOperations& GetMixerPadOperations() {
  return color_mixer_control_detail::operations();
}

void ColorMixerControl::Create() {
  Object::Create();
  if (auto load = GetMixerPadOperations().ensure_loaded) load();
}

void ColorMixerControl::OnDataSourceChanged(db::IDataSource* source) {
  auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (flag == nullptr || !flag->GetValue()) return;
  int32_t r[4] = {0, 0, 0, 0};
  // Taking the rectangle turns "mixer-needs-update" false; when that is the
  // bound source, its notification ends at the test above.
  if (auto take = GetMixerPadOperations().take_changed_rect) take(r);
  int32_t x = int32_t(std::clamp<int64_t>(int64_t(r[0]) - originX_, 0, INT32_MAX));
  int32_t y = int32_t(std::clamp<int64_t>(int64_t(r[1]) - originY_, 0, INT32_MAX));
  int32_t width = r[2], height = r[3];
  // In 64 bits: a rectangle far outside cannot wrap into the view.
  if (int64_t(x) + width > visibleWidth_) width = visibleWidth_ - x;
  if (int64_t(y) + height > visibleHeight_) height = visibleHeight_ - y;
  UpdateRect(x, y, width, height);
  RefreshAppearance();
}

int32_t ColorMixerControl::MixerMouseDown(int32_t x, int32_t y, int32_t n) {
  auto down = GetMixerPadOperations().mouse_down;
  return down != nullptr ? down(x, y, n) : 1;
}

int32_t ColorMixerControl::MixerMouseDrag(int32_t x, int32_t y, int32_t n) {
  auto drag = GetMixerPadOperations().mouse_drag;
  return drag != nullptr ? drag(x, y, n) : 1;
}

int32_t ColorMixerControl::MixerMouseUp(int32_t x, int32_t y, int32_t n) {
  auto up = GetMixerPadOperations().mouse_up;
  return up != nullptr ? up(x, y, n) : 1;
}

int32_t ColorMixerControl::OriginFor(int32_t length) {
  const auto origin = static_cast<int32_t>((double(kPadSize) - double(length)) * 0.5 + 0.5);
  return std::max(origin, 0);
}

bool ColorMixerControl::UpdateVisibleSize(int32_t width, int32_t height) {
  if (width == visibleWidth_ && height == visibleHeight_) return false;
  visibleWidth_ = width;
  visibleHeight_ = height;
  originX_ = OriginFor(width);
  originY_ = OriginFor(height);
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
