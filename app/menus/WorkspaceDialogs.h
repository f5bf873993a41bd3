// Customize Workspace (dialog 122) and New Workspace (dialog 123).
//
// Customize Workspace edits the current workspace's element tree
// (WorkspaceTree.h): the tree of groups at the left (item 5), the items of
// the group selected there (item 6) with their visibility squares and their
// order (a press that moves drags the row up or down), the selected item's
// preview (item 7, a click cycles its view mode) and name (item 8); and the
// workspaces themselves: the pop-up (11) switches, New (12) and Delete (13,
// only while two or more exist, after caution 500), Import (2) and Export
// (3). Changes to the tree apply at once; Done (1, also Return, Enter and
// Escape) writes Workspace.xml and puts the brush library and category that
// were current before the dialog back (unless another workspace was
// switched to, which brought its own). The dialog lives here, above the
// workspace area, because it locks the menus and runs the file dialogs.
//
// Both dialogs run modally on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CWSMElement;

namespace Quarn::Brushwerk::Menus {

inline constexpr int16_t kCustomizeWorkspaceDialog = 122;
inline constexpr int16_t kNewWorkspaceDialog = 123;
inline constexpr int16_t kDeleteWorkspaceAlert = 500;
inline constexpr int16_t kWorkspaceDialogTexts = 1005;
inline constexpr int16_t kNoBaseEntry = 15;

// What the New Workspace dialog asks: the new name (empty at first), the
// workspace to start from (the current one at first) and the pop-up's
// entry for none.
struct NewWorkspaceRequest {
  std::string name;
  std::string baseName;
  std::string noBaseLabel;
};
// A request with the current workspace as base and the no-base label of
// string 1005/15.
NewWorkspaceRequest MakeNewWorkspaceRequest();
// The base, or empty when the no-base entry was chosen.
std::string GetBaseWorkspaceName(const NewWorkspaceRequest& request);
// A usable file name (no \ / : * ? " < > | CR LF; not only blanks or dots;
// no blank at either end; no dot at the end) that is neither the no-base
// label nor (case-sensitively) an existing workspace's name.
bool IsAcceptableWorkspaceName(const std::string& name, const std::string& no_base_label,
                               const std::vector<std::string>& existing);

// 0 confirmed, -128 cancelled, -109 when dialog 123 cannot be loaded (alert
// 217 shown). `lock_menus`: the menus are off while it is up.
int16_t RunNewWorkspaceDialog(NewWorkspaceRequest& request, bool lock_menus);

// The pop-up's texts: the no-base entry first when asked, then the
// workspaces in listing order; *chosen the one named `name`, else 0.
std::vector<std::string> WorkspacePopupTexts(bool with_no_base, const std::string& no_base_label,
                                             const std::string& name, int32_t* chosen);

// One row of the tree: the element, whether it opens (a group with
// children), the id of the row it sits under (0: the top) and its depth.
struct WorkspaceBrowserItem {
  CWSMElement* element = nullptr;
  bool container = false;
  uint32_t parent = 0;
  int32_t level = 0;
};
// The tree's rows from the root, depth first, ids from 1; placeholders and
// the root itself are left out.
std::map<uint32_t, WorkspaceBrowserItem> BuildWorkspaceBrowserItems(CWSMElement& root);

// True after Done; false when dialog 122 cannot be loaded (alert 217).
bool RunWorkspaceManagerDialog();
// The menu command: the dialog, then the brushes current before it made
// current again.
void RunCustomizeWorkspaceDialog();
// The menu command New Workspace: asks, creates and switches to it.
void RunNewWorkspaceCommand();

}  // namespace Quarn::Brushwerk::Menus
