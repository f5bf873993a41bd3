#include "app/framework/widgets/CheckBox.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace {

constexpr uint32_t kCheckBoxTextStyle = 65;

}  // namespace

CheckBox::CheckBox(IFrameworkObject* parent) : Object(parent) {
  SetTextStyle(kCheckBoxTextStyle);
}

void CheckBox::OnEnabledSourceChanged(db::IDataSource* source) {
  Object::OnEnabledSourceChanged(source);
  // Deliberately past the modal state: a check box whose enabling source
  // says true is usable inside a modal session too.
  if (auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source)) {
    if (flag->GetValue())
      Enable();
    else
      Disable();
  }
}

db::TypedDataSource<bool>* CheckBox::GetBoolSource() {
  return dynamic_cast<db::TypedDataSource<bool>*>(GetDataSource());
}

bool CheckBox::ToggleSource() {
  db::TypedDataSource<bool>* state = GetBoolSource();
  if (state == nullptr) return false;
  state->SetValue(!state->GetValue());
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
