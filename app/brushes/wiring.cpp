#include "app/brushes/brushes_wiring.h"

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/BrushScriptCommands.h"
#include "app/brushes/CloneState.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/LookList.h"
#include "app/brushes/LookText.h"
#include "app/brushes/LooksLibrary.h"
#include "app/brushes/MethodPopups.h"
#include "app/brushes/VariantDigests.h"
#include "app/brushes/VariantFileSeams.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantSaving.h"
#include "app/brushes/VariantXml.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/seams/BrushSeams.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/Status.h"
#include "platform/os/seams.h"

void install_brushes_services() {
  using bw::seams::register_table;
  register_table<BrushPreviewServices>("BrushPreviewServices", "brushcreator");
  register_table<BrushToolServices>("BrushToolServices", "tools");
  register_table<BrushWindowServices>("BrushWindowServices", "windows");
  register_table<BrushFrameworkServices>("BrushFrameworkServices", "framework");
  register_table<BrushMenuServices>("BrushMenuServices", "menus");
  register_table<BrushPlaybackServices>("BrushPlaybackServices", "scripts");
  register_table<BrushCaptureServices>("BrushCaptureServices", "effectsimage");
  // Looks are played, written and printed by the script layer.
  register_table<LooksScriptServices>("LooksScriptServices", "scripts");
  register_table<LookTextServices>("LookTextServices", "scripts");

  // The tool option pane asks the current variant's method, its second
  // method value and the method category.
  DocumentBrushServices document;
  document.brush_method = [] { return int16_t(current_brush_variant().dab_type); };
  document.brush_second_method = [] { return current_brush_variant().brush_source; };
  document.brush_mode_code = &current_brush_mode_code;
  bw::seams::install(document);
  // A layer list without a shape layer turns align-to-path off.
  layer_list_changed.connect(&align_to_path_after_layer_change);

  // The pen builder finds the captured dab the brush library loaded, and
  // has it loaded when a stroke needs it.
  bw::seams::install(pen_maker_host_services{&current_captured_dab_handle});
  engine_host_callbacks& engine = engine_state().callbacks;
  engine.load_captured_dab = [] { report_unless_cancelled(load_current_captured_dab()); };
  // The method popup's category: 5 turns on the clone well and the source
  // rows of the dab path.
  engine.current_brush_mode_code = &current_brush_mode_code;
  // The largest radius a brush may have is a default of the bundle.
  engine.max_brush_radius = &Quarn::Brushwerk::GetMaxBrushRadius;

  // The clone points follow the variant's clone type and the clone source.
  follow_clone_changes();
  // The current brush's data sources exist from start-up on.
  brush_data_sources();
  register_brush_script_commands();
}

void reset_brushes_for_tests() {
  reset_brush_controls_for_tests();
  reset_looks_library_for_tests();
  reset_look_list_for_tests();
  reset_method_popups_for_tests();
  reset_brush_publishing_for_tests();
  reset_variant_lists_for_tests();
  reset_brush_library_listing_for_tests();
  reset_brush_category_lookup_for_tests();
  reset_current_variant_for_tests();
  reset_current_brush_for_tests();
  reset_brush_library_folders_for_tests();
  reset_brush_plugin_registry_for_tests();
  reset_brush_script_commands_for_tests();
  reset_clone_state_for_tests();
  forget_variant_xml_memos();
  set_variant_digest_file(0);
}
