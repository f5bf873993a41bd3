#include "app/framework/widgets/Flyout.h"

#include <algorithm>

#include "app/databinding/TypedDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "foundation/TVXStringUTF8.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework {

Flyout::Flyout(IFrameworkObject* parent)
    : Object(parent),
      EventResponder(""),
      flyoutWidth_("flyout-width", 0, this),
      flyoutHeight_("flyout-height", 0, this),
      holdTime_("hold-time", 500, this),
      default_("default", 0, this) {
  SetFlow(kFlowNone);
  // The strip starts closed, as its window does, so the first hold opens it.
  Object::Hide();
}

void Flyout::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  if (GetFlow() == kFlowNone) SetFlow(kFlowLeftToRight);
}

void Flyout::Create() {
  auto* button = dynamic_cast<Button*>(ItemFactory::CreateByTag("button", GetParent()));
  if (button != nullptr) {
    visibleButton_ = button;
    const Rect unset{ut::kUnsetLength, ut::kUnsetLength, ut::kUnsetLength, ut::kUnsetLength};
    button->InitDynamic(unset, Button::kKindIconic, nullptr, false);
    button->SetStyle(kStyleToolbox);
    button->GetClickAndHoldEvent().AddResponder(this);
    button->SetImageOverlay(L"toolbox/toolbox-flyout-overlay.png");
    button->SetHoldTime(holdTime_.GetValue());
  }
  Object::Create();
}

void Flyout::ApplyInitialState() {
  if (visibleButton_ != nullptr) {
    const int16_t index = default_.GetValue();
    auto it = GetChildren().begin();
    for (int16_t i = 0; i < index && it != GetChildren().end(); ++i) ++it;
    if (it != GetChildren().end())
      if (auto* model = dynamic_cast<Button*>(*it)) visibleButton_->CopyFrom(*model);
  }
  if (flyoutWidth_.GetValue() == 0 || flyoutHeight_.GetValue() == 0) {
    int32_t width = flyoutWidth_.GetValue(), height = flyoutHeight_.GetValue();
    for (IFrameworkObject* child : GetChildren()) {
      const Rect bounds = child->GetBounds();
      height = std::max(height, bounds.height);
      width += bounds.width + GetSpacingX();
    }
    flyoutWidth_.SetValue(width + 2 * GetSpacingX());
    flyoutHeight_.SetValue(height + 2 * GetIndentY());
  }
  LayoutChildren();
}

void Flyout::OnDataSourceChanged(db::IDataSource* source) {
  if (source == nullptr) return;
  auto* number = dynamic_cast<db::TypedDataSource<int16_t>*>(source);
  auto* text = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source);
  if (number == nullptr && text == nullptr) return;
  for (IFrameworkObject* child : GetChildren()) {
    auto* button = dynamic_cast<Button*>(child);
    if (button == nullptr) continue;
    const bool matches = number != nullptr
                             ? button->GetCommandId() == number->GetValue()
                             : text->GetValue() == TVXStringUTF8(button->GetCommandText().c_str());
    if (!matches) continue;
    if (visibleButton_ != nullptr) {
      visibleButton_->CopyFrom(*button);
      visibleButton_->Refresh();
    }
    break;
  }
  Hide();
}

void Flyout::Toggle() {
  if (IsVisible()) {
    Hide();
    return;
  }
  SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
  Show();
}

// Nothing else opens the strip: a hold on the visible button does.
void Flyout::OnClickAndHold(db::IEventSender*, db::IEventArguments*) {
  Toggle();
}

}  // namespace Quarn::Brushwerk::Framework
