#include "BrushEngine/host/PaintContext.h"

paint_context engine_paint_context() {
  paint_context context;
  context.target = engine_stroke_layer();
  context.document = engine_stroke_canvas();
  context.variant = engine_current_variant();
  context.engine = &engine_state();
  return context;
}
