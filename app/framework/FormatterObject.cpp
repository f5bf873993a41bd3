#include "app/framework/FormatterObject.h"

#include <array>
#include <sstream>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/databinding/TypedDataSource.h"

namespace Quarn::Brushwerk::Framework {

namespace db = DataBinding;

namespace {

const std::string& DefaultSourceFor(const std::string& format) {
  struct Row {
    const char* format;
    const std::string* source;
  };
  static const std::array<Row, 6> kRows = {{{"percent", &db::kDefaultPercentFormatterSource},
                                            {"log", &db::kDefaultExpFormatterSource},
                                            {"float", &db::kDefaultFloatFormatterSource},
                                            {"degrees", &db::kDefaultDegreeFormatterSource},
                                            {"path", &db::kDefaultPathFormatterSource},
                                            {"preset", &db::kDefaultPresetFormatterSource}}};
  for (const Row& row : kRows)
    if (format == row.format) return *row.source;
  return db::kDefaultStringFormatterSource;
}

// Standard stream extraction, as the limits were always read; a text that
// does not start with a number gives nothing.
bool ReadFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  float value = 0;
  in >> value;
  if (in.fail()) return false;
  out = value;
  return true;
}

}  // namespace

// The change listener leaves its source as it goes.
FormatterObject::~FormatterObject() = default;

void FormatterObject::FormatterChangeListener::OnDataChanged(IDataSource*) {
  if (owner_ != nullptr) owner_->OnDataChanged(owner_->GetDataSource());
}

void FormatterObject::ReadFormatterAttributes(std::map<std::string, std::string>& attributes) {
  sourceName_ = attributes["format-source"];
  if (sourceName_.empty()) sourceName_ = DefaultSourceFor(attributes["format"]);
  minimum_ = attributes["min"];
  maximum_ = attributes["max"];
  step_ = attributes["step"];
  precision_ = attributes["precision"];
}

void FormatterObject::ConnectFormatter(db::IDataListener* owner) {
  listener_ = std::make_unique<FormatterChangeListener>(owner);
  AttachFormatSource();
  INumericalMaskDataFormatter* numeric = GetNumericalFormatter();
  if (numeric == nullptr) return;
  float value = 0;
  if (ReadFloat(minimum_, value)) numeric->SetMinimum(value);
  if (ReadFloat(maximum_, value)) numeric->SetMaximum(value);
  if (ReadFloat(step_, value)) numeric->SetStep(value);
  if (ReadFloat(precision_, value)) numeric->SetPrecision(static_cast<int16_t>(value));
}

void FormatterObject::AttachFormatSource() {
  if (IDataSource* old = listener_->GetDataSource()) old->RemoveListener(listener_.get());
  if (IDataSource* source = db::FindOrCreateDataSource(db::GetDataSourceCollection(), sourceName_))
    source->AddListener(listener_.get(), true);
}

IDataFormatter* FormatterObject::GetFormatter() const {
  // Through the listener: a source that goes clears the listener's pointer.
  if (listener_ == nullptr) return nullptr;
  auto* typed = dynamic_cast<db::TypedDataSource<IDataFormatter*>*>(listener_->GetDataSource());
  return typed != nullptr ? typed->GetValue() : nullptr;
}

INumericalMaskDataFormatter* FormatterObject::GetNumericalFormatter() const {
  return dynamic_cast<INumericalMaskDataFormatter*>(GetFormatter());
}

std::wstring FormatterObject::Format(IDataSource* source, IFormatHost* host) {
  IDataFormatter* formatter = GetFormatter();
  return formatter != nullptr ? formatter->Format(source, host) : std::wstring();
}

void FormatterObject::Parse(const std::wstring& text, IDataSource* source) {
  if (IDataFormatter* formatter = GetFormatter()) formatter->Parse(text, source);
}

}  // namespace Quarn::Brushwerk::Framework
