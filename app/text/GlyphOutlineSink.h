// The sink that turns a glyph's outline commands, as the foundation font
// walks them (points at the font's size, y up), into closed CShape contours
// in 16.16 em units with y down, nested into the glyph's contour tree.
//
// Every command answers 0 (go on). A contour still open at the next move,
// or when the walk ends (glyph_outline_sink_finish), is discarded: only
// closed contours enter the tree.
#pragma once

#include "foundation/VXFontList.h"
#include "rip/CShape.h"

struct GlyphOutlineSink {
  CShape* current = nullptr;  // the open contour being built
  TVXFloatPoint point{0, 0};  // last point received, in the font's units
  CQueue* target = nullptr;   // the glyph's top-level contour list
  float scale = 1;            // 1 / the foundation font's size
};

// The five callbacks, for TVXFont::GetGlyphOutline with the sink as context.
const TVXGlyphCallbacks& glyph_outline_sink_callbacks();
// Discards a contour left open by the walk.
void glyph_outline_sink_finish(GlyphOutlineSink* sink);
// (x scale, -y scale) as 16.16.
LongPoint glyph_sink_point(const GlyphOutlineSink& sink, TVXFloatPoint p);
