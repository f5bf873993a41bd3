// Friskets through a frame mapping (model/FrameMapping.h), points as
// map_point_long maps them. Bounds are left to the caller.
#pragma once

#include "app/document/model/FrameMapping.h"

struct ListLinks;
struct frisket;

// Every point of the frisket (its point count + 1 of them, the tree marked
// as in use meanwhile) and, recursively, of its children.
void map_frisket_tree(const frame_mapping& m, frisket* f);
// map_frisket_tree on each frisket of the list that is part of the selection.
void map_marked_friskets(const frame_mapping& m, ListLinks* list);
