// The check box of the layout files: a two-state control whose state is the
// boolean data source named by "data-source". It fires no events: a click
// sets the source to the opposite of what it holds, and every control bound
// to that source (this one among them) follows from the notification. It
// keeps no state of its own.
//
// The platform peer derives from it, makes the native control, shows the
// source's value in it and hands clicks to ToggleSource. A check box
// follows its enabling source even while a modal session holds other
// objects disabled. Main thread only.
#pragma once

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class CheckBox : public Object {
 public:
  explicit CheckBox(IFrameworkObject* parent);

  // 150 x 20 with a caption, 20 x 20 without; the small width is 80 with a
  // caption (the peer answers its own).
  int32_t GetNormalWidth() override { return GetCaption().empty() ? 20 : 150; }
  int32_t GetSmallWidth() override { return GetCaption().empty() ? 20 : 80; }
  int32_t GetNormalHeight() override { return 20; }
  void OnEnabledSourceChanged(DataBinding::IDataSource* source) override;
  // The peer shows the state source's value in OnDataSourceChanged.
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }

  // The click: the bound boolean source takes the opposite value. False
  // (nothing written) without a boolean source, so the peer leaves the
  // click to the native control.
  bool ToggleSource();
  // The bound boolean source; null when none or of another type.
  DataBinding::TypedDataSource<bool>* GetBoolSource();
};

}  // namespace Quarn::Brushwerk::Framework
