// The overlay (enhanced) brush ghost: a small see-through window that floats
// above the document and follows the pointer, with a shaded ring tracing the
// dab's outline as an ellipse (a capsule across the bristles of a Rake
// brush), a bead marking the pen's rotation and a line showing its tilt and
// bearing.
//
// Moving the pointer only moves the window. The drawing is redone only when
// a pen value passes its threshold (2 degrees of tilt, 4 of bearing or
// rotation, 2 of the wheel) or the brush is a Rake, whose bristles follow the
// stroke. The window goes with Invalidate and is made again, for the new
// brush, by the next MoveTo; Erase never hides it.
//
// CEnhancedBrushGhost holds the geometry and the protocol; the window and
// the drawing are CMacEnhancedBrushGhost's (a toolbox overlay window that
// ignores clicks, in a group above the floating windows, drawn with cairo
// into its premultiplied ARGB surface).
//
// Main thread only.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>

#include "app/document/view/BrushGhost.h"

struct brush_variant;

namespace bw::platform {
class Surface;
struct Window;
struct WindowGroup;
}  // namespace bw::platform

namespace Quarn::Brushwerk::BrushCreator {

inline constexpr int32_t kMaxRakeOffsets = 34;
// The variant's stroke type of a Rake brush.
inline constexpr int16_t kRakeStrokeType = 2;

struct RakeOffset {
  float x = 0.0f;
  float y = 0.0f;
};

class CEnhancedBrushGhost : public CBrushGhost {
 public:
  explicit CEnhancedBrushGhost(EditArea* view) : view_(view) {}

  bool Draw(int32_t, int32_t) override { return true; }
  // Not used: the overlay draws from the geometry.
  int32_t BuildImage() override { return 1; }
  bool MoveTo(int32_t x, int32_t y, bool erase_only) override;
  void Invalidate() override;
  void Erase() override { shown_ = false; }
  bool IsShown() const override { return shown_; }
  void SetDabOffset(int32_t dx, int32_t dy) override {
    dab_offset_x_ = dx;
    dab_offset_y_ = dy;
  }
  void OnDabBuilt() override {}
  void SetPenState(const BrushGhostPenState& state) override;

  virtual bool CreateOverlay() = 0;
  virtual void ReleaseOverlay() { valid_ = false; }
  // The overlay's side into both outputs; answers 2 x the whole radius.
  int32_t ComputeOverlaySize(int32_t* width, int32_t* height);
  virtual void PlaceOverlay(int32_t x, int32_t y) = 0;
  virtual void RedrawOverlay() = 0;
  void UpdateGeometry() { ComputeGeometry(); }
  void ComputeGeometry();
  // max(2.2 x the longer semi-axis, 40).
  float GetMinimumRadius() const;
  float GetMargin() const { return 6.0f; }

  float half_width() const { return half_width_; }
  float half_height() const { return half_height_; }
  float tilt() const { return tilt_; }
  float bearing() const { return bearing_; }
  float rotation() const { return rotation_; }
  float wheel() const { return wheel_; }
  float angle() const { return angle_; }
  int32_t overlay_width() const { return overlay_width_; }
  int32_t overlay_height() const { return overlay_height_; }
  bool valid() const { return valid_; }

 protected:
  // The variant brush commands act on (a substituted tool's own while it
  // is active).
  static const brush_variant& Variant();
  // The offsets of a Rake brush's bristles from the pointer; none for
  // other brushes.
  void ComputeRakeOffsets();
  int32_t RakeCount() const { return rake_count_; }

  bool valid_ = false;
  int32_t last_x_ = 0;
  int32_t last_y_ = 0;
  EditArea* view_ = nullptr;
  bool shown_ = false;

  int32_t overlay_width_ = 0;
  int32_t overlay_height_ = 0;
  float half_width_ = 30.0f;
  float half_height_ = 30.0f;
  float tilt_ = 0.0f;
  float bearing_ = 0.0f;
  float rotation_ = 0.0f;
  float wheel_ = 0.0f;
  float angle_ = 0.0f;
  std::array<RakeOffset, kMaxRakeOffsets> rake_offsets_{};
  int32_t rake_count_ = 0;
  int32_t dab_offset_x_ = 0;
  int32_t dab_offset_y_ = 0;
  int32_t leftmost_ = 0;
  int32_t rightmost_ = 0;
};

// The deformable-brush flag on a bristle form (camel hair, flat, palette
// knife, bristle spray of any medium): the ghost then follows the brush
// engine's dab offset and the brush's roundness.
bool ghost_uses_bristle_flag(const brush_variant& v);

// What one drawing of the overlay put down.
struct OverlayDrawn {
  bool ring = false;
  bool capsule = false;
  bool bead = false;
  bool tilt_line = false;
};

class CMacEnhancedBrushGhost : public CEnhancedBrushGhost {
 public:
  explicit CMacEnhancedBrushGhost(EditArea* view);
  ~CMacEnhancedBrushGhost() override;

  bool CreateOverlay() override;
  void ReleaseOverlay() override;
  void PlaceOverlay(int32_t x, int32_t y) override;
  void RedrawOverlay() override;

  // The overlay window (null when none), what its last drawing put down,
  // and how often it was drawn.
  bw::platform::Window* overlay_window() const { return window_; }
  const OverlayDrawn& last_drawn() const { return drawn_; }
  int32_t redraw_count() const { return redraws_; }

 private:
  // The view's draw handler: the whole overlay from the geometry.
  OverlayDrawn DrawOverlay(cairo_t* cr) const;

  bw::platform::Window* window_ = nullptr;
  bw::platform::WindowGroup* group_ = nullptr;
  std::unique_ptr<bw::platform::Surface> surface_;
  OverlayDrawn drawn_;
  int32_t redraws_ = 0;
};

}  // namespace Quarn::Brushwerk::BrushCreator
