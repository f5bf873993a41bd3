// The second base of the widgets that show or edit a value as text (the
// masked edit field, the label, the combo box): it reads which formatter to
// use from the layout element ("format-source", else a "format" keyword
// naming one of the default formatter sources), finds the formatter as the
// value of that named source, hands "min", "max", "step" and "precision"
// to a numeric formatter, and keeps listening to the source so that the
// widget formats its value again when the formatter changes. Format and
// Parse forward to the current formatter; without one the text is empty
// and nothing is parsed.
//
// A limit text that is not a number is skipped and logged, so one typo
// costs that limit only, never the layout. The formatter source belongs to
// the data-source collection; the change listener is owned here and leaves
// that source when this object goes. Main thread only.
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

  // From the owner's Create: listens to the formatter source (told at once)
  // and hands the limits to a numeric formatter. `owner` is told of each
  // formatter change as a change of its own data source.
  void ConnectFormatter(DataBinding::IDataListener* owner);
  // Switches to the formatter of the named source and connects again.
  void SetFormatSource(const std::string& name);

  // The formatter source's formatter; null before connecting or while the
  // source holds none.
  IDataFormatter* GetFormatter() const;
  INumericalMaskDataFormatter* GetNumericalFormatter() const;
  const std::string& GetFormatSourceName() const { return sourceName_; }

 private:
  class FormatterChangeListener : public DataBinding::IDataListener {
   public:
    explicit FormatterChangeListener(DataBinding::IDataListener* owner) : owner_(owner) {}
    void OnDataChanged(IDataSource* source) override;

   private:
    DataBinding::IDataListener* owner_;
  };

  IDataSource* FormatSource() const;
  void AttachFormatSource();
  void HandLimitsOver();

  std::unique_ptr<FormatterChangeListener> listener_;
  std::string sourceName_;
  std::string minimum_, maximum_, step_, precision_;
};

}  // namespace Quarn::Brushwerk::Framework
