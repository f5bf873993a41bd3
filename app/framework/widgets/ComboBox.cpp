#include "app/framework/widgets/ComboBox.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/TableStrings.h"
#include "app/framework/widgets/Label.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework {

namespace combo_box_detail {

using EntryList = db::TypedDataSource<std::vector<std::wstring>>;

// The localised text of a "Table|Entry" key; any other text as it is.
std::wstring LookedUp(const std::string& text) {
  return ut::GetTableStringWide(GetStringTables(), SystemStringToWString(text), L'|');
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The tokens of an "items" text, up to the first that is empty once its
// spaces are trimmed.
std::vector<std::string> Tokens(const std::string& items) {
  std::vector<std::string> out;
  const char* separators = ";:,";
  size_t at = 0;
  while (true) {
    at = items.find_first_not_of(separators, at);
    if (at == std::string::npos) break;
    const size_t end = items.find_first_of(separators, at);
    std::string token = Trimmed(items.substr(at, end == std::string::npos ? end : end - at));
    if (token.empty()) break;
    out.push_back(std::move(token));
    if (end == std::string::npos) break;
    at = end;
  }
  return out;
}

}  // namespace combo_box_detail

namespace cbd = combo_box_detail;

ComboBox::ComboBox(IFrameworkObject* parent) : Object(parent), entriesListener_(this) {}

ComboBox::~ComboBox() {
  if (db::IDataSource* source = entriesListener_.GetDataSource())
    source->RemoveListener(&entriesListener_);
}

void ComboBox::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  ReadFormatterAttributes(attributes);
  const std::string defaultText = attributes["default"];
  std::string items = attributes["items"];
  const std::string& dataSet = attributes["data-set"];
  if (!dataSet.empty()) {
    dataSet_ = std::make_unique<DataSet>();
    dataSet_->Init(dataSet, SystemStringToWString(defaultText));
    items = "data-source:" + dataSet_->GetContentName() + ";";
    SetDataSourceName(dataSet_->GetSelectedName());
  }
  const std::string& table = attributes["string-table"];
  if (table.empty()) {
    ReadEntries(attributes, items);
  } else {
    stringTable_ = SystemStringToWString(table);
    LoadStringTableEntries();
  }
}

void ComboBox::ReadEntries(std::map<std::string, std::string>& attributes,
                           const std::string& items) {
  if (items.empty()) {
    for (int i = 0; i <= 255; ++i) {
      const auto it = attributes.find("item_" + std::to_string(i));
      if (it == attributes.end() || it->second.empty()) break;
      entries_.push_back(cbd::LookedUp(it->second));
    }
    return;
  }
  const size_t reference = items.find("data-source:");
  if (reference == std::string::npos) {
    for (const std::string& token : cbd::Tokens(items)) entries_.push_back(cbd::LookedUp(token));
    return;
  }
  const size_t start = reference + std::string("data-source:").size();
  const size_t end = items.find(';', start);
  if (end == std::string::npos) return;
  entriesSourceName_ = cbd::Trimmed(items.substr(start, end - start));
  if (entriesSourceName_.empty()) return;
  auto* list = dynamic_cast<cbd::EntryList*>(
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), entriesSourceName_));
  if (list != nullptr)
    entries_.insert(entries_.end(), list->GetValue().begin(), list->GetValue().end());
}

void ComboBox::LoadStringTableEntries() {
  const StringTables& tables = GetStringTables();
  const int32_t count = tables.SectionSize(stringTable_);
  for (int32_t id = 0; id < count; ++id)
    entries_.push_back(ut::GetTableStringByIndex(tables, stringTable_, id));
}

void ComboBox::Create() {
  ConnectFormatter(this);
  Object::Create();
  RebuildMenu();
  const std::string& name = !entriesSourceName_.empty() ? entriesSourceName_ : GetDataSourceName();
  if (!name.empty()) {
    if (db::IDataSource* source = db::FindOrCreateDataSource(db::GetDataSourceCollection(), name))
      source->AddListener(&entriesListener_, true);
  }
  CreateLabel();
  OnDataSourceChanged(GetDataSource());
}

void ComboBox::CreateLabel() {
  const std::wstring caption = GetCaption();
  if (caption.empty()) return;
  const Rect bounds = GetLabelBounds();
  auto* label = dynamic_cast<Label*>(ItemFactory::CreateByTag("label", this));
  if (label == nullptr) return;
  label_ = label;
  label->CreateWithText(caption, bounds);
}

void ComboBox::OnDataSourceChanged(db::IDataSource* source) {
  if (auto* index = dynamic_cast<db::TypedDataSource<int16_t>*>(source)) {
    SetSelectedIndex(index->GetValue());
  } else if (auto* text = dynamic_cast<db::TypedDataSource<std::wstring>*>(source)) {
    SelectText(text->GetValue());
  } else {
    SelectText(Format(source));
  }
  if (dataSet_) dataSet_->OnSelectedChanged(source);
}

void ComboBox::SelectText(const std::wstring& text) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] == text) {
      SetSelectedIndex(int16_t(i));
      return;
    }
  }
  SetSelectedIndex(-1);
}

std::wstring ComboBox::GetSelectedText() {
  const int16_t index = GetSelectedIndex();
  if (entries_.empty() || index < 0 || size_t(index) >= entries_.size()) return {};
  return entries_[size_t(index)];
}

void ComboBox::CommitSelection(int16_t index) {
  db::IDataSource* source = GetDataSource();
  const bool inside = index >= 0 && size_t(index) < entries_.size();
  if (auto* number = dynamic_cast<db::TypedDataSource<int16_t>*>(source)) {
    number->SetValue(index);
  } else if (auto* text = dynamic_cast<db::TypedDataSource<std::wstring>*>(source)) {
    text->SetValue(inside ? entries_[size_t(index)] : std::wstring());
  } else if (inside) {
    Parse(entries_[size_t(index)], source);
  }
}

void ComboBox::DynamicEntriesListener::OnDataChanged(db::IDataSource* source) {
  auto* list = dynamic_cast<cbd::EntryList*>(source);
  if (list == nullptr) return;
  owner_->entries_ = list->GetValue();
  owner_->RebuildMenu();
  if (db::IDataSource* bound = owner_->GetDataSource()) owner_->OnDataSourceChanged(bound);
}

}  // namespace Quarn::Brushwerk::Framework
