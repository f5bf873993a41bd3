// The single-selection text list of the layout files ("list"). Its entries
// come from the element ("items": texts separated by ";", ":" or ","), from a
// string table ("items" = "string-table:Name") or from a list source ("items"
// = "data-source: name;"). A filter text (given, or bound to a wide-text
// source) narrows the shown rows to the entries containing it, ignoring case.
//
// The selection is an index into the full list, kept in step with a bound
// 32-bit source ("selected"); the peer's rows are positions in the shown
// list, and ShownToEntryIndex/EntryToShownIndex map between the two. Nothing
// is selected (-1) until the layout, the source or the user says otherwise.
// The platform peer owns the native list and reports the user's pick through
// SelectShownEntry and double clicks through OnDoubleClick. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/Event.h"
#include "app/framework/Attribute.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class ListBox : public Object, public DataBinding::IEventSender {
 public:
  explicit ListBox(IFrameworkObject* parent);
  ~ListBox() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Connects the entries' source, filters, and shows the selected index.
  void Create() override;
  // A list of wide texts replaces every entry; the selected index stays.
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }

  virtual void ApplyFilter();
  // --- operations the platform peer provides ---
  // Shows the shown entries again, row by row.
  virtual void RefreshItems() = 0;
  // ---
  // Appends every entry of the named string table, in the table's order.
  virtual void LoadStringTable(const std::wstring& table);
  // --- operations the platform peer provides ---
  // Selects that row of the shown list alone and scrolls it into view; -1
  // (or any row that is not shown) selects nothing.
  virtual void SetSelection(int16_t row) = 0;
  virtual int16_t GetSelection() = 0;
  // ---
  virtual void OnDoubleClick();
  // The entry point for whatever handles right clicks on the list.
  virtual void OnRightClick();
  virtual void OnSelectedSourceChanged(DataBinding::IDataSource* source);
  virtual void OnFilterSourceChanged(DataBinding::IDataSource* source);

  // The user picked `row` of the shown list.
  void SelectShownEntry(int32_t row);
  int32_t ShownToEntryIndex(int32_t row) const;
  int32_t EntryToShownIndex(int32_t index) const;

  const std::vector<std::wstring>& ShownEntries() const { return shownEntries_; }
  const std::vector<std::wstring>& Entries() const { return entries_; }
  const std::wstring& Filter() const { return filter_; }
  int32_t SelectedIndex() const { return selectedIndex_; }
  DataBinding::EventDoubleClick& DoubleClickEvent() { return doubleClick_; }
  DataBinding::EventRightClick& RightClickEvent() { return rightClick_; }

 private:
  void ReadItems(const std::string& items);
  // Into the bound source when there is one, else straight into the index.
  void WriteSelected(int32_t index);

  std::vector<std::wstring> shownEntries_;
  std::vector<std::wstring> entries_;
  std::wstring filter_;
  DataBinding::AttributeBinding<int32_t, ListBox> selectedBinding_;
  DataBinding::AttributeBinding<std::wstring, ListBox> filterBinding_;
  int32_t selectedIndex_ = -1;
  DataBinding::EventDoubleClick doubleClick_;
  DataBinding::EventRightClick rightClick_;
};

}  // namespace Quarn::Brushwerk::Framework
