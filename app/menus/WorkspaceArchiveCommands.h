// Window > Workspace's Import and Export: the archive chooser, then the
// archive (WorkspaceArchive.h); a failure is shown once, here.
// Main thread only.
#pragma once

namespace Quarn::Brushwerk::Menus {

// Asks for a workspace archive and imports it as a new workspace.
void run_import_workspace();
// Asks where to save the current workspace's archive (proposing its name
// with ".pws") and exports it there, after saving it.
void run_export_workspace();

}  // namespace Quarn::Brushwerk::Menus
