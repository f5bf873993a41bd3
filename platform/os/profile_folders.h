// Where this system keeps its installed colour profiles: for each folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), last first, its
// "color/icc", then the user's $XDG_DATA_HOME/icc and ~/.color/icc. The
// user's own folders come last, so that among equal profiles theirs are
// the ones seen latest.
#pragma once

#include <string>
#include <vector>

namespace bw::platform {

std::vector<std::string> SystemProfileFolders();

// Every regular file below `folder` (links followed, unreadable folders
// skipped), in path order; empty when it is not a folder.
std::vector<std::string> ProfileFilesIn(const std::string& folder);

}  // namespace bw::platform
