// Selecting layers of the current picture by an index path, as recorded
// layer commands name them: "/" then an index, "," for another index at the
// same level, "/" after an index to descend into that group. Index 0 is the
// first (bottom) layer of a list; n >= 1 counts from the last (1 the top
// layer). "/2,3" selects two layers; "/1/0" opens the top group and
// selects its first layer.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

// A descent into a layer that is not a group / an unexpected character /
// an index that names no layer.
inline constexpr int16_t kAlertLayerPathNotGroup = 243;
inline constexpr int16_t kAlertLayerPathBadCharacter = 244;
inline constexpr int16_t kAlertLayerPathNoLayer = 245;

// Clears the current layer and every selected flag, then selects the layers
// the path names; the first of them becomes current. An empty path selects
// nothing and succeeds. A path that does not start with "/", or lacks a
// digit after "/" or ",", fails with nothing to tell (cancelled()); the
// three faults above answer their alert, which the caller shows. Layers
// selected before a fault stay selected. A failure without a picture.
Status select_layers_by_path(const char* path);
