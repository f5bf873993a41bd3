// The library mover's file rules: copying, renaming and removing a named
// item of a library kept in a resource file (papers, selections, looks,
// scripts, gradients, weaves and lighting), with the companion resources
// each kind keeps beside its item and the script chains of looks and
// scripts. The dialog that shows two libraries side by side drives these;
// libraries kept as record files or session files are the record and
// script layers' own.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TVXResourceMap;

// The ten mover kinds.
enum class MoverKind : int16_t {
  kPapers = 1,
  kSelections = 2,
  kLooks = 3,
  kScripts = 4,
  kImagePortfolio = 5,
  kGradients = 6,
  kWeaves = 7,
  kLighting = 8,
  kPatterns = 9,
  kNozzles = 10,
};

// How a kind keeps its items.
enum class MoverStorage { kResources, kRecords };

struct MoverKindInfo {
  MoverKind kind;
  MoverStorage storage;
  uint32_t item_type;      // the item's resource type; 0 for record files
  uint32_t chain_type;     // 'BLKC' / 'RECC' after the item, else 0
  uint32_t file_type;      // the library file's type
  uint32_t companions[2];  // kept under the item's name (0: none)
};
// The kind's row; null for a number outside 1..10.
const MoverKindInfo* mover_kind_info(int16_t kind);

// The longest accepted new name, in bytes.
inline constexpr size_t kMoverRenameLimit = 31;

// Opens a resource library for a pane: read and write, else read only. The
// reference number, or -1 after alert 117 when it cannot be opened. The
// current resource file is kept.
int16_t open_mover_library(const std::string& path);
// Creates an empty resource library of the kind's file type and creator
// 'QZPC' at `path` (an existing file there is kept and refused) and opens
// it; -1 after alert 117 on failure.
int16_t create_mover_library(const std::string& path, const MoverKindInfo& kind);

// The item names of a resource library, in index order.
std::vector<std::string> library_item_names(TVXResourceMap* map, const MoverKindInfo& kind);

// Copies the named item with its companions and chain from one library to
// the other. An item of that name in the destination is replaced only once
// the copy is complete, so a failed copy leaves the destination as it was.
// Looks and scripts take the main id one above the highest item or chain id
// in the destination (at least 1 for looks); a look without 'PIKT' gets one
// drawn from its 'PICT'. Nothing happens (false) when both are the same
// library, the source has no such item, or the removal of the old item is
// refused.
bool copy_library_resource(TVXResourceMap* source, TVXResourceMap* destination,
                           const MoverKindInfo& kind, const std::string& name);
// Removes the named item, its companions and its chain. False when the
// library holds no such item (nothing changes).
bool remove_library_resource(TVXResourceMap* map, const MoverKindInfo& kind,
                             const std::string& name);
// 0 when `new_name` may replace an item's name in a list, else the alert to
// show (BrushAlerts.h): 335 for 32 bytes or more, 604 for a name the list holds already (the
// item's own name included). An empty name is refused with 335 as well.
int16_t check_rename(const std::string& new_name, const std::vector<std::string>& list);
// Renames the item and its companions. False (nothing renamed) when the
// library holds no item of the old name.
bool rename_library_resource(TVXResourceMap* map, const MoverKindInfo& kind,
                             const std::string& old_name, const std::string& new_name);

namespace bw::platform {
class Surface;
}
struct QDRect;

// Selection feedback of the mover's drag and of other lists: inverts a frame
// two pixels wide around {top, left, bottom, right} as four bands (left
// {top, left - 2, bottom + 2, left}, bottom {bottom, left, bottom + 2,
// right + 2}, right {top - 2, right, bottom, right + 2}, top {top - 2,
// left - 2, top, right}). Every frame pixel is inverted once, so a second
// call restores it; parts outside the surface are left out. The top byte of
// a pixel is kept.
void invert_frame_rect(bw::platform::Surface* surface, const QDRect& r);
