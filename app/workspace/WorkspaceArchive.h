// Workspace archives (".pws"): a ZIP (PKZip, deflated) of the contents of
// one workspace folder, entries named relative to that folder, folders and
// regular files only, typed 'PWS ' with creator 'QZPC'.
//
// Writing goes to a hidden temporary beside the destination, which is synced
// and renamed over it only when the whole archive was written; then the file
// is typed. A failure leaves neither a partial archive nor a typed one, and
// says why.
//
// Expanding refuses, before anything of the entry is written, every entry
// that is not a folder or a regular file (links, devices) and every name
// that is absolute, empty or holds a ".." component; the extraction keeps
// the archive library's own guards on as well. It goes into a hidden
// temporary folder beside the destination, which is renamed to the
// destination only when every entry was written; a refused or damaged
// archive leaves no folder behind. The destination must not exist yet.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

inline constexpr uint32_t kWorkspaceArchiveType = 0x50575320;     // 'PWS '
inline constexpr uint32_t kWorkspaceArchiveCreator = 0x515A5043;  // 'QZPC'

// Packs the contents of `source` into the archive at `destination`, plus
// "." and `extension` when one is given (nothing is appended otherwise),
// and types it.
Status ZipFolder(const std::string& source, const std::string& destination,
                 const std::string& extension = {});
// Expands the archive at `archive` (plus "." and `extension` when one is
// given) into `folder`, which must not exist yet.
Status UnzipArchive(const std::string& archive, const std::string& extension,
                    const std::string& folder);

// Packs the workspace `name` of the manager's folder into `destination`,
// under exactly that name.
Status ExportWorkspace(const std::string& name, const std::string& destination);
// Saves the current workspace first (a cancelled or failed save writes no
// archive), then exports it.
Status ExportCurrentWorkspace(const std::string& destination);

// Whether the file is a workspace archive: typed 'PWS ', or, untyped (an
// archive from another system), named ".pws".
bool IsWorkspaceArchive(const std::string& path);

// Gives the workspace manager its expander (from the area's wiring).
void install_workspace_archives();
