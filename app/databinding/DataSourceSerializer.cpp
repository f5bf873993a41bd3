#include "app/databinding/DataSourceSerializer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/databinding/PreferencesContents.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::DataBinding {

namespace {

using Registry = std::map<std::wstring, std::unique_ptr<DataSourceSerializer>>;

// Never destroyed: serializers are saved by DeleteAllPreferenceFiles during
// shutdown, not by static destruction.
Registry& Serializers() {
  static Registry* registry = new Registry;
  return *registry;
}

bool& PreferencesSwitch() {
  static bool on = false;
  return on;
}

// The default file's path as the installed contents last gave it, while the
// file is there: every preference read and write asks for it, and each
// answer costs the contents item a dozen file system calls. A new install
// (start-up, a workspace switch, another home) or a file that went asks
// again.
struct ResolvedDefaultPath {
  uint32_t generation = 0;  // 0: nothing kept
  std::wstring path;
  std::string file;  // the path in the file system's encoding
  // Within a batch of look-ups: the file was found on disk by one of them.
  bool foundInBatch = false;
};

int& LookupBatchDepth() {
  static int depth = 0;
  return depth;
}

ResolvedDefaultPath& ResolvedDefault() {
  static ResolvedDefaultPath* kept = new ResolvedDefaultPath;
  return *kept;
}

bool KeptDefaultPath(std::wstring& path) {
  ResolvedDefaultPath& kept = ResolvedDefault();
  if (kept.generation == 0 || kept.generation != InstalledPreferencesContentsGeneration())
    return false;
  if (!kept.foundInBatch) {
    struct stat st {};
    if (stat(kept.file.c_str(), &st) != 0) return false;
    kept.foundInBatch = LookupBatchDepth() > 0;
  }
  path = kept.path;
  return true;
}

}  // namespace

DataSourceSerializer::DataSourceSerializer(const std::wstring& path) : path_(path) {
  ResolvePreferencesFilePath(path_);
  file_.reset(new (std::nothrow) Qrn::XmlFile(path_));
}

DataSourceSerializer::~DataSourceSerializer() {
  Save();
}

bool DataSourceSerializer::KeepDamagedOriginal() {
  const std::string path = WStringToUTF8(path_);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;  // nothing to keep
  for (int n = 0; n < 1000; ++n) {
    // Appended piece by piece: g++ 12 warns (-Wrestrict, a false positive of
    // its own) about a literal added in front of a temporary string.
    std::string kept = path + ".damaged";
    if (n != 0) kept.append(1, '-').append(std::to_string(n));
    if (link(path.c_str(), kept.c_str()) == 0) {
      std::fprintf(stderr, "Preferences: %s could not be read (%s); it was kept as %s\n",
                   path.c_str(), file_->LoadError().c_str(), kept.c_str());
      return true;
    }
    if (errno != EEXIST) break;
  }
  std::fprintf(
      stderr,
      "Preferences: %s could not be read (%s) and cannot be kept aside; it is left as it is\n",
      path.c_str(), file_->LoadError().c_str());
  return false;
}

bool DataSourceSerializer::Save() {
  if (!file_) return false;
  if (file_->LoadFailed() && !originalKept_) {
    if (!KeepDamagedOriginal()) return false;
    originalKept_ = true;
  }
  return file_->SaveAs(path_.c_str());
}

DataSourceSerializer& GetDataSourceSerializer(std::wstring& name) {
  ResolvePreferencesFilePath(name);
  Registry& registry = Serializers();
  auto it = registry.find(name);
  if (it == registry.end())
    it = registry.emplace(name, std::make_unique<DataSourceSerializer>(name)).first;
  return *it->second;
}

PreferenceLookupBatch::PreferenceLookupBatch() {
  ++LookupBatchDepth();
}

PreferenceLookupBatch::~PreferenceLookupBatch() {
  if (--LookupBatchDepth() == 0) ResolvedDefault().foundInBatch = false;
}

void ResolvePreferencesFilePath(std::wstring& path) {
  if (!path.empty()) return;
  if (KeptDefaultPath(path)) return;
  ResolvedDefault().generation = 0;
  ResolvedDefault().foundInBatch = false;
  IPreferencesContents& contents = GetPreferencesContents();
  const TVXStringUTF8 name = contents.GetPreferencesFileName();
  TVXStringUTF8 resolved;
  FSRef ref;
  if (contents.OpenPreferencesFile(name) == 0 && contents.MakePreferencesFileRef(name, ref) == 0 &&
      FSRefToFolderPath(resolved, ref)) {
    path = resolved.ToWString();
    // Kept only for installed contents: the default answers follow the
    // environment, which may change under them.
    if (const uint32_t generation = InstalledPreferencesContentsGeneration(); generation != 0) {
      ResolvedDefaultPath& kept = ResolvedDefault();
      kept.path = path;
      kept.file = resolved.UTF8CString();
      kept.generation = generation;
    }
    return;
  }
  // Not there yet: it will be made in the contents folder.
  resolved = contents.GetContentsFolderPath();
  if (resolved.Length() == 0) resolved = DefaultPreferencesFolderPath();
  if (resolved.Length() > 0 && resolved.CharAt(resolved.Length() - 1) != u'/')
    resolved.AppendUniChar(u'/');
  resolved += name;
  path = resolved.ToWString();
}

bool PreferencesFileAvailable() {
  bool& on = PreferencesSwitch();
  if (!on) on = GetPreferencesContents().IsPreferencesItemUsable();
  return on;
}

void DeleteAllPreferenceFiles() {
  Registry& registry = Serializers();
  for (auto& [path, serializer] : registry) serializer.reset();
  registry.clear();
}

void SaveAllPreferenceFiles() {
  for (auto& [path, serializer] : Serializers())
    if (serializer) serializer->Save();
}

void reset_preference_store_for_tests() {
  Registry& registry = Serializers();
  for (auto& entry : registry)
    if (entry.second) entry.second->file_.reset();  // dropped without saving
  registry.clear();
  PreferencesSwitch() = false;
  ResolvedDefault().generation = 0;
  ResolvedDefault().foundInBatch = false;
}

std::vector<GeneralInitializer*>& GetGeneralInitializers() {
  static std::vector<GeneralInitializer*> initializers;
  return initializers;
}

namespace data_source_serializer_detail {

std::vector<std::unique_ptr<GeneralInitializer>>& adopted_initializers() {
  static std::vector<std::unique_ptr<GeneralInitializer>> adopted;
  return adopted;
}

}  // namespace data_source_serializer_detail

GeneralInitializer::~GeneralInitializer() {
  std::erase(GetGeneralInitializers(), this);
}

void RunGeneralInitializers() {
  // An initialiser may register or destroy others while it runs: walk a
  // copy and ask the list before each call.
  const std::vector<GeneralInitializer*> snapshot = GetGeneralInitializers();
  const PreferenceLookupBatch batch;
  for (GeneralInitializer* i : snapshot) {
    const std::vector<GeneralInitializer*>& now = GetGeneralInitializers();
    if (std::find(now.begin(), now.end(), i) != now.end()) i->run();
  }
}

GeneralInitializer& AdoptGeneralInitializer(std::unique_ptr<GeneralInitializer> initializer) {
  GeneralInitializer& kept = *initializer;
  std::vector<GeneralInitializer*>& list = GetGeneralInitializers();
  if (std::find(list.begin(), list.end(), &kept) == list.end()) list.push_back(&kept);
  data_source_serializer_detail::adopted_initializers().push_back(std::move(initializer));
  return kept;
}

void reset_general_initializers_for_tests() {
  // Moved out first: an adopted initialiser's destructor edits the list.
  std::vector<std::unique_ptr<GeneralInitializer>> adopted;
  adopted.swap(data_source_serializer_detail::adopted_initializers());
  adopted.clear();
  GetGeneralInitializers().clear();
}

}  // namespace Quarn::Brushwerk::DataBinding
