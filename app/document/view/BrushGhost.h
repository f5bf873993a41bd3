// The brush ghost: the shape of the current brush's dab shown under the
// pointer while a brush tool hovers over an edit area. Every edit area owns at
// most one ghost, reached through the keeper the ghost's owner gives it when
// its window opens (app/brushcreator/ghost); the tools and the views below
// that owner drive it through this protocol only.
//
// Two kinds answer it: the inverted outline laid over the window's surface
// (drawing it twice at one place restores the surface, so erasing needs no
// saved background) and the overlay ghost, a shaded ring in a see-through
// window that follows the pointer. Which one an area holds follows the
// general preferences' enhanced brush ghost byte at every request.
//
// Call order: the brush tool hands the pen's state to SetPenState (overlay
// kind only) and then calls MoveTo with each pointer position over the area;
// Erase before anything draws into the window; Invalidate after every change
// of a brush parameter, so that the next MoveTo rebuilds the image.
//
// Main thread only.
#pragma once

#include <cstdint>

struct EditArea;

// The pen's state as fractions (16.16 values divided by 65536): tilt (0
// upright .. 1 flat), bearing and rotation (fractions of a turn), and the
// wheel (palette knives only; 0 for every other dab).
struct BrushGhostPenState {
  float tilt = 0.0f;
  float bearing = 0.0f;
  float rotation = 0.0f;
  float wheel = 0.0f;
};

// The protocol both kinds share. The state and the algorithms are the
// kinds' own: they build their images from the brush variants and the tools,
// which sit above the edit area.
class CBrushGhost {
 public:
  CBrushGhost() = default;
  CBrushGhost(const CBrushGhost&) = delete;
  CBrushGhost& operator=(const CBrushGhost&) = delete;
  virtual ~CBrushGhost();

  // Draws the image centred at (x, y) of the window; false when nothing
  // could be drawn there.
  virtual bool Draw(int32_t x, int32_t y) = 0;
  // Builds the ghost's image for the current brush; 1 when it ran.
  virtual int32_t BuildImage() = 0;
  // Moves the ghost to (x, y) of the window (with `erase_only`, only takes
  // it away from where it was); false when no ghost can be shown, and the
  // tool keeps its ordinary cursor.
  virtual bool MoveTo(int32_t x, int32_t y, bool erase_only) = 0;
  // The image no longer matches the brush.
  virtual void Invalidate() = 0;
  // Takes the ghost off the screen when it is shown.
  virtual void Erase() = 0;
  virtual bool IsShown() const = 0;
  // The brush engine's offset of the dab from the pointer.
  virtual void SetDabOffset(int32_t dx, int32_t dy) = 0;
  // The brush engine built the current dab again.
  virtual void OnDabBuilt() = 0;
  virtual void SetPenState(const BrushGhostPenState& state) = 0;
  // Something is about to draw into the window under a ghost drawn into
  // it: takes it off (true when it was shown there), to be put back by
  // RedrawAfterDrawing at the same place. A ghost of a window of its own
  // has nothing to take off.
  virtual bool EraseForDrawing() { return false; }
  virtual void RedrawAfterDrawing() {}
};

// For the life of one drawing into an edit area's window (the picture
// redrawn, the surround filled, the pixels scrolled): the area's ghost is
// off the window meanwhile. A ghost left on would be drawn over while still
// counted as shown, and its next erase would draw it again at that place,
// where it would stay.
class BrushGhostLifted {
 public:
  explicit BrushGhostLifted(EditArea* area);
  ~BrushGhostLifted();
  BrushGhostLifted(const BrushGhostLifted&) = delete;
  BrushGhostLifted& operator=(const BrushGhostLifted&) = delete;

 private:
  CBrushGhost* lifted_ = nullptr;
};

// What an edit area holds: made by the ghost's owner for each document
// window, it makes the area's ghost of the kind the preferences ask for.
class BrushGhostKeeper {
 public:
  BrushGhostKeeper() = default;
  BrushGhostKeeper(const BrushGhostKeeper&) = delete;
  BrushGhostKeeper& operator=(const BrushGhostKeeper&) = delete;
  virtual ~BrushGhostKeeper();

  // The ghost, made again of the other kind when the enhanced brush ghost
  // preference changed since it was made; null when none could be made.
  virtual CBrushGhost* Ghost() = 0;
};

// The area's ghost; null for a null area, an area without a keeper, or when
// the keeper could make none. Every caller tests for null.
CBrushGhost* GetBrushGhost(EditArea* area);
// Invalidate on the current edit area's ghost, when it has one.
void InvalidateCurrentBrushGhost();
