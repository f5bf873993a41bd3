#include "app/brushcreator/brushcreator_wiring.h"

#include "BrushEngine/dabs/PenMaker.h"
#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLCommonTab.h"
#include "app/brushcreator/BLEventHandler.h"
#include "app/brushcreator/BLPixmapViews.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BLRandomizer.h"
#include "app/brushcreator/BLView.h"
#include "app/brushcreator/BrushCreatorMenus.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/brushcreator/ghost/GhostKeeper.h"
#include "app/palettes/LegacyPaletteTable.h"

void install_brushcreator_services() {
  pen_brush_changed.connect(&notify_brush_creator_variant_change);
  Quarn::Brushwerk::BrushCreator::install_brush_ghosts();
  Quarn::Brushwerk::BrushCreator::install_brush_creator_menus();
  Quarn::Brushwerk::BrushCreator::install_brush_creator_windows();
  // The randomizer's generator is seeded when the application starts.
  Quarn::Brushwerk::BrushCreator::brush_creator_random();
  palette_record_disposing.connect(
      &Quarn::Brushwerk::BrushCreator::BLSwitchingPalette::PaletteDisposing);
  bw::seams::install(
      BrushPreviewServices{&Quarn::Brushwerk::BrushCreator::render_stroke_preview_file,
                           &Quarn::Brushwerk::BrushCreator::BLCommonTab::SyncCurrentTabSelectors});
}

void reset_brushcreator_for_tests() {
  Quarn::Brushwerk::BrushCreator::BLEventHandler::ResetForTests();
  Quarn::Brushwerk::BrushCreator::BLBrushController::GetInstance().ResetForTests();
  Quarn::Brushwerk::BrushCreator::BLView::ResetForTests();
  Quarn::Brushwerk::BrushCreator::BLCommonTab::ResetForTests();
  Quarn::Brushwerk::BrushCreator::BLPreviewButton::ResetForTests();
  Quarn::Brushwerk::BrushCreator::BLSwitchingPalette::ResetForTests();
  Quarn::Brushwerk::BrushCreator::reset_brush_ghosts_for_tests();
  Quarn::Brushwerk::BrushCreator::reset_background_state_for_tests();
  Quarn::Brushwerk::BrushCreator::reset_brush_creator_random_for_tests();
}
