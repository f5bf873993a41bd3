// The layers-list walk: a picture's floaters the way the layers list shows
// them, top of the stack first, entering open groups (and pixel layers that
// hold children) but not closed groups, with a running row number, stopping
// at the first floater a callback accepts; and the query for the first
// floater of a kind built on it.
//
// The walk shares its state with the indexed layer walk (LayerListRows.h):
// every user calls reset_floater_walk first. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/LayerListRows.h"
#include "rip/GeometryTypes.h"

// The first floater of the kind in walk order: 0 pixel, 2 shape (with a
// point: the first shape hit there), 4 watercolour, 5 liquid ink; null for
// any other kind or when none is found.
cruiser* find_layer_of_kind(cruiser* p, int16_t kind, const LongPoint* point);

// The top-level floater of the current picture whose tree holds `floater`
// (as the walk reaches it: not inside a closed group); null for a floater at
// the top level itself or one the walk does not reach.
cruiser* find_top_level_ancestor(const cruiser* floater);
// The container whose list holds `floater`: a group, or the picture for a
// top-level floater; null when the walk does not reach it.
cruiser* find_direct_parent(const cruiser* floater);
// Walk callbacks: accept the first floater of kind 0 / the first shape hit
// at the LongPoint passed as the extra argument. The accepted floater is
// stored as the walk state's found floater.
int is_pixel_floater(cruiser* root, cruiser* floater, int16_t counter, int16_t depth, void* extra);
int shape_hit_callback(cruiser* root, cruiser* floater, int16_t counter, int16_t depth,
                       void* extra);
