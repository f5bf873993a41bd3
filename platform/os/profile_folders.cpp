#include "platform/os/profile_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/os/paths.h"

namespace bw::platform {

std::vector<std::string> SystemProfileFolders() {
  std::vector<std::string> shared;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) shared.push_back(WithoutTrailingSlash(list.substr(start, end - start)));
    start = end + 1;
  }
  std::vector<std::string> folders;
  for (auto it = shared.rbegin(); it != shared.rend(); ++it) folders.push_back(*it + "/color/icc");
  folders.push_back(UserDataHome() + "/icc");
  folders.push_back(HomeDir() + "/.color/icc");
  return folders;
}

std::vector<std::string> ProfileFilesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return files;
  fs::recursive_directory_iterator it(folder,
                                      fs::directory_options::follow_directory_symlink |
                                          fs::directory_options::skip_permission_denied,
                                      ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A link cycle would walk forever: a few levels hold every real layout.
    if (it.depth() > 8) it.disable_recursion_pending();
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace bw::platform
