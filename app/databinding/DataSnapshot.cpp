#include "app/databinding/DataSnapshot.h"

namespace Quarn::Brushwerk::Framework {

using DataBinding::IDataListener;
using DataBinding::IDataSource;
using DataBinding::IDataSourceSerializable;

bool HasFrameworkTreeOperations() {
  const auto& t = bw::seams::current<FrameworkTreeOperations>();
  return t.getChildren != nullptr && t.asDataListener != nullptr;
}

IPresetsSerializer* GetPresetsSerializer(const std::string& name) {
  auto provider = bw::seams::current<FrameworkTreeOperations>().presetsSerializer;
  return provider != nullptr ? provider(name) : nullptr;
}

void reset_framework_hooks_for_tests() {
  bw::seams::clear<FrameworkTreeOperations>();
}

// ---- DataSourceCollection ----------------------------------------------------------

void DataSourceCollection::AddDataSource(IDataSource* source) {
  if (source == nullptr || action_ == nullptr) return;
  auto* serializable = dynamic_cast<IDataSourceSerializable*>(source);
  if (serializable == nullptr) return;
  (this->*action_)(serializable);
}

void DataSourceCollection::CaptureSource(IDataSourceSerializable* source) {
  std::wstring text;
  source->ToText(text);
  texts_[source] = std::move(text);
}

void DataSourceCollection::RestoreSource(IDataSourceSerializable* source) {
  auto it = texts_.find(source);
  if (it == texts_.end()) return;
  const std::wstring text = it->second;  // FromText may reach back into the collection
  source->FromText(text);
}

const std::wstring* DataSourceCollection::TextOf(IDataSourceSerializable* source) const {
  auto it = texts_.find(source);
  return it == texts_.end() ? nullptr : &it->second;
}

void WalkDataSources(DataSourceCollection* collection, IFrameworkObject* object) {
  if (collection == nullptr || object == nullptr || !HasFrameworkTreeOperations()) return;
  const auto& ops = bw::seams::current<FrameworkTreeOperations>();
  const std::vector<IFrameworkObject*> children = ops.getChildren(object);
  for (IFrameworkObject* child : children) WalkDataSources(collection, child);
  if (IDataListener* listener = ops.asDataListener(object)) listener->CollectDataSource(collection);
}

// ---- ValueSnapshot -------------------------------------------------------------------

bool ValueSnapshot::Capture() {
  collection_ = std::make_unique<DataSourceCollection>();
  collection_->SetAction(&DataSourceCollection::CaptureSource);
  if (!HasFrameworkTreeOperations()) return false;
  WalkDataSources(collection_.get(), root_);
  return true;
}

void ValueSnapshot::Restore() {
  if (!collection_) return;
  collection_->SetAction(&DataSourceCollection::RestoreSource);
  WalkDataSources(collection_.get(), root_);
}

void ValueSnapshot::Discard() {
  collection_.reset();
}

// ---- DataSet --------------------------------------------------------------------------

DataSet::~DataSet() {
  content_.reset();
  selected_.reset();
}

void DataSet::Init(const std::string& name, const std::wstring& defaultSelection) {
  if (content_ || selected_) return;
  name_ = name;
  contentName_ = name + "-Content";
  content_ = std::make_unique<ContentSource>(contentName_, std::vector<std::wstring>(), false);

  std::wstring initial = defaultSelection;
  if (initial.empty()) {
    if (presetNames_.empty()) ReloadPresetNames();
    if (!presetNames_.empty()) initial = presetNames_.front();
  }
  selectedName_ = name + "-Selected";
  selected_ = std::make_unique<SelectedSource>(selectedName_, initial, true);
}

bool DataSet::ReloadPresetNames() {
  IPresetsSerializer* presets = GetPresetsSerializer(name_);
  if (presets == nullptr) return false;
  presets->ListPresetNames(presetNames_);
  return true;
}

void DataSet::PublishPresetNames() {
  if (content_) content_->SetValue(presetNames_);
}

void DataSet::OnSelectedChanged(IDataSource* source) {
  auto* selected = dynamic_cast<SelectedSource*>(source);
  if (selected == nullptr) return;
  if (presetNames_.empty()) ReloadPresetNames();
  PublishPresetNames();
  const std::wstring presetName = selected->GetValue();
  ApplyPreset(presetName);
}

bool DataSet::ApplyPreset(const std::wstring& presetName) {
  IPresetsSerializer* presets = GetPresetsSerializer(name_);
  if (presets == nullptr) return false;
  presets->ApplyPreset(presetName);
  return true;
}

bool DataSet::SavePreset(const std::wstring& presetName) {
  IPresetsSerializer* presets = GetPresetsSerializer(name_);
  if (presets == nullptr) return false;
  presets->SavePreset(presetName);
  return true;
}

bool DataSet::DeletePreset(const std::wstring& presetName) {
  IPresetsSerializer* presets = GetPresetsSerializer(name_);
  if (presets == nullptr) return false;
  presets->DeletePreset(presetName);
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
