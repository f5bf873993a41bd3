// Value snapshots and data sets: two helpers of the user-interface framework
// built on data sources.
//
// A value snapshot records the text form of every data source that the
// objects of one user-interface tree are bound to, and can write those texts
// back: a modal dialog captures before it runs and restores when the user
// cancels, so every value changed through its controls returns to what it
// was; on acceptance the snapshot is dropped.
//
// A data set gives a named group of presets two sources that controls bind
// to: "<name>-Content", the list of preset names (not persistent), and
// "<name>-Selected", the name of the selected preset (persistent). Choosing
// another preset applies it.
//
// The framework's objects and its presets files live above this layer. The
// framework installs what the snapshot walk needs of its objects and the
// presets files of the data sets (FrameworkTreeOperations); until it does,
// a capture collects nothing and reports it, and preset operations do
// nothing and return false.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/IDataSourceCollection.h"
#include "app/databinding/ListDataSource.h"
#include "platform/os/seams.h"

namespace Quarn::Brushwerk::Framework {

// A user-interface object of the framework (defined by the framework).
class IFrameworkObject;

class IPresetsSerializer;

// What the snapshots and the data sets need of the framework above
// (owner: framework), installed from its wiring. Null members: no object
// tree is walked and no data set has a presets file.
struct FrameworkTreeOperations {
  // The object's children, in layout order.
  std::vector<IFrameworkObject*> (*getChildren)(IFrameworkObject* object) = nullptr;
  // The object as a data listener (a run-time type test); null when it is none.
  DataBinding::IDataListener* (*asDataListener)(IFrameworkObject* object) = nullptr;
  // The presets serializer of the file named `name` (plus ".xml"), kept by
  // the framework for the rest of the run; null when it cannot be had.
  IPresetsSerializer* (*presetsSerializer)(const std::string& name) = nullptr;
};
BW_SEAM_TABLE(FrameworkTreeOperations, getChildren, asDataListener, presetsSerializer)

bool HasFrameworkTreeOperations();

// The presets file of one data set (the framework's presets serializer).
class IPresetsSerializer {
 public:
  virtual ~IPresetsSerializer() = default;
  // `out` becomes the names of the file's presets, in document order.
  virtual void ListPresetNames(std::vector<std::wstring>& out) = 0;
  // Gives the values stored under the preset to the bound sources.
  virtual void ApplyPreset(const std::wstring& presetName) = 0;
  // Stores the current values of the bound sources under the preset; the
  // serializer writes its file when it is next flushed.
  virtual void SavePreset(const std::wstring& presetName) = 0;
  // Removes the preset; written like a save.
  virtual void DeletePreset(const std::wstring& presetName) = 0;
};

// The framework's presets serializer of the file named `name`
// (FrameworkTreeOperations); null without one.
IPresetsSerializer* GetPresetsSerializer(const std::string& name);

// Captures or restores the text forms of the sources handed to it.
class DataSourceCollection : public DataBinding::IDataSourceCollection {
 public:
  using Action = void (DataSourceCollection::*)(DataBinding::IDataSourceSerializable* source);

  DataSourceCollection() = default;
  DataSourceCollection(const DataSourceCollection&) = delete;
  DataSourceCollection& operator=(const DataSourceCollection&) = delete;

  // Applies the action to a serialisable source; a null source, one
  // without a text form, or no action: nothing.
  void AddDataSource(DataBinding::IDataSource* source) override;

  void SetAction(Action action) { action_ = action; }
  // texts[source] = the source's text form (a second capture replaces it).
  void CaptureSource(DataBinding::IDataSourceSerializable* source);
  // The captured text given back to the source (FromText: stores and
  // notifies only when it differs); nothing for a source never captured.
  void RestoreSource(DataBinding::IDataSourceSerializable* source);

  size_t Count() const { return texts_.size(); }
  // The captured text of the source, or null.
  const std::wstring* TextOf(DataBinding::IDataSourceSerializable* source) const;

 private:
  Action action_ = nullptr;
  std::map<DataBinding::IDataSourceSerializable*, std::wstring> texts_;
};

// Hands the bound source of every object of the tree to the collection,
// children before their parent, depth first in layout order.
void WalkDataSources(DataSourceCollection* collection, IFrameworkObject* object);

// The holder a modal dialog keeps while it runs.
class ValueSnapshot {
 public:
  ValueSnapshot() = default;
  ~ValueSnapshot() { Discard(); }
  ValueSnapshot(const ValueSnapshot&) = delete;
  ValueSnapshot& operator=(const ValueSnapshot&) = delete;

  // The tree to snapshot (not owned); drops nothing.
  void Init(IFrameworkObject* root) { root_ = root; }
  // Replaces any capture by a new one of the tree. False when the
  // framework's tree operations are not installed (nothing was captured).
  bool Capture();
  // Gives every captured text back to its source (may be repeated). A text
  // that no longer parses throws BadConversion; the rest is not restored.
  void Restore();
  // Drops the capture.
  void Discard();

  bool HasCapture() const { return collection_ != nullptr; }
  const DataSourceCollection* Collection() const { return collection_.get(); }

 private:
  std::unique_ptr<DataSourceCollection> collection_;
  IFrameworkObject* root_ = nullptr;
};

// A named group of presets with its content and selection sources.
class DataSet {
 public:
  using ContentSource = DataBinding::DataSource<std::vector<std::wstring>>;
  using SelectedSource = DataBinding::DataSource<std::wstring>;

  DataSet() = default;
  // Deletes both sources: the selection is written to the preferences and
  // both names leave the registry.
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  // Creates the two sources (once; a second call does nothing). With an
  // empty default the selection starts at the first preset of the file.
  void Init(const std::string& name, const std::wstring& defaultSelection);

  // The preset names become those of the presets file; false (list
  // unchanged) when there is no presets file to ask.
  bool ReloadPresetNames();
  // The content source takes the preset names (notifies only on change).
  void PublishPresetNames();
  // Called by the control bound to the selection when it changes: a
  // DataSource<std::wstring> publishes the names and applies the preset
  // its value names; any other source is ignored.
  void OnSelectedChanged(DataBinding::IDataSource* source);

  // The presets file's operations; false when there is no presets file.
  bool ApplyPreset(const std::wstring& presetName);
  bool SavePreset(const std::wstring& presetName);
  bool DeletePreset(const std::wstring& presetName);

  const std::string& GetName() const { return name_; }
  const std::string& GetContentName() const { return contentName_; }
  const std::string& GetSelectedName() const { return selectedName_; }
  const std::vector<std::wstring>& GetPresetNames() const { return presetNames_; }
  ContentSource* GetContentSource() const { return content_.get(); }
  SelectedSource* GetSelectedSource() const { return selected_.get(); }

 private:
  std::string name_;
  std::string contentName_;
  std::string selectedName_;
  std::vector<std::wstring> presetNames_;
  std::unique_ptr<ContentSource> content_;
  std::unique_ptr<SelectedSource> selected_;
};

// Tests: forget the installed tree operations and presets provider.
void reset_framework_hooks_for_tests();

}  // namespace Quarn::Brushwerk::Framework
