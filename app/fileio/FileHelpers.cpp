#include "app/fileio/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/databinding/PreferencesContents.h"
#include "app/fileio/OpenImage.h"
#include "foundation/VXFolders.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace bw::fileio {
namespace {

constexpr int16_t kFileNotFound = -43;
constexpr int16_t kNotAFile = -1302;

void delete_temporary_files_at_exit() {
  delete_temporary_files();
}

}  // namespace

FileHelperState& file_helper_state() {
  static FileHelperState state;
  return state;
}

void reset_file_helpers_for_tests() {
  delete_temporary_files();
  const bool registered = file_helper_state().exit_cleanup_registered;
  file_helper_state() = FileHelperState{};
  file_helper_state().exit_cleanup_registered = registered;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool delete_file_at_path(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
  ::unlink(path.c_str());
  ::unlink(bw::platform::FinderInfoSidecarPath(path).c_str());
  return ::lstat(path.c_str(), &st) != 0;
}

int32_t get_file_size(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
}

bool is_file_locked(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return true;
  return (st.st_mode & S_IWUSR) == 0;
}

int16_t set_file_type_creator(const std::string& path, uint32_t type, uint32_t creator) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return kFileNotFound;
  if (S_ISDIR(st.st_mode)) return kNotAFile;
  bw::platform::FinderInfo info;
  if (const int16_t err = bw::platform::ReadFinderInfo(path, &info); err != 0) return err;
  if (type != 0) info.type = type;
  if (creator != 0) info.creator = creator;
  return bw::platform::WriteFinderInfo(path, info);
}

bool path_from_parent_and_name(std::string* out, const std::string& parent, const std::string& name,
                               bool folder) {
  if (out == nullptr || parent.empty() || !bw::platform::IsFolderPath(parent)) return false;
  std::string path = bw::platform::WithoutTrailingSlash(parent);
  if (path != "/") path += '/';
  path += name;
  if (folder) path += '/';
  *out = path;
  return true;
}

namespace {

std::string helper_utf8(const TVXStringUTF8& text) {
  const char* s = text.UTF8CString();
  return s != nullptr ? s : "";
}

// The name of a file record: length-prefixed in the system encoding.
std::string spec_name(const unsigned char* name) {
  return name != nullptr && name[0] != 0 ? helper_utf8(TVXStringUTF8(name)) : std::string();
}

int16_t create_in_folder(const std::string& parent, const unsigned char* name, bool folder,
                         std::string* out) {
  std::string path;
  const std::string item = spec_name(name);
  if (item.empty() || item.find('/') != std::string::npos) return -37;  // a bad name
  if (!path_from_parent_and_name(&path, parent, item, false)) return kFileNotFound;
  const int16_t err =
      folder ? bw::platform::CreateFolderItem(path) : bw::platform::CreateFileItem(path);
  if (err == 0 && out != nullptr) *out = path;
  return err;
}

}  // namespace

bool fsspec_to_path(std::string* out, const FSSpec& spec) {
  if (out == nullptr) return false;
  FSRef ref;
  const OSErr err = MakeFSRef(spec.vRefNum, spec.parID, spec.name, &ref);
  if (err == 0) {
    TVXStringUTF8 path;
    if (FSRefToPath(ref, path) != 0) return false;
    *out = helper_utf8(path);
    bool folder = false;
    if (GetFSRefNodeInfo(ref, nullptr, &folder) == 0 && folder && !out->empty() &&
        out->back() != '/')
      *out += '/';
    return true;
  }
  if (err != kFileNotFound) return false;
  // Not there yet: its folder's path and its name.
  const unsigned char no_name[1] = {0};
  FSRef parent;
  TVXStringUTF8 parent_path;
  if (MakeFSRef(spec.vRefNum, spec.parID, no_name, &parent) != 0 ||
      FSRefToPath(parent, parent_path) != 0)
    return false;
  return path_from_parent_and_name(out, helper_utf8(parent_path), spec_name(spec.name), false);
}

bool make_path_from_dir_and_name(std::string* out, int16_t volume, int32_t folder_id,
                                 const unsigned char* name) {
  FSSpec spec;
  spec.vRefNum = volume;
  spec.parID = folder_id;
  if (name != nullptr) {
    const size_t n = std::min<size_t>(name[0], sizeof spec.name - 1);
    spec.name[0] = uint8_t(n);
    std::memcpy(spec.name + 1, name + 1, n);
  }
  return fsspec_to_path(out, spec);
}

bool split_fsspec_path(std::string* folder, std::string* name, int16_t volume, int32_t folder_id,
                       const unsigned char* name_in) {
  std::string path;
  if (!make_path_from_dir_and_name(&path, volume, folder_id, name_in)) return false;
  const std::string trimmed = bw::platform::WithoutTrailingSlash(path);
  const size_t slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return false;
  if (folder != nullptr) *folder = trimmed.substr(0, slash + 1);
  if (name != nullptr) *name = trimmed.substr(slash + 1);
  return true;
}

bool fsspec_to_cstring_path(char* buffer, size_t size, const FSSpec& spec) {
  std::string path;
  if (buffer == nullptr || !fsspec_to_path(&path, spec) || path.size() >= size) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

int16_t create_file_in_folder(const std::string& parent, const unsigned char* name,
                              std::string* out) {
  return create_in_folder(parent, name, false, out);
}

int16_t create_folder_in_folder(const std::string& parent, const unsigned char* name,
                                std::string* out) {
  return create_in_folder(parent, name, true, out);
}

std::string app_base_string_with(const std::string& suffix) {
  return Quarn::Brushwerk::DataBinding::GetPreferencesContents()
             .GetContentsFolderPath()
             .ToStdString() +
         suffix;
}

bool GetAppContainerRef(std::string* folder, bool executable) {
  std::string& cached = file_helper_state().container[executable ? 1 : 0];
  if (cached.empty()) {
    // The executable's folder; the bundle is that folder, held by its parent.
    TVXStringUTF8 path;
    if (GetApplicationPath(path, false) != 0) return false;
    const char* utf8 = path.UTF8CString();
    std::string p = bw::platform::WithoutTrailingSlash(utf8 != nullptr ? utf8 : "");
    if (p.empty()) return false;
    if (!executable) {
      const size_t slash = p.find_last_of('/');
      if (slash == std::string::npos) return false;
      p = slash == 0 ? "/" : p.substr(0, slash);
    }
    cached = p;
  }
  if (folder != nullptr) *folder = cached;
  return true;
}

const std::string& GetTemporaryFolderPath() {
  std::string& folder = file_helper_state().temporary_folder;
  if (folder.empty()) {
    folder = bw::platform::ScratchDir();
    if (!folder.empty() && folder.back() != '/') folder += '/';
  }
  return folder;
}

std::string MakeTempFile() {
  FileHelperState& state = file_helper_state();
  const std::string& folder = GetTemporaryFolderPath();
  if (folder.empty()) return {};
  if (!state.exit_cleanup_registered) {
    std::atexit(&delete_temporary_files_at_exit);
    state.exit_cleanup_registered = true;
  }
  // Created exclusively: a name somebody else holds (or a link planted
  // there) is skipped, never opened.
  for (int tries = 0; tries < 100000; ++tries) {
    const std::string candidate =
        folder + "Bwrk_" + std::to_string(state.temporary_counter++) + ".tmp";
    const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      state.temporary_files.push_back(candidate);
      return candidate;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

void delete_temporary_files() {
  FileHelperState& state = file_helper_state();
  for (const std::string& path : state.temporary_files) delete_file_at_path(path);
  state.temporary_files.clear();
}

const SaveFormatList& save_format_list() {
  if (!file_helper_state().save_formats_built) build_save_format_list();
  return file_helper_state().save_formats;
}

void build_save_format_list() {
  SaveFormatList list;
  for (const auto& row : Quarn::Brushwerk::DataBinding::image_format_rows()) {
    if (!row.built || !feature_switch_on(row.feature_key)) continue;
    list.types.push_back(row.type);
    list.codes.push_back(row.save_format);
  }
  file_helper_state().save_formats = std::move(list);
  file_helper_state().save_formats_built = true;
}

}  // namespace bw::fileio
