// The formatter half of the widgets that show or edit a value as text (the
// label, the combo box, the masked edit): it reads from the layout element
// which value formatter to use ("format-source", else a shared default
// chosen by "format"), finds it through its named formatter source (a
// DataSource<IDataFormatter*>), hands the numeric limits "min", "max",
// "step" and "precision" to a numeric formatter, and keeps listening to the
// formatter source, so that a new formatter there makes the widget format
// its own value again.
//
// The formatter source belongs to the data-source collection; the change
// listener is owned here and leaves that source when this object goes.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataListener.h"
#include "app/databinding/Formatters.h"

namespace Quarn::Brushwerk::Framework {

class FormatterObject : public IDataFormatter {
 public:
  FormatterObject() = default;
  ~FormatterObject() override;
  FormatterObject(const FormatterObject&) = delete;
  FormatterObject& operator=(const FormatterObject&) = delete;

  // The empty text without a formatter.
  std::wstring Format(IDataSource* source, IFormatHost* host = nullptr) override;
  // Nothing without a formatter.
  void Parse(const std::wstring& text, IDataSource* source) override;
  virtual void ReadFormatterAttributes(std::map<std::string, std::string>& attributes);

  // From the widget's Create: `owner` is the widget's listener part; each
  // change of the formatter source notifies it with its own data source.
  void ConnectFormatter(DataBinding::IDataListener* owner);
  // The formatter source's formatter; null before connecting or while the
  // source holds none.
  IDataFormatter* GetFormatter() const;
  INumericalMaskDataFormatter* GetNumericalFormatter() const;
  const std::string& GetFormatterSourceName() const { return sourceName_; }

 private:
  class FormatterChangeListener : public DataBinding::IDataListener {
   public:
    explicit FormatterChangeListener(DataBinding::IDataListener* owner) : owner_(owner) {}
    void OnDataChanged(IDataSource* source) override;

   private:
    DataBinding::IDataListener* owner_;
  };

  void AttachFormatSource();

  std::unique_ptr<FormatterChangeListener> listener_;
  std::string sourceName_;
  std::string minimum_, maximum_, step_, precision_;
};

}  // namespace Quarn::Brushwerk::Framework
