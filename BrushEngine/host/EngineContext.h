// The engine context every brush model shares (host slot 53) and the table
// of brush models (slot 56), which start-up makes (BrushEngineStartup.h).
//
// Main thread only, like the strokes that read them.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

class CBrush;
class CRandom;

// The context all brush objects share (host slot 53).
struct engine_context {
  uint8_t in_use = 0;
  EnginePixel colour = 0;     // the current paint colour as last copied from the host
  CRandom* random = nullptr;  // owned
  CBrush* current_brush = nullptr;
};

// The brush table (host slot 56): one model object per type code of the
// brush model registry (BrushModelRegistry.h), made by the factory of the
// model serving the code; null for a code no model serves or whose object
// could not be made. The entries are a counted block.
struct brush_table {
  int32_t count = 0;
  CBrush** entries = nullptr;
};
