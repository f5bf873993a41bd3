// What the view drawing and the canvas compositing for display need from
// the subsystems above the document model: channel entries and layer masks
// (selections), render caches of transformed layers, shapes drawn through a
// view transform, frame stacks (onion skin), wet paint of the brush engine,
// and the edit area and its window (document views).
//
// Each owner installs its members at start-up; a member left null means the
// service is absent, and the comment says what the drawing does then.
// Members marked "any thread" are called from the compositing workers and
// must not change shared state; every other member runs on the main thread.
#pragma once

#include <cstdint>

#include "app/document/ViewCoordinates.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"

struct TilePicture;
struct LayerMask;
struct WetPaintRecord;
struct FrameStack;
struct EditArea;
class canvas;
class cruiser;
class picture;
class shape;

// A channel entry as the display reads it: an 8-bit plane (960 bytes a tile
// row) in canvas coordinates, its visible and applies bytes, overlay colour
// and 16-bit opacity.
struct ChannelEntryView {
  TilePicture* plane = nullptr;
  uint8_t visible = 0;
  uint8_t applies = 0;
  uint16_t opacity = 0;
  uint32_t colour = 0;
};

namespace bw::platform {
class Surface;
}
struct ImpastoShading;
