// Walks over a picture's friskets: the rows of the paths list, every frisket
// at every depth, the active set, and the selection state changes built on
// them.
//
// The paths list shows a picture's list from its last frisket to its first,
// so every walk here goes backwards from the tail. A row walk keeps its
// counter and the place where it stopped in one process-wide state (reset
// at the start of each walk): a routine called by a walk must not start
// another walk of the same kind. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/selection/Frisket.h"

class picture;
class canvas;

// A row routine: 0 stops the walk.
using FrisketRowRoutine = int (*)(frisket* f, int32_t row, int16_t level, void* context);

// Visits the rows the paths list shows (the members of open groups one level
// deeper), setting each frisket's group level on the way.
void walk_frisket_rows(picture* p, FrisketRowRoutine routine, int16_t level,
                       void* context = nullptr);
// Visits every frisket at every depth, groups open or closed.
void walk_all_friskets(picture* p, FrisketRowRoutine routine, void* context = nullptr);
// Rows visited by the last walk_frisket_rows.
int32_t frisket_row_count();
// The rows of the current document's paths list (0 without a document).
int32_t visible_frisket_rows();
// The top-level group of the current document that shows the frisket as one
// of its rows; null when it is a top-level row or not shown.
frisket* find_frisket_group(const frisket* f);

// Clears the active flag of every row of the current document / the selected
// flag of every row of the picture.
void clear_active_friskets();
void clear_selected_friskets(picture* p);

// Applies the routine to the active friskets of the current document. An
// open group is entered; a closed group that is active (or lies in such a
// group) is one call when `closed_groups_as_units`, else all its members are
// visited as if active. A routine that returns another frisket (a
// replacement it built) moves the active flag to it.
using FrisketRoutine = frisket* (*)(frisket* f, void* context);
void for_each_frisket(FrisketRoutine routine, bool closed_groups_as_units, void* context = nullptr);
// The same over one list (the current document's is the usual one).
void for_each_frisket_in(ListLinks* list, FrisketRoutine routine, bool closed_groups_as_units,
                         void* context = nullptr);

// True when a frisket of the list, or of a group in it at any depth, is
// active.
bool has_active_frisket_at_any_depth(const ListLinks* list);

// On a layer every selected path becomes active (so that it can be
// reselected); on the canvas every path just loses the selected flag.
void deselect_all_friskets(picture* p);
// Every active frisket becomes selected and not active.
void reselect_friskets(picture* p);
// Unlinks and frees the picture's friskets.
void clear_document_shapes(picture* p);

void reset_frisket_walks_for_tests();
