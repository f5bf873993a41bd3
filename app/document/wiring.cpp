#include "app/document/document_wiring.h"

#include "BrushEngine/EngineHost.h"
#include "app/document/DocumentScriptCommands.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerQueries.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ShapeHitTest.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/ToolModes.h"
#include "app/document/model/VlrStore.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/BrushSeams.h"
#include "app/document/seams/ClassicEffectSeams.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/DialogEffectSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/PaletteSeams.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MarqueeHelpers.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskTracing.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/selection/SoftenKernel.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "platform/os/seams.h"

using namespace bw::scriptcore;

namespace {

// Every table the document model declares, with the area that installs it.
void register_document_tables() {
  bw::seams::register_table<DocumentAutoPaintServices>("DocumentAutoPaintServices", "autopaint");
  bw::seams::register_table<DocumentBrushServices>("DocumentBrushServices", "brushes");
  bw::seams::register_table<DocumentClassicEffectServices>("DocumentClassicEffectServices",
                                                           "effectsclassic");
  bw::seams::register_table<DocumentColourServices>("DocumentColourServices", "colour");
  bw::seams::register_table<DocumentColourManagementServices>("DocumentColourManagementServices",
                                                              "colourmanagement");
  bw::seams::register_table<DocumentDialogEffectServices>("DocumentDialogEffectServices",
                                                          "effectsdialogs");
  bw::seams::register_table<DocumentFileServices>("DocumentFileServices", "fileio");
  bw::seams::register_table<DocumentFormatServices>("DocumentFormatServices", "formats");
  bw::seams::register_table<DocumentQuickDrawServices>("DocumentQuickDrawServices", "formats");
  bw::seams::register_table<DocumentImageEffectServices>("DocumentImageEffectServices",
                                                         "effectsimage");
  bw::seams::register_table<DocumentMaterialServices>("DocumentMaterialServices", "materials");
  bw::seams::register_table<DocumentMenuServices>("DocumentMenuServices", "menus");
  bw::seams::register_table<DocumentPaletteServices>("DocumentPaletteServices", "palettes");
  bw::seams::register_table<DocumentPluginHostServices>("DocumentPluginHostServices",
                                                        "pluginshost");
  bw::seams::register_table<DocumentScriptServices>("DocumentScriptServices", "scripts");
  bw::seams::register_table<DocumentShapeServices>("DocumentShapeServices", "shapes");
  bw::seams::register_table<DocumentToolServices>("DocumentToolServices", "tools");
  bw::seams::register_table<DisplayToolServices>("DisplayToolServices", "tools");
  bw::seams::register_table<DocumentViewServices>("DocumentViewServices", "views");
  bw::seams::register_table<DocumentWetMediaServices>("DocumentWetMediaServices", "wetmedia");
  bw::seams::register_table<DocumentWindowServices>("DocumentWindowServices", "views");
}

}  // namespace

void install_document_services() {
  register_document_tables();
  // The document model's part of the brush engine's host callbacks.
  register_engine_callback_provider("document", &fill_document_host_callbacks);
  register_document_script_commands();
}

void reset_document_seams_for_tests() {
  bw::seams::install(DocumentAutoPaintServices{});
  bw::seams::install(DocumentBrushServices{});
  bw::seams::install(DocumentClassicEffectServices{});
  bw::seams::install(DocumentColourServices{});
  bw::seams::install(DocumentColourManagementServices{});
  bw::seams::install(DocumentDialogEffectServices{});
  bw::seams::install(DocumentFileServices{});
  bw::seams::install(DocumentFormatServices{});
  bw::seams::install(DocumentQuickDrawServices{});
  bw::seams::install(DocumentImageEffectServices{});
  bw::seams::install(DocumentMaterialServices{});
  bw::seams::install(DocumentMenuServices{});
  bw::seams::install(DocumentPaletteServices{});
  bw::seams::install(DocumentPluginHostServices{});
  bw::seams::install(DocumentScriptServices{});
  bw::seams::install(DocumentShapeServices{});
  bw::seams::install(DocumentToolServices{});
  bw::seams::install(DisplayToolServices{});
  bw::seams::install(DocumentViewServices{});
  bw::seams::install(DocumentWetMediaServices{});
  bw::seams::install(DocumentWindowServices{});
}

void reset_document_for_tests() {
  // The per-thread scratch holds tiles of the tile store, which the areas
  // below reset after this one: give them back while they are still valid.
  free_thread_scratch();
  reset_document_seams_for_tests();
  reset_floater_kinds_for_tests();
  reset_marquee_outline_for_tests();
  reset_shape_hit_test_for_tests();
  reset_picture_globals_for_tests();
  reset_current_floater_for_tests();
  reset_layer_list_for_tests();
  reset_thumbnail_sizes_for_tests();
  reset_thumbnails_for_tests();
  reset_thumbnail_refresh_for_tests();
  reset_tool_modes_for_tests();
  reset_floater_geometry_for_tests();
  reset_vector_cursor_for_tests();
  reset_controls_palette_pane_for_tests();
  reset_layer_creation_for_tests();
  reset_layer_attributes_for_tests();
  reset_layer_control_values_for_tests();
  reset_layer_switches_for_tests();
  layer_stacking_faults() = LayerStackingFaults{};
  reset_flatten_for_tests();
  reset_reference_scripts_for_tests();
  reset_undo_state_for_tests();
  reset_wet_depth_rows_for_tests();
  reset_grid_settings_for_tests();
  reset_grid_snapping_for_tests();
  reset_frisket_display_for_tests();
  reset_view_state_for_tests();
  reset_rulers_for_tests();
  reset_composition_grids_for_tests();
  reset_edit_commands_for_tests();
  reset_dynamic_layer_confirm_for_tests();
  reset_document_data_sources_for_tests();
  reset_frisket_walks_for_tests();
  reset_marquee_helpers_for_tests();
  reset_selection_library_for_tests();
  reset_selection_commands_for_tests();
  reset_shape_creation_for_tests();
  reset_selection_draw_modes_for_tests();
  reset_frisket_geometry_for_tests();
  reset_frisket_raster_for_tests();
  reset_soften_kernel_for_tests();
  reset_mask_tracing_for_tests();
  reset_mosaic_for_tests();
  reset_mosaic_edit_for_tests();
  reset_tile_renderer_for_tests();
}

namespace {

bool allocate_layer_work_buffers() {
  return alloc_composite_buffers() != 0;
}

}  // namespace

const bw::startup::Phase kLayerWorkBuffersPhase{"layer work buffers", 3,
                                                &allocate_layer_work_buffers};
const bw::startup::Phase kMosaicRecordTablePhase{"mosaic work buffer", 0, &create_mosaic_vlr_table};
const bw::startup::Phase kThreadPixmapsPhase{"per-thread pixel buffers", 6, &init_thread_pixmaps};
