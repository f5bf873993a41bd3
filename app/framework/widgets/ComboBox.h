// The pop-up choice list of the layout files ("combo"): wide-text entries
// shown in a native pop-up menu, an optional caption label above it, and one
// bound data source holding the choice, as an index (a 16-bit source), as
// the entry's text (a wide-text source) or, for any other type, as the value
// the widget's formatter parses from the entry's text.
//
// The entries come from the element ("items": texts or "Table|Entry" keys
// separated by ";", ":" or ","; or the numbered "item_0" ... "item_255"),
// from a string table ("string-table", which wins), or from a list source
// ("items" = "data-source: name;") that may change at any time; "data-set"
// sets up a remembered list with its "-Content" and "-Selected" sources.
// The platform peer owns the native menu and reports the user's pick
// through CommitSelection. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSnapshot.h"
#include "app/framework/FormatterObject.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class ComboBox : public Object, public FormatterObject {
 public:
  explicit ComboBox(IFrameworkObject* parent);
  ~ComboBox() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Binds the formatter and the source, builds the menu, follows the list
  // source, makes the caption label and shows the current choice.
  void Create() override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }

  virtual void CreateLabel();
  // --- operations the platform peer provides ---
  virtual Rect GetMenuBounds() = 0;
  virtual Rect GetLabelBounds() = 0;
  virtual void RebuildMenu() = 0;
  // -1: nothing chosen.
  virtual void SetSelectedIndex(int16_t index) = 0;
  virtual int16_t GetSelectedIndex() = 0;
  // ---
  virtual void LoadStringTableEntries();
  // Chooses the first entry equal to `text`, or none.
  virtual void SelectText(const std::wstring& text);
  // Sets the caption (an existing label keeps its text).
  virtual void SetLabelText(const std::wstring& text) { SetCaption(text); }
  virtual std::wstring GetSelectedText();

  // The user's pick (0-based) into the bound source.
  void CommitSelection(int16_t index);

  const std::vector<std::wstring>& Entries() const { return entries_; }
  const std::wstring& GetStringTableName() const { return stringTable_; }
  const std::string& GetEntriesSourceName() const { return entriesSourceName_; }
  DataSet* GetDataSet() const { return dataSet_.get(); }
  IFrameworkObject* GetLabel() const { return label_; }

 private:
  // Keeps the entries in step with a list source.
  class DynamicEntriesListener : public DataBinding::IDataListener {
   public:
    explicit DynamicEntriesListener(ComboBox* owner) : owner_(owner) {}
    void OnDataChanged(DataBinding::IDataSource* source) override;

   private:
    ComboBox* owner_;
  };

  void ReadEntries(std::map<std::string, std::string>& attributes, const std::string& items);

  IFrameworkObject* label_ = nullptr;
  std::vector<std::wstring> entries_;
  std::wstring stringTable_;
  std::string entriesSourceName_;
  std::unique_ptr<DataSet> dataSet_;
  DynamicEntriesListener entriesListener_;
};

}  // namespace Quarn::Brushwerk::Framework
