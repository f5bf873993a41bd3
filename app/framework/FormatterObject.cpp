#include "app/framework/FormatterObject.h"

#include <cstdio>
#include <sstream>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace {

struct FormatKeyword {
  const char* keyword;
  const std::string* source;
};

// The first match wins; anything else is the string formatter.
const FormatKeyword kFormatKeywords[] = {
    {"percent", &db::kDefaultPercentFormatterSource},
    {"log", &db::kDefaultExpFormatterSource},
    {"float", &db::kDefaultFloatFormatterSource},
    {"degrees", &db::kDefaultDegreeFormatterSource},
    {"path", &db::kDefaultPathFormatterSource},
    {"preset", &db::kDefaultPresetFormatterSource},
};

// The whole text must be a number: "1,5" or " 1" is no limit at all.
bool read_limit(const std::string& text, float& out) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> std::noskipws >> out;
  if (!in.fail() && in.peek() == std::char_traits<char>::eof()) return true;
  std::fprintf(stderr, "brushwerk: formatter limit \"%s\" is not a number; ignored\n",
               text.c_str());
  return false;
}

}  // namespace

void FormatterObject::FormatterChangeListener::OnDataChanged(IDataSource*) {
  if (owner_ != nullptr) owner_->OnDataChanged(owner_->GetDataSource());
}

// The change listener leaves its source itself; a source that died first
// has detached it already.
FormatterObject::~FormatterObject() = default;

// Through the listener: a source that goes clears the listener's pointer.
IDataSource* FormatterObject::FormatSource() const {
  return listener_ != nullptr ? listener_->GetDataSource() : nullptr;
}

void FormatterObject::ReadFormatterAttributes(std::map<std::string, std::string>& attributes) {
  sourceName_ = attributes["format-source"];
  if (sourceName_.empty()) {
    const std::string& format = attributes["format"];
    sourceName_ = db::kDefaultStringFormatterSource;
    for (const FormatKeyword& row : kFormatKeywords)
      if (format == row.keyword) {
        sourceName_ = *row.source;
        break;
      }
  }
  minimum_ = attributes["min"];
  maximum_ = attributes["max"];
  step_ = attributes["step"];
  precision_ = attributes["precision"];
}

void FormatterObject::ConnectFormatter(db::IDataListener* owner) {
  listener_ = std::make_unique<FormatterChangeListener>(owner);
  AttachFormatSource();
  HandLimitsOver();
}

void FormatterObject::SetFormatSource(const std::string& name) {
  sourceName_ = name;
  if (listener_ != nullptr) {
    AttachFormatSource();
    HandLimitsOver();
  }
}

void FormatterObject::AttachFormatSource() {
  if (IDataSource* previous = FormatSource()) previous->RemoveListener(listener_.get());
  if (IDataSource* source = db::FindOrCreateDataSource(db::GetDataSourceCollection(), sourceName_))
    source->AddListener(listener_.get(), true);
}

void FormatterObject::HandLimitsOver() {
  INumericalMaskDataFormatter* numeric = GetNumericalFormatter();
  if (numeric == nullptr) return;
  float value = 0;
  if (!minimum_.empty() && read_limit(minimum_, value)) numeric->SetMinimum(value);
  if (!maximum_.empty() && read_limit(maximum_, value)) numeric->SetMaximum(value);
  if (!step_.empty() && read_limit(step_, value)) numeric->SetStep(value);
  if (!precision_.empty() && read_limit(precision_, value))
    numeric->SetPrecision(static_cast<int16_t>(value));
}

IDataFormatter* FormatterObject::GetFormatter() const {
  auto* holder = dynamic_cast<db::TypedDataSource<IDataFormatter*>*>(FormatSource());
  return holder != nullptr ? holder->GetValue() : nullptr;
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
