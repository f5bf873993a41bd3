#include "BrushEngine/Source/DocumentSeams.h"

#include "BrushEngine/Source/WetPaint.h"
#include "app/document/seams/BrushEngineSeams.h"
#include "platform/seams.h"

void install_brushengine_document_seams() {
  // The document model destroys a picture's wet-paint record with the
  // picture and asks whether it is dry when compositing.
  DocumentBrushEngineServices engine;
  engine.destroy_wet_paint_state = &destroy_wet_paint_record;
  engine.wet_paint_is_dry = [](const WetPaintRecord* record) {
    return wet_paint_is_dry(record) != 0;
  };
  bw::seams::install(engine);
}
