#include "app/windows/AnimatedWindowType.h"

#include <cmath>

#include "app/framework/KeyedValues.h"
#include "app/framework/mac/MouseOverTracker.h"
#include "app/windows/CustomWindow.h"
#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Framework {

CustomTypeWithAnimation::CustomTypeWithAnimation(CustomWindow* window)
    : CustomType(window),
      alphaAnimation_(AlphaTimer::kFinishThroughDispatcher, &CustomTypeWithAnimation::AlphaStep,
                      &CustomTypeWithAnimation::AlphaFinished, this) {}

float CustomTypeWithAnimation::CurrentAlpha() {
  CustomWindow* window = GetWindow();
  return window != nullptr ? window->GetAlpha() : 0.0f;
}

void CustomTypeWithAnimation::Show() {
  float target = minimumAlpha_;
  active_ = false;
  CustomWindow* window = GetWindow();
  if (!IsPinned() && window != nullptr) {
    int32_t px = 0, py = 0;
    bw::platform::LastMouseLocation(&px, &py);
    const Rect bounds = window->GetBounds();
    window->SetPosition(px - bounds.width / 2, py - bounds.height / 2);
    target = maximumAlpha_;
    active_ = true;
  }
  alphaAnimation_.Start(0.0f, target, hiddenForStroke_ ? strokeShowSeconds_ : showSeconds_);
}

void CustomTypeWithAnimation::Hide() {
  alphaAnimation_.Start(CurrentAlpha(), 0.0f, hiddenForStroke_ ? strokeHideSeconds_ : hideSeconds_);
}

void CustomTypeWithAnimation::Activate() {
  active_ = true;
  alphaAnimation_.Start(CurrentAlpha(), maximumAlpha_, activateSeconds_);
}

void CustomTypeWithAnimation::Deactivate() {
  active_ = false;
  alphaAnimation_.Start(CurrentAlpha(), minimumAlpha_, deactivateSeconds_);
}

void CustomTypeWithAnimation::SetMinimumAlpha(float alpha) {
  minimumAlpha_ = alpha;
  alphaAnimation_.Start(CurrentAlpha(), alpha, activateSeconds_);
}

bool CustomTypeWithAnimation::AlphaStep(float value) {
  if (MouseOverTracker::Instance().IsMouseOverAny()) return false;
  if (CustomWindow* window = GetWindow()) window->SetAlpha(value, true);
  return true;
}

void CustomTypeWithAnimation::AlphaFinished(float value) {
  CustomWindow* window = GetWindow();
  if (window == nullptr) return;
  window->SetAlpha(value, true);
  if (std::fabs(value) < 0.001f) window->HidePlatformWindow();
}

void CustomTypeWithAnimation::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  CustomType::ReadLayoutAttributes(attributes);
  const std::pair<const char*, float*> fields[] = {
      {"maximum-alpha", &maximumAlpha_},
      {"minimum-alpha", &minimumAlpha_},
      {"animation-duration-show", &showSeconds_},
      {"animation-duration-hide", &hideSeconds_},
      {"animation-duration-brushover-hide", &strokeHideSeconds_},
      {"animation-duration-brushup-show", &strokeShowSeconds_},
      {"animation-duration-activate", &activateSeconds_},
      {"animation-duration-deactivate", &deactivateSeconds_},
  };
  for (const auto& [name, field] : fields) ReadNumber(attributes[name], *field);
  if (CustomWindow* window = GetWindow()) window->SetAlpha(minimumAlpha_, false);
}

}  // namespace Quarn::Brushwerk::Framework
