// Preference files: one serializer per file, loaded on the first request for
// its path, kept in memory while the program runs and written back whole
// when the serializer is destroyed (shutdown, workspace switch).
//
// A file that could not be read or parsed is never overwritten: the first
// save keeps it beside the new one as "<name>.damaged" (or
// "<name>.damaged-N") and says so on the standard error stream.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/XmlFile.h"

namespace Quarn::Brushwerk::DataBinding {

class DataSourceSerializer {
 public:
  // Resolves the path ("" is the default preferences file) and loads it.
  explicit DataSourceSerializer(const std::wstring& path);
  // Saves, then frees the document.
  virtual ~DataSourceSerializer();
  DataSourceSerializer(const DataSourceSerializer&) = delete;
  DataSourceSerializer& operator=(const DataSourceSerializer&) = delete;

  // Writes the whole document to the path; false when there is no
  // document or the file could not be written.
  bool Save();

  Qrn::XmlFile* GetFile() { return file_.get(); }
  const std::wstring& GetPath() const { return path_; }

 private:
  friend void reset_preference_store_for_tests();
  bool KeepDamagedOriginal();

  std::unique_ptr<Qrn::XmlFile> file_;
  std::wstring path_;
  bool originalKept_ = false;
};

// The serializer of a file, created on first use. `name` is resolved in
// place: "" becomes the default preferences file's path.
DataSourceSerializer& GetDataSourceSerializer(std::wstring& name);

// An empty path becomes the full path of the default preferences file
// ("UserPrefs.xml" of the preferences content item, or in the contents
// folder when the item does not hold one yet); any other path stays.
void ResolvePreferencesFilePath(std::wstring& path);

// While one lives, the default preferences file is looked for on disk by
// the first look-up only. The look-ups of a batch run one after another with
// no event handled between them, so a file deleted meanwhile is noticed, and
// copied back, at the first look-up after the batch: as one deleted just
// after it would be. A new install is still noticed at once. Batches nest.
class PreferenceLookupBatch {
 public:
  PreferenceLookupBatch();
  ~PreferenceLookupBatch();
  PreferenceLookupBatch(const PreferenceLookupBatch&) = delete;
  PreferenceLookupBatch& operator=(const PreferenceLookupBatch&) = delete;
};

// Whether preference values may be stored: true from the first time the
// preferences content item answers that it is usable.
bool PreferencesFileAvailable();

// Destroys every serializer (each saves its file) and empties the registry.
void DeleteAllPreferenceFiles();
// Saves every open file and keeps it open.
void SaveAllPreferenceFiles();

// Tests: drop every serializer without saving and forget the switch.
void reset_preference_store_for_tests();

// Reads the entry of the data source `name`; false (and a zero-initialised
// `out`) when it is missing or does not convert.
template <typename T>
bool ReadPrefDataSource(DataSourceSerializer& serializer, const wchar_t* name, T& out) {
  out = T{};
  Qrn::XmlFile* file = serializer.GetFile();
  const std::wstring path = Qrn::PrefEntryPath(name != nullptr ? name : L"");
  if (file == nullptr || path.empty()) return false;
  bool found = false;
  if constexpr (std::is_same_v<T, std::wstring>)
    out = file->ReadString(path, &found);
  else
    out = file->template ReadValue<T>(path, &found);
  return found;
}

// Writes the entry of the data source `name` (in memory; the file changes
// when the serializer saves).
template <typename T>
void WritePrefDataSource(DataSourceSerializer& serializer, const wchar_t* name, const T& value) {
  Qrn::XmlFile* file = serializer.GetFile();
  const std::wstring path = Qrn::PrefEntryPath(name != nullptr ? name : L"");
  if (file == nullptr || path.empty()) return;
  file->WriteValue<T>(path.c_str(), value);
}

// ---- Start-up initialisers --------------------------------------------------------
//
// Work that needs the loaded preferences and interface layouts before any
// window opens: start-up phase 43 runs every registered initialiser once, in
// registration order. An area makes its initialisers from its install
// function with InstallFireUpOnes<T>() (never from a static object, whose
// order of construction nothing controls); the list then owns them until the
// databinding area is reset.

class GeneralInitializer {
 public:
  GeneralInitializer(const GeneralInitializer&) = delete;
  GeneralInitializer& operator=(const GeneralInitializer&) = delete;
  // Leaves the list, so the list never points at an initialiser that is gone.
  virtual ~GeneralInitializer();
  virtual void run() = 0;

 protected:
  GeneralInitializer() = default;
};

// The list of registered initialisers (not owned), in registration order.
std::vector<GeneralInitializer*>& GetGeneralInitializers();
// Runs each initialiser registered when the call starts; one that registers
// another runs it only at the next call, one destroyed meanwhile is skipped.
void RunGeneralInitializers();

// Registers itself on construction; running it constructs one T and
// destroys it at once (a dialog's data object, whose persistent sources and
// value bindings then hand the stored preferences to the globals they mirror).
template <typename T>
class FireUpOnes : public GeneralInitializer {
 public:
  FireUpOnes() { GetGeneralInitializers().push_back(this); }
  void run() override { T once; }
};

// Keeps `initializer` until the area reset, registering it when it is not
// registered yet; returns it.
GeneralInitializer& AdoptGeneralInitializer(std::unique_ptr<GeneralInitializer> initializer);

// The one FireUpOnes<T>, made and registered by the first call; later calls
// (a second install) return the same one, so T is never built twice a run.
template <typename T>
GeneralInitializer& InstallFireUpOnes() {
  for (GeneralInitializer* registered : GetGeneralInitializers())
    if (auto* same = dynamic_cast<FireUpOnes<T>*>(registered)) return *same;
  return AdoptGeneralInitializer(std::make_unique<FireUpOnes<T>>());
}

// Destroys the adopted initialisers (which leave the list) and empties the list.
void reset_general_initializers_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
