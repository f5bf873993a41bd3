// The application's one registry of named data sources.
//
// Named sources enter it when they are constructed and leave it when they
// are shut down. Followers find a source by name (FindOrCreateDataSource) or
// park a listener until a source of that name arrives (WaitForDataSource).
// The registry also drives the two moments at which all sources act
// together: LoadAllDataSources at start-up and DestroyDataSourceCollection at
// shutdown, which must run before static destructors (after the automatic
// sources are destroyed), so that every persistent value reaches the
// preference files before they are saved.
//
// The registry owns neither sources nor listeners. Main thread only.
#pragma once

#include "app/databinding/DataListener.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quarn::Brushwerk::DataBinding {

class INamedDataSource;

class DataSourceRegistry {
 public:
  DataSourceRegistry() = default;
  DataSourceRegistry(const DataSourceRegistry&) = delete;
  DataSourceRegistry& operator=(const DataSourceRegistry&) = delete;

  // Registers the source under its name (an empty name is ignored). A source
  // registered earlier under the same name is no longer found by name but is
  // still shut down by DestroyDataSourceCollection. Listeners waiting for
  // the name are attached and told the value at once; once the registry is
  // loaded the source loads its preference.
  void Add(INamedDataSource* source);
  // Removes the source: its name's entry when the entry holds this very
  // source (a shadowed duplicate never unregisters the live one).
  void Remove(INamedDataSource* source);

  // The source registered under the name, or null. Never creates.
  INamedDataSource* Find(const std::string& name) const;
  bool IsLoaded() const { return loaded_; }
  size_t Count() const { return sources_.size(); }
  // Number of listeners waiting for the name.
  size_t WaitingCount(const std::string& name) const;

 private:
  friend void WaitForDataSource(DataSourceRegistry*, const std::string&, IDataListener*);
  friend void StopWaitingForDataSource(DataSourceRegistry*, IDataListener*);
  friend void LoadAllDataSources(DataSourceRegistry*);
  friend void DestroyDataSourceCollection(DataSourceRegistry*);

  std::map<std::string, INamedDataSource*> sources_;
  // Registered under a name that a later source took over, still alive.
  std::set<INamedDataSource*> shadowed_;
  // Listeners waiting for a name, in the order they asked.
  std::map<std::string, std::vector<IDataListener*>> waiting_;
  bool loaded_ = false;
};

// The registry, created on first use (normally by the first named source,
// during static initialisation).
DataSourceRegistry* GetDataSourceCollection();
// The registry when it exists, null otherwise (never creates one).
DataSourceRegistry* ExistingDataSourceCollection();

// A factory of sources declared by their name (automatic and proxy sources);
// returns null when the name declares nothing it knows.
using DataSourceFactory = IDataSource* (*)(const std::string& name);
// Installed by the automatic-source and proxy-source units; null removes.
void SetAutomaticDataSourceFactory(DataSourceFactory factory);
void SetProxyDataSourceFactory(DataSourceFactory factory);

// The source of that name; else one made by the automatic, then the proxy
// factory from a declaration in the name; else null (registry unchanged).
IDataSource* FindOrCreateDataSource(DataSourceRegistry* registry, const std::string& name);
// The same for a wide name (converted to the system encoding first).
IDataSource* FindOrCreateDataSourceW(DataSourceRegistry* registry, const std::wstring& name);

// Parks the listener until a source of the name is registered; nothing when
// one is registered already (the caller attaches the listener itself).
// Several listeners may wait for one name; each is attached once.
void WaitForDataSource(DataSourceRegistry* registry, const std::string& name,
                       IDataListener* listener);
// Forgets the listener wherever it waits (a listener that dies while waiting
// must call this).
void StopWaitingForDataSource(DataSourceRegistry* registry, IDataListener* listener);

// Loads every registered source's preference once, in name order, including
// sources registered while the walk runs; then the registry is loaded.
void LoadAllDataSources(DataSourceRegistry* registry);

// Shuts every source down (which writes the persistent values), saves and
// releases the preference files, and frees the registry; the next
// GetDataSourceCollection makes a new, empty one.
void DestroyDataSourceCollection(DataSourceRegistry* registry);

// Tests: drops the registry and the factories without shutting anything down.
void reset_data_source_registry_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
