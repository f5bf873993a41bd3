#include "app/wetmedia/wetmedia_wiring.h"

#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/services/Status.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "app/wetmedia/ImpastoLightingDialog.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/ImpastoViewShading.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorCommit.h"
#include "app/wetmedia/WaterColorDiffusion.h"
#include "app/wetmedia/WaterColorIcon.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WetLayerKinds.h"
#include "app/wetmedia/WetMediaScriptCommands.h"
#include "platform/os/seams.h"

namespace {

layer* InstallableWatercolorLayer(canvas* document, const QDRect* rect) {
  water_color_layer* l = new_watercolor_layer_object(document, rect);
  if (l != nullptr && !init_watercolor_buffers(l)) {
    release_cruiser(l);
    return nullptr;
  }
  return l;
}

layer* InstallableLiquidInkLayer(canvas* document, const QDRect* rect) {
  liquid_ink_layer_record* l = new_liquid_ink_layer_object(document, rect);
  if (l != nullptr) {
    // The maker's caller can only answer null: the reason goes to whoever
    // began the work.
    if (const Status buffers = ensure_liquid_ink_buffers(l->width); !buffers.ok()) {
      release_cruiser(l);
      report_failure(buffers);
      return nullptr;
    }
  }
  return l;
}

Renderer::CEmap* ImpastoLighting(ImpastoMap* map) {
  return map;
}

// Wet paint into a display row at the brush controls' wet fringe.
void ApplyWetPaintRow(WetPaintRecord* state, uint32_t* row, const uint32_t* wet, int32_t count,
                      bool layer_form, bool) {
  if (layer_form)
    apply_wet_paint_layer_row(state, row, wet, count, wet_fringe_amount());
  else
    apply_wet_paint_row(state, row, wet, count, wet_fringe_amount());
}

bool WetPaintRect(const WetPaintRecord* state, QDRect* out) {
  if (state == nullptr || wet_paint_is_dry(state) != 0) return false;
  // The record keeps its first and last wet row and column; the view
  // wants the rectangle past them.
  if (out != nullptr)
    *out = QDRect{state->bounds.top, state->bounds.left, int16_t(state->bounds.bottom + 1),
                  int16_t(state->bounds.right + 1)};
  return true;
}

}  // namespace

void install_wetmedia_services() {
  register_wet_layer_kinds();
  // New wet layers, the impasto map and the wet paint of the digital
  // watercolour in the document's wet-media table.
  DocumentWetMediaServices wet;
  wet.new_watercolor_layer = &InstallableWatercolorLayer;
  wet.new_liquid_ink_layer = &InstallableLiquidInkLayer;
  wet.ensure_depth_plane = &ensure_depth_plane;
  wet.delete_emap = &delete_impasto_map;
  wet.copy_impasto_map = &copy_impasto_map;
  wet.ensure_impasto_map = &ensure_impasto_map;
  wet.impasto_lighting = &ImpastoLighting;
  // Drying the digital-watercolour paint without asking.
  wet.dry_wet_paint = &dry_wet_paint_without_asking;
  wet.lighting_map = &canvas_lighting_map;
  wet.apply_wet_paint_row = &ApplyWetPaintRow;
  wet.wet_paint_rect = &WetPaintRect;
  wet.impasto_shading = &impasto_view_shading;
  bw::seams::install(wet);
  // 76-81: the liquid-ink stamps' per-thread buffers, each beside its size:
  // the first two ink rows with the row length, the scratch area with its
  // entries.
  engine_host_callbacks& engine = engine_state().callbacks;
  engine.thread_row_cursor_storage = [](int32_t thread) {
    return liquid_ink_row_buffer(0, thread);
  };
  engine.thread_row_cursor_capacity = &liquid_ink_row_length;
  engine.thread_mask_row_buffer = [](int32_t thread) { return liquid_ink_row_buffer(1, thread); };
  engine.mask_row_buffer_capacity = &liquid_ink_row_length;
  engine.thread_scratch_area = &liquid_ink_scratch_area;
  engine.scratch_area_capacity = [] {
    return liquid_ink_scratch_bytes() != 0 ? kInkScratchEntries : int32_t{0};
  };
  register_wetmedia_script_commands();
}

void reset_wetmedia_for_tests() {
  reset_watercolor_layer_for_tests();
  reset_liquid_ink_for_tests();
  reset_watercolor_diffusion_for_tests();
  reset_wet_layer_icon_for_tests();
}
