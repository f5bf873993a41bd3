#include "BrushEngine/wiring.h"

#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"
#include "BrushEngine/DeformableMedia/SpineDebugFrames.h"
#include "BrushEngine/DeformableMedia/SpineDebugView.h"
#include "BrushEngine/Source/Animators.h"
#include "BrushEngine/Source/BristleBlendBrush.h"
#include "BrushEngine/Source/BristleBrush.h"
#include "BrushEngine/Source/BristleRenderers.h"
#include "BrushEngine/Source/BrushEngineStartup.h"
#include "BrushEngine/Source/BrushModelRegistry.h"
#include "BrushEngine/Source/BrushSuite.h"
#include "BrushEngine/Source/ClassicStroke.h"
#include "BrushEngine/Source/CloneGeometry.h"
#include "BrushEngine/Source/CloneSource.h"
#include "BrushEngine/Source/ColourMerges.h"
#include "BrushEngine/Source/ColourVariability.h"
#include "BrushEngine/Source/ColourWell.h"
#include "BrushEngine/Source/DabMethodTable.h"
#include "BrushEngine/Source/DabRowWalk.h"
#include "BrushEngine/Source/DabServices.h"
#include "BrushEngine/Source/DabStamp.h"
#include "BrushEngine/Source/DabTransform.h"
#include "BrushEngine/Source/DigitalOilTool.h"
#include "BrushEngine/Source/DocumentSeams.h"
#include "BrushEngine/Source/EngineHost.h"
#include "BrushEngine/Source/EngineState.h"
#include "BrushEngine/Source/KnifeBrush.h"
#include "BrushEngine/Source/LockedTiles.h"
#include "BrushEngine/Source/Nozzles.h"
#include "BrushEngine/Source/PaintTargets.h"
#include "BrushEngine/Source/PenMaker.h"
#include "BrushEngine/Source/PlaceDab.h"
#include "BrushEngine/Source/PureAirbrush.h"
#include "BrushEngine/Source/RakeStrokes.h"
#include "BrushEngine/Source/RenderedBrush.h"
#include "BrushEngine/Source/SpatterBrush.h"
#include "BrushEngine/Source/SprayBrush.h"
#include "BrushEngine/Source/StrokeEnd.h"
#include "BrushEngine/Source/TextureFetch.h"
#include "BrushEngine/Source/TexturedTriangles.h"
#include "BrushEngine/Source/VariantPredicates.h"
#include "BrushEngine/Source/WetLookupTables.h"
#include "platform/seams.h"

void install_brushengine_services() {
  using bw::seams::register_table;
  // InitBrushEngine starts the engine's own parts itself (the rake table,
  // the dab method, the stamps' per-thread state); nothing to install here.

  // The channel owner.
  register_table<per_point_services>("per_point_services", "selection");
  // The brush library's captured dab.
  register_table<pen_maker_host_services>("pen_maker_host_services", "brushes");

  // The classic dab path: the dab placer of the stroke walk.
  set_place_dab_proc(&place_dab);

  // What the engine provides to the document model is installed here too.
  bw::seams::install(make_brushengine_document_services());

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
  reset_classic_stroke_for_tests();
  reset_brush_suite_for_tests();
  reset_stroke_end_for_tests();
  reset_animators_for_tests();
  reset_engine_startup_for_tests();
  reset_brush_models_for_tests();
  reset_place_dab_for_tests();
  reset_dab_services_for_tests();
  reset_dab_transform_for_tests();
  reset_per_point_services_for_tests();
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
