// The stored keyboard shortcut sets: resources of a workspace's resource
// file that hold the current shortcut table of the menu model (MenuModel.h).
//
//   'SCKT' id n  one set, named as the user sees it: 68-byte entries in
//                code order (the menu key with its NUL from offset 0, the
//                code at offset 64, big-endian on disk)
//   'SCKS' 1     "Current Set": the 'SCKT' id of the current set (a
//                big-endian 16-bit word)
//   'SCKD' 1     "Factory": the set the menu data files define, its codes
//                in host byte order
//
// Every call takes the resource file (the workspace's primary resource
// file, which the shell passes in) and leaves the current resource file as
// it was. Missing resources are skipped: the table then stays as it was.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quarn::Brushwerk::Menus {

inline constexpr uint32_t kShortcutSetType = 0x53434B54;         // 'SCKT'
inline constexpr uint32_t kCurrentShortcutSetType = 0x53434B53;  // 'SCKS'
inline constexpr uint32_t kFactoryShortcutsType = 0x53434B44;    // 'SCKD'
inline constexpr size_t kShortcutEntrySize = 68;
// The most bytes of a menu key an entry keeps: its 64-byte field ends with
// the NUL.
inline constexpr size_t kShortcutKeyBytes = 63;
// The file type and creator of an exported set.
inline constexpr uint32_t kShortcutFileType = 0x51424B53;     // 'QBKS'
inline constexpr uint32_t kShortcutFileCreator = 0x515A5043;  // 'QZPC'

// The current table as 68-byte entries in code order, codes in host byte
// order; empty for an empty table (or none).
std::vector<uint8_t> build_shortcut_set_block();

// 'SCKT' `id`: when it exists, the current table becomes its entries (an
// empty set empties it); true when it existed.
bool load_shortcut_set(int16_t file, int16_t id);
// The set 'SCKS' 1 names; false when there is none.
bool load_current_shortcut_set(int16_t file);
// 'SCKD' 1 into the current table; false when there is none.
bool load_factory_shortcuts(int16_t file);
// Writes the current table as 'SCKT' `id`, keeping the stored set's name.
// An empty table writes nothing (false).
bool save_shortcut_set(int16_t file, int16_t id);
// Makes `id` the current set ('SCKS' 1).
bool save_current_shortcut_set_id(int16_t file, int16_t id);
// Writes the current table as 'SCKD' 1; a file without 'SCKT' 1 also gets
// it as 'SCKT' 1, named by entry 42 of table 298. An empty table writes
// nothing (false).
bool save_factory_shortcuts(int16_t file);
// Removes every 'SCKT' of the file.
void remove_all_shortcut_sets(int16_t file);
// Imports a text file (import_shortcut_text) into the current table and
// stores it as a new 'SCKT' named `name`: its id, or -1 when the path or
// the name is empty, the file cannot be read or holds no shortcut (the
// table then stays as it was), or the set cannot be stored.
int16_t import_shortcut_set(int16_t file, const std::string& path, const std::string& name);

}  // namespace Quarn::Brushwerk::Menus
