#include "BrushEngine/wiring.h"

#include "BrushEngine/Source/BrushEngineStartup.h"
#include "BrushEngine/Source/CloneSource.h"
#include "BrushEngine/Source/ColourWell.h"
#include "BrushEngine/Source/DabMethodTable.h"
#include "BrushEngine/Source/DabStamp.h"
#include "BrushEngine/Source/EngineState.h"
#include "BrushEngine/Source/LockedTiles.h"
#include "BrushEngine/Source/Nozzles.h"
#include "BrushEngine/Source/PaintTargets.h"
#include "BrushEngine/Source/PenMaker.h"
#include "BrushEngine/Source/RakeStrokes.h"
#include "BrushEngine/Source/StrokeCoreServices.h"
#include "BrushEngine/Source/TextureFetch.h"
#include "BrushEngine/Source/TexturedTriangles.h"

void install_brushengine_services() {}

void reset_brushengine_for_tests() {
  reset_engine_startup_for_tests();
  reset_stroke_core_services_for_tests();
  reset_per_point_services_for_tests();
  reset_texture_fetch_for_tests();
  reset_rake_for_tests();
  reset_nozzles_for_tests();
  reset_clone_source_for_tests();
  reset_colour_well_for_tests();
  reset_colour_ramp_for_tests();
  reset_dab_stamp_for_tests();
  reset_dab_method_table_for_tests();
  reset_locked_tiles_for_tests();
  reset_pen_maker_for_tests();
  engine_state().reset_for_tests();
}
