#include "app/fileio/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/OpenImage.h"
#include "foundation/VXFolders.h"
#include "platform/finderinfo.h"
#include "platform/paths.h"

namespace bw::fileio {
namespace {

constexpr int16_t kFileNotFound = -43;
constexpr int16_t kNotAFile = -1302;
constexpr int kSaveFormatRows = 10;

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
  for (int16_t code = 1; code <= kSaveFormatRows; ++code) {
    const uint32_t type = file_type_for_save_format(code);
    if (!feature_switch_on(file_type_feature_key(type))) continue;
    list.types.push_back(type);
    list.codes.push_back(code);
  }
  file_helper_state().save_formats = std::move(list);
  file_helper_state().save_formats_built = true;
}

}  // namespace bw::fileio
