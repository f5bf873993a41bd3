// Shared between the undo sources; not for other callers.
#pragma once

#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoEntry.h"

namespace undo_detail {

inline QDRect inverted_empty_rect() {
  return QDRect{32767, 32767, -32767, -32767};
}

// The list head of the list holding `item`, found by walking its links.
// Returns null for an unlinked item.
ListLinks* list_head_of(const ListLinks* item, const ListLinks* const* heads, int n);

// The top undo_stack_entry of the current canvas (the group member list
// while a group is open), or null.
undo_stack_entry* top_entry_of_current();

// Swaps the members of two list heads.
void swap_lists(ListLinks* a, ListLinks* b);

// Releases a floater or other queue item given up by an entry.
void release_item(queue* item);

// The change-record run of kinds 30 and 31 (and of kinds 1 and 21/41/42
// where they ask for it): shape outlines swapped, then every record applied,
// newest first or oldest first.
void run_change_records(undo_stack_entry* entry, bool newest_first);
void swap_shape_outlines(undo_stack_entry* entry);
// Frees one change record by kind.
void free_change_record(UndoChangeRecord* record);

// Removes entries from the end of a list until it holds at most `keep`.
int32_t trim_oldest(ListLinks* list, int32_t keep);

}  // namespace undo_detail
