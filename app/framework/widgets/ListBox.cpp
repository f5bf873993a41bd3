#include "app/framework/widgets/ListBox.h"

#include <sstream>

#include "app/databinding/DataSource.h"
#include "app/databinding/KeyedValue.h"
#include "app/framework/TableStrings.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework {

namespace list_box_detail {

using EntryList = db::TypedDataSource<std::vector<std::wstring>>;

std::wstring TrimmedWide(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

TVXStringUTF8 UpperCased(const std::wstring& text) {
  TVXStringUTF8 out(text);
  out.ToUpper();
  return out;
}

}  // namespace list_box_detail

namespace lbd = list_box_detail;

ListBox::ListBox(IFrameworkObject* parent) : Object(parent) {}

ListBox::~ListBox() = default;

void ListBox::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> std::string {
    const auto it = attributes.find(name);
    return it != attributes.end() ? it->second : std::string();
  };
  if (const std::string items = text("items"); !items.empty()) ReadItems(items);
  if (const std::string selected = text("selected"); !selected.empty()) {
    if (selected.find("data-source:") != std::string::npos) {
      selectedBinding_.Bind(selected, &selectedIndex_, this, &ListBox::OnSelectedSourceChanged);
    } else {
      std::istringstream in(selected);
      int32_t value = 0;
      if (in >> value) selectedIndex_ = value;
    }
  }
  if (const std::string filter = text("filter"); !filter.empty()) {
    if (filter.find("data-source:") != std::string::npos)
      filterBinding_.Bind(filter, &filter_, this, &ListBox::OnFilterSourceChanged);
    else
      filter_ = SystemStringToWString(filter);
  }
  if (const std::string name = text("onDoubleClick"); !name.empty())
    db::AttachResponderByName(nullptr, name, &doubleClick_);
  if (const std::string name = text("onRightClick"); !name.empty())
    db::AttachResponderByName(nullptr, name, &rightClick_);
}

void ListBox::ReadItems(const std::string& items) {
  const std::wstring wide = SystemStringToWString(items);
  if (wide.find(L"string-table:") != std::wstring::npos) {
    // Spaces around the name are layout formatting, not part of a table name.
    LoadStringTable(lbd::TrimmedWide(wide.substr(wide.find(L':') + 1)));
    return;
  }
  if (wide.find(L"data-source:") != std::wstring::npos) {
    std::string name;
    if (db::GetKeyedValue(items, "data-source:", ';', name)) SetDataSourceName(name);
    return;
  }
  const wchar_t* separators = L";:,";
  size_t at = 0;
  while ((at = wide.find_first_not_of(separators, at)) != std::wstring::npos) {
    const size_t end = wide.find_first_of(separators, at);
    entries_.push_back(wide.substr(at, end == std::wstring::npos ? end : end - at));
    at = end;
  }
}

void ListBox::LoadStringTable(const std::wstring& table) {
  const StringTables& tables = GetStringTables();
  const int32_t count = tables.SectionSize(table);
  for (int32_t id = 0; id < count; ++id)
    entries_.push_back(ut::GetTableStringByIndex(tables, table, id));
}

void ListBox::Create() {
  Object::Create();
  ApplyFilter();
  RefreshItems();
  // Unmapped: with no filter the rows and the indices agree.
  SetSelection(int16_t(selectedIndex_));
}

void ListBox::ApplyFilter() {
  if (filter_.empty()) {
    shownEntries_ = entries_;
    return;
  }
  const TVXStringUTF8 pattern = lbd::UpperCased(filter_);
  shownEntries_.clear();
  for (const std::wstring& entry : entries_) {
    if (lbd::UpperCased(entry).FindString(pattern, 0) >= 0) shownEntries_.push_back(entry);
  }
  // With nothing shown there is no first row to select; writing index 0
  // would select an entry the user cannot see.
  if (!shownEntries_.empty()) SelectShownEntry(0);
}

void ListBox::OnDoubleClick() {
  doubleClick_.Fire(this);
}

void ListBox::OnRightClick() {
  rightClick_.Fire(this);
}

void ListBox::OnSelectedSourceChanged(db::IDataSource* source) {
  auto* index = dynamic_cast<db::TypedDataSource<int32_t>*>(source);
  if (index == nullptr) return;
  SetSelection(int16_t(EntryToShownIndex(index->GetValue())));
}

void ListBox::OnFilterSourceChanged(db::IDataSource*) {
  ApplyFilter();
  RefreshItems();
}

void ListBox::OnDataSourceChanged(db::IDataSource* source) {
  auto* list = dynamic_cast<lbd::EntryList*>(source);
  if (list == nullptr) return;
  entries_ = list->GetValue();
  ApplyFilter();
  RefreshItems();
}

void ListBox::SelectShownEntry(int32_t row) {
  WriteSelected(ShownToEntryIndex(row));
}

void ListBox::WriteSelected(int32_t index) {
  if (db::TypedDataSource<int32_t>* source = selectedBinding_.GetTypedSource()) {
    source->SetValue(index);
    return;
  }
  selectedIndex_ = index;
}

int32_t ListBox::ShownToEntryIndex(int32_t row) const {
  if (filter_.empty()) return row;
  if (shownEntries_.empty() || row < 0) return 0;
  if (size_t(row) >= shownEntries_.size()) return row;
  const std::wstring& shown = shownEntries_[size_t(row)];
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] == shown) return int32_t(i);
  }
  return row;
}

int32_t ListBox::EntryToShownIndex(int32_t index) const {
  if (filter_.empty()) return index;
  if (index < 0 || size_t(index) >= entries_.size()) return index;
  const std::wstring& entry = entries_[size_t(index)];
  for (size_t i = 0; i < shownEntries_.size(); ++i) {
    if (shownEntries_[i] == entry) return int32_t(i);
  }
  return index;
}

}  // namespace Quarn::Brushwerk::Framework
