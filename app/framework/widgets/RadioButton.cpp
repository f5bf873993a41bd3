#include "app/framework/widgets/RadioButton.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

RadioButton::RadioButton(IFrameworkObject* parent)
    : Object(parent), commandId_("command-id", L"", this) {}

void RadioButton::OnDataSourceChanged(db::IDataSource* source) {
  if (auto* text = dynamic_cast<db::TypedDataSource<std::wstring>*>(source))
    SetChecked(text->GetValue() == commandId_.GetValue());
}

void RadioButton::WriteValueToSource() {
  if (auto* text = dynamic_cast<db::TypedDataSource<std::wstring>*>(GetDataSource()))
    text->SetValue(commandId_.GetValue());
}

}  // namespace Quarn::Brushwerk::Framework
