#include "app/databinding/DataSourceRegistry.h"

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceSerializer.h"
#include "foundation/TextEncoding.h"

#include <unistd.h>
#include <algorithm>
#include <cassert>

namespace Quarn::Brushwerk::DataBinding {
namespace {

struct RegistryState {
  DataSourceRegistry* registry = nullptr;
  DataSourceFactory automaticFactory = nullptr;
  DataSourceFactory proxyFactory = nullptr;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

// Debug builds catch use of the registry off the main thread (from a
// parallel painting region, for instance).
[[maybe_unused]] bool OnMainThread() {
  return gettid() == getpid();
}
#define BW_ASSERT_MAIN_THREAD() \
  assert(OnMainThread() && "the data-source registry is used from the main thread only")

}  // namespace

void DataSourceRegistry::Add(INamedDataSource* source) {
  BW_ASSERT_MAIN_THREAD();
  if (source == nullptr) return;
  const std::string name = source->GetName();
  if (!name.empty()) {
    INamedDataSource*& slot = sources_[name];
    if (slot != nullptr && slot != source) shadowed_.insert(slot);
    slot = source;
    shadowed_.erase(source);
    auto waiting = waiting_.find(name);
    if (waiting != waiting_.end()) {
      std::vector<IDataListener*> listeners = std::move(waiting->second);
      waiting_.erase(waiting);
      for (IDataListener* l : listeners) source->AddListener(l, true);
    }
  }
  if (loaded_) source->LoadPreference();
}

void DataSourceRegistry::Remove(INamedDataSource* source) {
  if (source == nullptr) return;
  shadowed_.erase(source);
  const std::string& name = source->GetName();
  if (name.empty()) return;
  auto it = sources_.find(name);
  if (it != sources_.end() && it->second == source) sources_.erase(it);
}

INamedDataSource* DataSourceRegistry::Find(const std::string& name) const {
  auto it = sources_.find(name);
  return it == sources_.end() ? nullptr : it->second;
}

size_t DataSourceRegistry::WaitingCount(const std::string& name) const {
  auto it = waiting_.find(name);
  return it == waiting_.end() ? 0 : it->second.size();
}

DataSourceRegistry* GetDataSourceCollection() {
  BW_ASSERT_MAIN_THREAD();
  RegistryState& s = State();
  if (s.registry == nullptr) s.registry = new DataSourceRegistry;
  return s.registry;
}

DataSourceRegistry* ExistingDataSourceCollection() {
  return State().registry;
}

void SetAutomaticDataSourceFactory(DataSourceFactory factory) {
  State().automaticFactory = factory;
}
void SetProxyDataSourceFactory(DataSourceFactory factory) {
  State().proxyFactory = factory;
}

IDataSource* FindOrCreateDataSource(DataSourceRegistry* registry, const std::string& name) {
  BW_ASSERT_MAIN_THREAD();
  if (registry == nullptr) return nullptr;
  if (INamedDataSource* found = registry->Find(name)) return found;
  RegistryState& s = State();
  if (s.automaticFactory != nullptr) {
    if (IDataSource* made = s.automaticFactory(name)) return made;
  }
  return s.proxyFactory != nullptr ? s.proxyFactory(name) : nullptr;
}

IDataSource* FindOrCreateDataSourceW(DataSourceRegistry* registry, const std::wstring& name) {
  return FindOrCreateDataSource(registry, WStringToSystemString(name));
}

void WaitForDataSource(DataSourceRegistry* registry, const std::string& name,
                       IDataListener* listener) {
  if (registry == nullptr || listener == nullptr) return;
  if (registry->sources_.count(name) != 0) return;
  std::vector<IDataListener*>& list = registry->waiting_[name];
  if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void StopWaitingForDataSource(DataSourceRegistry* registry, IDataListener* listener) {
  if (registry == nullptr) return;
  for (auto it = registry->waiting_.begin(); it != registry->waiting_.end();) {
    std::erase(it->second, listener);
    it = it->second.empty() ? registry->waiting_.erase(it) : std::next(it);
  }
}

void LoadAllDataSources(DataSourceRegistry* registry) {
  if (registry == nullptr) return;
  // Walk over snapshots of the map, so that sources may come and go while
  // they load; a source registered meanwhile is taken by the next round.
  std::set<INamedDataSource*> done;
  const PreferenceLookupBatch batch;
  for (;;) {
    std::vector<std::string> names;
    for (const auto& [name, source] : registry->sources_) {
      if (!done.count(source)) names.push_back(name);
    }
    if (names.empty()) break;
    for (const std::string& name : names) {
      INamedDataSource* source = registry->Find(name);
      if (source == nullptr || !done.insert(source).second) continue;
      source->LoadPreference();
    }
  }
  registry->loaded_ = true;
}

void DestroyDataSourceCollection(DataSourceRegistry* registry) {
  if (registry == nullptr) return;
  const PreferenceLookupBatch batch;
  // Shadowed duplicates first, so that the registered source of a name
  // writes its entry last.
  while (!registry->shadowed_.empty()) {
    INamedDataSource* source = *registry->shadowed_.begin();
    registry->shadowed_.erase(registry->shadowed_.begin());
    source->Shutdown();
  }
  while (!registry->sources_.empty()) {
    auto first = registry->sources_.begin();
    INamedDataSource* source = first->second;
    source->Shutdown();
    // Shutdown removes the source's own entry; make sure of it.
    auto again = registry->sources_.begin();
    if (again != registry->sources_.end() && again->second == source)
      registry->sources_.erase(again);
  }
  DeleteAllPreferenceFiles();
  if (State().registry == registry) State().registry = nullptr;
  delete registry;
}

void reset_data_source_registry_for_tests() {
  RegistryState& s = State();
  delete s.registry;
  s = RegistryState{};
}

}  // namespace Quarn::Brushwerk::DataBinding
