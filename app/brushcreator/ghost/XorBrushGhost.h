// The inverted-outline brush ghost: a one-pixel outline of the current dab
// (the solid dab for dabs of at most 6 x 6 pixels and for every
// StaticBristle dab) laid over the edit area's window surface with the
// surface's inverting blit. Drawing the same image at the same place twice
// restores the surface, so moving costs two blits (the new place drawn
// before the old one is taken away, which keeps the outline from
// flickering) and no saved background.
//
// The image is built only after Invalidate, on the next MoveTo; a stale
// image keeps its pixels until then, so the ghost on screen can still be
// erased with the shape it was drawn with.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/brushcreator/ghost/GhostImage.h"
#include "app/document/view/BrushGhost.h"

namespace Quarn::Brushwerk::BrushCreator {

// The state fields and MoveTo, Erase and BuildImage of both the ghost
// protocol's base and its drawing peer: this tree's peer (the surface
// blit) adds nothing that would be worth a class of its own.
class CMacBrushGhost : public CBrushGhost {
 public:
  explicit CMacBrushGhost(EditArea* view) : view_(view) {}

  bool Draw(int32_t x, int32_t y) override;
  int32_t BuildImage() override;
  bool MoveTo(int32_t x, int32_t y, bool erase_only) override;
  void Invalidate() override { valid_ = false; }
  void Erase() override;
  bool IsShown() const override { return shown_; }
  void SetDabOffset(int32_t, int32_t) override {}
  void OnDabBuilt() override {}
  void SetPenState(const BrushGhostPenState&) override {}
  bool EraseForDrawing() override;
  void RedrawAfterDrawing() override;

  const GhostImage& image() const { return image_; }
  bool valid() const { return valid_; }
  int32_t last_x() const { return last_x_; }
  int32_t last_y() const { return last_y_; }
  int16_t knife_dx() const { return knife_dx_; }
  int16_t knife_dy() const { return knife_dy_; }

 private:
  // The knife offset from the image and the variant's mouse bearing.
  void ComputeKnifeOffset(float mouse_bearing);

  GhostImage image_;
  bool valid_ = false;
  int32_t last_x_ = 0;
  int32_t last_y_ = 0;
  EditArea* view_ = nullptr;
  int16_t knife_dx_ = 0;
  int16_t knife_dy_ = 0;
  bool shown_ = false;
};

// False when the paint target is a watercolour layer that still holds
// water: no ghost is shown while watercolour paint is wet.
bool ghost_blocked_by_wet_paint();

}  // namespace Quarn::Brushwerk::BrushCreator
