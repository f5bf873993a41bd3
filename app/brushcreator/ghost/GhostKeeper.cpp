#include "app/brushcreator/ghost/GhostKeeper.h"

#include <map>
#include <new>

#include "app/brushcreator/ghost/EnhancedBrushGhost.h"
#include "app/brushcreator/ghost/XorBrushGhost.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/tools/PaintStroke.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

// One keeper per open document window. A window closes after its views
// dropped its edit area, so a keeper never reaches back into its area once
// it is taken out of here.
std::map<bw::platform::WindowRef, std::unique_ptr<EditAreaGhostKeeper>>& keepers() {
  static std::map<bw::platform::WindowRef, std::unique_ptr<EditAreaGhostKeeper>> k;
  return k;
}

void invalidate_current_ghost() {
  InvalidateCurrentBrushGhost();
}

}  // namespace

CBrushGhost* EditAreaGhostKeeper::Ghost() {
  const bool enhanced = Tools::enhanced_brush_ghost_enabled();
  if (ghost_ != nullptr && enhanced != enhanced_) ghost_.reset();
  if (ghost_ == nullptr) {
    if (enhanced)
      ghost_.reset(new (std::nothrow) CMacEnhancedBrushGhost(area_));
    else
      ghost_.reset(new (std::nothrow) CMacBrushGhost(area_));
    enhanced_ = enhanced;
  }
  return ghost_.get();
}

void attach_brush_ghost(canvas* document, bw::platform::WindowRef window) {
  if (document == nullptr || window == nullptr || document->edit_area == nullptr) return;
  EditArea* area = document->edit_area;
  auto keeper = std::make_unique<EditAreaGhostKeeper>(area);
  area->brush_ghost_keeper = keeper.get();
  area->shows_brush_outline = true;
  keepers()[window] = std::move(keeper);
}

void detach_brush_ghost(canvas* /*document*/, bw::platform::WindowRef window) {
  keepers().erase(window);
}

void brush_ghost_dab_built() {
  if (CBrushGhost* ghost = GetBrushGhost(current_edit_area())) ghost->OnDabBuilt();
}

void install_brush_ghosts() {
  bw::views::document_window_opened.connect(&attach_brush_ghost);
  bw::views::document_window_closing.connect(&detach_brush_ghost);
  brush_ghost_outdated.connect(&invalidate_current_ghost);
  brush_ghost_reshaped.connect(&brush_ghost_dab_built);
}

void reset_brush_ghosts_for_tests() {
  keepers().clear();
}

}  // namespace Quarn::Brushwerk::BrushCreator
