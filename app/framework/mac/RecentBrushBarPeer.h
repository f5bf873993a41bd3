// The native side of the brush bar: one user pane behind the bar's
// buttons, in the parent's window. The bar makes its own recent and
// favourites lists when it is made, so a layout's bar shows the lists of
// the files at its first layout and follows their change counters.
//
// The pane stays where the layout puts it: the bar's own x and y are
// parent relative, and only the pane is moved to the window position. The
// buttons are not embedded in the pane; they sit in the bar's coordinate
// space beside it. A redraw request invalidates the bar's rectangle while
// the window is visible. The pane's drawing: a light grey ground, the
// recent area across the top and the favourites area across the foot, each
// a rounded rectangle outlined in the frame grey and filled with its own
// grey; the favourites' outline is heavier while the drawer is open and
// heavier still during a brush drag. Main thread only.
#pragma once

#include "app/framework/mac/MacObject.h"
#include "app/framework/mac/RecentBrushBar.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Brush_MRU : public Framework::Brush_MRU, public EventHandler {
 public:
  explicit Brush_MRU(IFrameworkObject* parent);
  ~Brush_MRU() override;

  // --- Object ---
  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show() override;
  void Hide() override;
  // The buttons' positions include the bar's own x and y: they are in the
  // parent's coordinate space, so the parent's origin is theirs.
  Point GetClientOrigin() override;

  // --- Framework::Brush_MRU ---
  void Refresh() override;

  // --- EventHandler ---
  OSStatus Draw(CGContextRef context) override;
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

 private:
  // The bar's rectangle in the window's content.
  QDRect WindowBounds();

  ControlRef control_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
