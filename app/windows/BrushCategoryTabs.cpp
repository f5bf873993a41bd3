#include "app/windows/BrushCategoryTabs.h"

#include "app/databinding/DataSource.h"

namespace Quarn::Brushwerk::Framework {

void Tabs::Relayout() {
  Object::Relayout();
  const Rect bounds = GetBounds();
  SetPosition(bounds.x, bounds.y);
}

void Tabs::OnDataSourceChanged(DataBinding::IDataSource* source) {
  if (auto* typed = dynamic_cast<DataBinding::TypedDataSource<int16_t>*>(source))
    SetSelectedIndex(typed->GetValue());
}

}  // namespace Quarn::Brushwerk::Framework
