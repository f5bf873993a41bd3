#include "app/document/render/documentrender_wiring.h"

#include "BrushEngine/EngineHost.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/render/MarqueeAnts.h"
#include "app/document/render/ReducedTiles.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/render/ViewRows.h"

namespace {

// The rendering's part of the brush engine's host callbacks.
void fill_render_host_callbacks(engine_host_callbacks* cb) {
  if (cb == nullptr) return;
  // 62: the stroke set-up hands it to brush plug-ins, which queue the
  // rectangles they painted for the stroke's view.
  cb->add_view_update_rect = [](const QDRect* rect) {
    auto* c = static_cast<canvas*>(static_cast<picture*>(engine_stroke_canvas()));
    if (c != nullptr) add_view_update_rect(c, rect, nullptr);
  };
}

}  // namespace

void install_documentrender_services() {
  register_engine_callback_provider("documentrender", &fill_render_host_callbacks);
}

void reset_documentrender_for_tests() {
  reset_composite_globals_for_tests();
  reset_view_row_settings_for_tests();
  reset_reduced_tiles_for_tests();
  reset_pending_view_updates_for_tests();
  reset_drag_outlines_for_tests();
  reset_marquee_ants_for_tests();
  reset_ruler_drawing_for_tests();
}
