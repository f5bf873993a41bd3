#include "app/document/view/BrushGhost.h"

#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"

CBrushGhost::~CBrushGhost() = default;

BrushGhostKeeper::~BrushGhostKeeper() = default;

CBrushGhost* GetBrushGhost(EditArea* area) {
  if (area == nullptr || area->brush_ghost_keeper == nullptr) return nullptr;
  return area->brush_ghost_keeper->Ghost();
}

void InvalidateCurrentBrushGhost() {
  if (CBrushGhost* ghost = GetBrushGhost(current_edit_area())) ghost->Invalidate();
}

BrushGhostLifted::BrushGhostLifted(EditArea* area) {
  // Only a keeper that already made its ghost has one on the window.
  if (area == nullptr || area->brush_ghost_keeper == nullptr) return;
  CBrushGhost* ghost = area->brush_ghost_keeper->Ghost();
  if (ghost != nullptr && ghost->EraseForDrawing()) lifted_ = ghost;
}

BrushGhostLifted::~BrushGhostLifted() {
  if (lifted_ != nullptr) lifted_->RedrawAfterDrawing();
}
