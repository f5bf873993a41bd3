// Outline overlays: the rubber-band outlines shown in a window while a shape
// is dragged out. Each window has one overlay layer above its content; showing
// an outline replaces what the overlay held, clearing it leaves the window's
// content as it was. The window system installs the overlay that draws them;
// without one no outline is shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace bw::platform {

// Window coordinates in pixels.
struct OverlayPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const OverlayPoint&) const = default;
};

// Half-open: pixels left .. right - 1, top .. bottom - 1.
struct OverlayRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const OverlayRect&) const = default;
};

struct OverlayOutline {
  enum class Kind {
    kFrame,     // a one-pixel frame just inside `frame`
    kPolygon,   // a closed path through `points` (last joined to first)
    kPolyline,  // an open path through `points`
  };
  Kind kind = Kind::kPolyline;
  OverlayRect frame;
  std::vector<OverlayPoint> points;
  bool operator==(const OverlayOutline&) const = default;
};

class OutlineOverlay {
 public:
  virtual ~OutlineOverlay();
  // Replaces the window's overlay by the outline, drawn only inside `clip`.
  virtual void Show(void* window, const OverlayRect& clip, const OverlayOutline& outline) = 0;
  // Empties the window's overlay.
  virtual void Clear(void* window) = 0;
};

// The desktop's own overlay: it keeps each window's outline, and the
// desktop picture (desktop.h) inverts the pixels along it over the window's
// content, so an outline shows on any picture and leaves nothing behind.
class WindowOutlineOverlay : public OutlineOverlay {
 public:
  struct Held {
    OverlayRect clip;
    OverlayOutline outline;
  };
  void Show(void* window, const OverlayRect& clip, const OverlayOutline& outline) override;
  void Clear(void* window) override;
  // The window's outline, or null while it holds none.
  const Held* Find(const void* window) const;
  void Forget(const void* window) { Clear(const_cast<void*>(window)); }
  void ClearAll();

 private:
  std::vector<std::pair<const void*, Held>> held_;
};
// The one the window system installs (the application's start-up).
WindowOutlineOverlay& DesktopOutlineOverlay();

// Installs the overlay (not owned; null uninstalls it).
void SetOutlineOverlay(OutlineOverlay* overlay);
// The installed overlay, or null.
OutlineOverlay* GetOutlineOverlay();

}  // namespace bw::platform
