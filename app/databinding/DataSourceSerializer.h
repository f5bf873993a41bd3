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

class GeneralInitializer {
 public:
  virtual ~GeneralInitializer() = default;
  virtual void run() = 0;
};

// The list of registered initialisers (not owned), in registration order.
std::vector<GeneralInitializer*>& GetGeneralInitializers();
void RunGeneralInitializers();

// A static object of this type registers itself; running it constructs one
// T and destroys it at once.
template <typename T>
class FireUpOnes : public GeneralInitializer {
 public:
  FireUpOnes() { GetGeneralInitializers().push_back(this); }
  void run() override { T once; }
};

}  // namespace Quarn::Brushwerk::DataBinding
