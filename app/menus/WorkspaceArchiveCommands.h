// Window > Workspace's Import and Export: the archive chooser, then the
// archive (WorkspaceArchive.h); a failure is shown once, here.
// Main thread only.
#pragma once

#include <string>

namespace Quarn::Brushwerk::Menus {

// Asks for a workspace archive and imports it as a new workspace.
void run_import_workspace();
// The same, answering the new workspace's name (false when the user
// cancelled or the archive could not be imported; a failure is shown).
bool import_chosen_workspace(std::string* name);
// Asks where to save the current workspace's archive (proposing its name
// with ".pws") and exports it there, after saving it.
void run_export_workspace();

}  // namespace Quarn::Brushwerk::Menus
