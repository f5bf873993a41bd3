// Whole-item file operations: removing a tree and moving an item to the
// user's Trash (the freedesktop.org Trash: $XDG_DATA_HOME/Trash with its
// "files" and "info" folders).
#pragma once

#include <string>

namespace bw::platform {

// Removes a file, a symbolic link (never its target) or a whole folder tree,
// deepest items first, without following links. False when the item does
// not exist or something could not be removed (what could be is gone).
bool RemoveTree(const std::string& path, std::string* error = nullptr);

// The home Trash folder ($XDG_DATA_HOME/Trash, default ~/.local/share/Trash).
std::string HomeTrashDir();

// Moves the item at `path` into the home Trash with its ".trashinfo" record
// (original path and deletion date), under a free name. False when the item
// is missing, lies on another file system than the Trash, or is the Trash
// itself.
bool MoveToTrash(const std::string& path, std::string* error = nullptr);

}  // namespace bw::platform
