// The Brush Creator's brush controller: the one object through which the
// Brush Creator hears of and changes the application's current brush
// variant. It tells its listeners (chiefly the Brush Creator window) that
// the current variant changed, message 3 with a null parameter.
//
// Previews paint with a variant of their own for a moment inside an update
// bracket: the first SetCurrentVariant inside the bracket keeps a copy of
// the user's variant, and the end of the outermost bracket puts it back,
// prepares the engine for it without republishing the brush controls, and
// tells nobody. Hold a bracket with BLUpdateBracket so that an early
// return or an exception cannot leave the engine on a preview's variant.
//
// An EndUpdate without its BeginUpdate is ignored: the depth never goes
// below 0, so one stray end cannot silence the controller for the rest of
// the run.
//
// Main thread only; brackets run from the render timer, never during a
// stroke.
#pragma once

#include <cstdint>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushcreator/BLMessages.h"

namespace Quarn::Brushwerk::BrushCreator {

class BLBrushController : public BLBroadcaster {
 public:
  // Made on first use; lives until the process ends.
  static BLBrushController& GetInstance();

  // The application's current brush variant record.
  static brush_variant* GetCurrentVariant();

  static void BeginUpdate();
  static void EndUpdate();
  int32_t UpdateDepth() const { return update_depth_; }
  // A copy of the user's variant is held while a preview's is installed.
  bool HoldsSavedVariant() const { return saved_; }

  // Installs `variant` as the current variant. With `keep_size` the
  // current size (radius) stays whatever the maximum; else a non-zero
  // `maximum_size` caps the new size. The brush controls are republished
  // only outside a bracket, and message 3 goes out only at depth 0.
  void SetCurrentVariant(const brush_variant& variant, bool keep_size, float maximum_size);

  // Message 3 with a null parameter, unless a bracket is open or a
  // preview's variant is installed.
  void BroadcastVariantChange();

  // Tests: out of every bracket (the user's variant put back), without
  // listeners.
  void ResetForTests();

 private:
  BLBrushController() = default;
  int32_t update_depth_ = 0;
  bool saved_ = false;
  // The engine is being prepared for a variant the controller installs.
  bool installing_ = false;
  brush_variant saved_variant_;
};

// BeginUpdate for its lifetime.
class BLUpdateBracket {
 public:
  BLUpdateBracket() { BLBrushController::BeginUpdate(); }
  ~BLUpdateBracket() { BLBrushController::EndUpdate(); }
  BLUpdateBracket(const BLUpdateBracket&) = delete;
  BLUpdateBracket& operator=(const BLUpdateBracket&) = delete;
};

}  // namespace Quarn::Brushwerk::BrushCreator

// The current brush variant changed: the Brush Creator's controller tells
// its listeners (BroadcastVariantChange). The brush engine calls it when it
// builds a pen for the current variant.
void notify_brush_creator_variant_change();
