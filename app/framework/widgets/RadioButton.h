// The radio button of the layout files. There is no group object: every
// radio button bound to one wide-text data source belongs to one choice.
// Each button stands for its "command-id" text; a click writes that text
// into the source, and every button of the group shows itself checked
// exactly when the source holds its own text (case-sensitive). What the
// choice does is up to the source's other listeners.
//
// The checked state is not stored here: the platform peer keeps it in its
// native control (SetChecked, IsChecked) and calls WriteValueToSource on a
// click. A source of another type never sets the button and takes no
// writes. Main thread only.
#pragma once

#include <string>

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class RadioButton : public Object {
 public:
  explicit RadioButton(IFrameworkObject* parent);

  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  int32_t GetNormalWidth() override { return GetCaption().empty() ? 20 : 150; }
  int32_t GetSmallWidth() override { return GetCaption().empty() ? 20 : 80; }
  int32_t GetNormalHeight() override { return 20; }

  // --- operations the platform peer provides ---
  virtual void SetChecked(bool checked) = 0;
  virtual bool IsChecked() = 0;

  // Writes the "command-id" text into the bound wide-text source (which
  // stores and tells its listeners only when it differs).
  virtual void WriteValueToSource();

  std::wstring GetCommandId() const { return commandId_.GetValue(); }

 private:
  DataBinding::Attribute<std::wstring, Object> commandId_;
};

}  // namespace Quarn::Brushwerk::Framework
