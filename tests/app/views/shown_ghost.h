// A brush ghost that only says whether it is shown (Erase hides it), and the
// keeper an edit area asks for it.
#pragma once

#include <cstdint>

#include "app/document/view/BrushGhost.h"

namespace views_ghost_test_support {

class ShownGhost : public CBrushGhost {
 public:
  bool shown = false;
  bool Draw(int32_t, int32_t) override { return false; }
  int32_t BuildImage() override { return 1; }
  bool MoveTo(int32_t, int32_t, bool) override { return shown; }
  void Invalidate() override {}
  void Erase() override { shown = false; }
  bool IsShown() const override { return shown; }
  void SetDabOffset(int32_t, int32_t) override {}
  void OnDabBuilt() override {}
  void SetPenState(const BrushGhostPenState&) override {}
};

class ShownGhostKeeper : public BrushGhostKeeper {
 public:
  ShownGhost ghost;
  CBrushGhost* Ghost() override { return &ghost; }
};

}  // namespace views_ghost_test_support
