// Buttons and labels without a native control, for the widget tests: the
// operations their peers provide do nothing.
#pragma once

#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"

namespace widget_doubles {

class HeadlessButton : public Quarn::Brushwerk::Framework::Button {
 public:
  explicit HeadlessButton(Quarn::Brushwerk::Framework::IFrameworkObject* parent) : Button(parent) {}
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
};

class HeadlessLabel : public Quarn::Brushwerk::Framework::Label {
 public:
  explicit HeadlessLabel(Quarn::Brushwerk::Framework::IFrameworkObject* parent) : Label(parent) {}
  void SetFont(int32_t, uint16_t) override {}
  void SetDisabledShade(float) override {}
  void RefreshAppearance() override {}
};

}  // namespace widget_doubles
