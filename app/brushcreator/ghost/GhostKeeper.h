// Every document window's edit area gets a keeper of its brush ghost when
// the window opens (or shows another document), and loses it as the window
// closes. The keeper makes the ghost on the first request and makes it
// again, of the other kind, when the enhanced brush ghost preference
// changed: the overlay ghost when it is on, the inverted outline otherwise.
//
// The brush's changes reach the current edit area's ghost: an outdated
// ghost is invalidated (its image is rebuilt at the next move), a rebuilt
// dab is told to it.
//
// Main thread only.
#pragma once

#include <memory>

#include "app/document/view/BrushGhost.h"
#include "platform/toolbox/window.h"

class canvas;

namespace Quarn::Brushwerk::BrushCreator {

class EditAreaGhostKeeper : public BrushGhostKeeper {
 public:
  explicit EditAreaGhostKeeper(EditArea* area) : area_(area) {}

  CBrushGhost* Ghost() override;
  // The ghost made so far, whatever the preference says now (null: none).
  CBrushGhost* held() const { return ghost_.get(); }

 private:
  EditArea* area_;
  std::unique_ptr<CBrushGhost> ghost_;
  bool enhanced_ = false;
};

// The listeners of the document windows and of the brush.
void attach_brush_ghost(canvas* document, bw::platform::WindowRef window);
void detach_brush_ghost(canvas* document, bw::platform::WindowRef window);
void brush_ghost_dab_built();
// Connects them (the area's install function).
void install_brush_ghosts();
// Drops every keeper without touching their areas (tests).
void reset_brush_ghosts_for_tests();

}  // namespace Quarn::Brushwerk::BrushCreator
