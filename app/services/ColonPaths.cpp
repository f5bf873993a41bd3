#include "app/services/ColonPaths.h"

#include <string>

#include "app/services/ContentFolders.h"
#include "foundation/TVXStringUTF8.h"

namespace colon_paths_detail {

constexpr OSErr kBadName = -50;
constexpr OSErr kNotFound = -43;
constexpr int kContentFolderKind = 3;

bool name_stays_inside(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace colon_paths_detail

OSErr content_folder_file_ref(FSRef* out, const unsigned char* name) {
  using namespace colon_paths_detail;
  if (out == nullptr || name == nullptr) return kBadName;
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  if (!name_stays_inside(text)) return kBadName;
  FSRef folder;
  try {
    folder = GetContentFolders().FolderRef(kContentFolderKind);
  } catch (const ContentsError&) {
    return kNotFound;
  }
  FSRef ref;
  const OSErr err = MakeFSRefInFolder(folder, TVXStringUTF8(text.c_str()), &ref);
  if (err == 0) *out = ref;
  return err;
}

void slashes_to_colons(unsigned char* s) {
  if (s == nullptr) return;
  for (int i = 1; i <= s[0]; ++i)
    if (s[i] == '/') s[i] = ':';
}

bool fsspec_from_colon_path(const unsigned char* path, FSSpec* out) {
  using namespace colon_paths_detail;
  if (path == nullptr || out == nullptr) return false;
  std::string posix(reinterpret_cast<const char*>(path + 1), path[0]);
  for (char& c : posix)
    if (c == ':') c = '/';
  // A zero byte would cut the path short and name another item.
  if (posix.empty() || posix.find('\0') != std::string::npos) return false;
  FSSpec spec;
  const OSErr err = PathToFSSpec(posix.c_str(), &spec, nullptr);
  if (err == 0) {
    *out = spec;
    return true;
  }
  if (err != kNotFound) return false;
  // A file about to be made in a folder that exists.
  spec = FSSpec{};
  TVXStringUTF8 text;
  text.SetUTF8(posix.c_str());
  // A missing folder answers the same status with the file record left
  // empty: only a named item counts.
  if (MakeFSSpecFromPath(text, spec) != kVXErrNotFound || spec.name[0] == 0) return false;
  *out = spec;
  return true;
}
