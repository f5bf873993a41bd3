#include "app/effects/dialogs/effectsdialogs_wiring.h"

#include "app/document/seams/DialogEffectSeams.h"

#include "app/effects/dialogs/ApplyLighting.h"
#include "app/effects/dialogs/ApplyMarbling.h"
#include "app/effects/dialogs/AutoClone.h"
#include "app/effects/dialogs/Blobs.h"
#include "app/effects/dialogs/CloneMarker.h"
#include "app/effects/dialogs/ExpressTexture.h"
#include "app/effects/dialogs/FocusCommands.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "app/effects/dialogs/FractalPattern.h"
#include "app/effects/dialogs/GridOptions.h"
#include "app/effects/dialogs/GridPaper.h"
#include "app/effects/dialogs/Growth.h"
#include "app/effects/dialogs/MakeTessellation.h"
#include "app/effects/dialogs/Maze.h"
#include "app/effects/dialogs/MosaicDialog.h"
#include "app/effects/dialogs/MosaicLaying.h"
#include "app/effects/dialogs/QuickWarp.h"
#include "app/effects/dialogs/VideoLegal.h"

void install_effectsdialogs_services() {
  bw::effectsdialogs::register_focus_commands();
  bw::effectsdialogs::register_express_texture();
  bw::effectsdialogs::register_quick_warp();
  bw::effectsdialogs::register_apply_lighting();
  bw::effectsdialogs::register_apply_marbling();
  bw::effectsdialogs::register_mosaic();
  bw::effectsdialogs::register_fractal_pattern();
  bw::effectsdialogs::register_growth();
  bw::effectsdialogs::register_auto_clone();
  bw::effectsdialogs::register_make_tessellation();
  bw::effectsdialogs::register_maze();
  bw::effectsdialogs::register_grid_options();
  bw::effectsdialogs::register_grid_paper();
  bw::effectsdialogs::register_blobs();
  bw::effectsdialogs::install_clone_marker();
  // The view drawing takes the clone-source marker off and puts it back.
  bw::seams::install(DocumentDialogEffectServices{&bw::effectsdialogs::toggle_clone_marker});
}

void reset_effectsdialogs_for_tests() {
  bw::effectsdialogs::reset_focus_commands_for_tests();
  bw::effectsdialogs::reset_focus_filter_for_tests();
  bw::effectsdialogs::reset_express_texture_for_tests();
  bw::effectsdialogs::reset_quick_warp_for_tests();
  bw::effectsdialogs::reset_lighting_for_tests();
  bw::effectsdialogs::reset_marbling_for_tests();
  bw::effectsdialogs::reset_mosaic_laying_for_tests();
  bw::effectsdialogs::reset_mosaic_dialog_for_tests();
  bw::effectsdialogs::reset_fractal_pattern_for_tests();
  bw::effectsdialogs::reset_growth_for_tests();
  bw::effectsdialogs::reset_auto_clone_for_tests();
  bw::effectsdialogs::reset_make_tessellation_for_tests();
  bw::effectsdialogs::reset_maze_for_tests();
  bw::effectsdialogs::reset_grid_paper_for_tests();
  bw::effectsdialogs::reset_blobs_for_tests();
  bw::effectsdialogs::reset_clone_marker_for_tests();
  bw::effectsdialogs::reset_video_legal_for_tests();
}
