// What undo needs from the subsystems above the document model.
//
// Undo runs below selections, shapes, text, tools, menus, scripts, views,
// plug-ins, auto-painting and the mosaic effect, so it reaches them through
// this table. Each owner installs its members at start-up; a member left
// null means that service is not in this process, and undo goes on without
// it (nothing to record, nothing to redraw, nothing of that kind to swap).
// Operations that only that subsystem can perform (rebuilding a mask from
// friskets, moving a shape) are skipped then; the entry still swaps what the
// document model itself holds.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class cruiser;
class picture;
class layer;
class canvas;
class shape;
class text_cruiser;
class undo_stack_entry;
struct UndoTransformRecord;
struct UndoPluginRecord;
class TilePictureRef;
struct LayerMask;

// The mask channel kinds of a channel entry.
enum : int8_t {
  kChannelCanvas = 0,
  kChannelLayerBound = 1,
  kChannelMask = 2,
  kChannelLayerBound2 = 3,
  kChannelLayerMask = 4,
};
