#include "BrushEngine/brushengine_wiring.h"

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"
#include "BrushEngine/DeformableMedia/SpineDebugFrames.h"
#include "BrushEngine/DeformableMedia/SpineDebugView.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/CloneGeometry.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/ColourWell.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/Nozzles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/airbrush/PureAirbrush.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "BrushEngine/models/bristle_blend/BristleBlendBrush.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/models/knife/KnifeBrush.h"
#include "BrushEngine/models/rendered/RenderedBrush.h"
#include "BrushEngine/models/spatter/SpatterBrush.h"
#include "BrushEngine/models/spray/SprayBrush.h"
#include "BrushEngine/stroke/BrushSuite.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "BrushEngine/stroke/StrokeEnd.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "platform/os/seams.h"

void install_brushengine_services() {
  using bw::seams::register_table;
  // InitBrushEngine starts the engine's own parts itself (the rake table,
  // the dab method, the stamps' per-thread state); nothing to install here.

  // The brush library's captured dab.
  register_table<pen_maker_host_services>("pen_maker_host_services", "brushes");

  // The engine's host tables, once, before the engine starts and before any
  // parallel region: the host variables and the callbacks of the built
  // providers, and the rendering layer's pigment tables in the dab state
  // (never missing: the tables are built into the rendering layer).
  register_engine_globals();
  // The brush models, before the engine builds its brush table from them.
  register_engine_brush_models();
  // The deformable media's debug view writes its frames only when asked to.
  install_spine_debug_frames_from_environment();
}

void register_engine_brush_models() {
  register_bristle_brush_model();
  register_spatter_brush_model();
  register_pure_airbrush_model();
  register_rendered_brush_model();
  register_knife_brush_model();
  register_spray_brush_model();
  register_bristle_blend_brush_model();
  register_digital_oil_tool_model();
}

void reset_brushengine_for_tests() {
  reset_deformable_dab_brush_for_tests();
  reset_spine_debug_for_tests();
  reset_brush_suite_for_tests();
  reset_stroke_end_for_tests();
  reset_animators_for_tests();
  reset_engine_startup_for_tests();
  reset_brush_models_for_tests();
  reset_place_dab_for_tests();
  reset_dab_services_for_tests();
  reset_dab_transform_for_tests();
  reset_texture_fetch_for_tests();
  reset_rake_for_tests();
  reset_nozzles_for_tests();
  reset_clone_source_for_tests();
  reset_clone_geometry_for_tests();
  reset_colour_well_for_tests();
  reset_colour_ramp_for_tests();
  reset_dab_stamp_for_tests();
  reset_locked_tiles_for_tests();
  reset_bristle_teams_for_tests();
  reset_pen_maker_for_tests();
  reset_variant_predicates_for_tests();
  reset_wet_lookup_tables_for_tests();
  engine_state().reset_for_tests();
  // Last: the resets above may still reach the host variables through the
  // engine's tables.
  reset_engine_host_for_tests();
}
