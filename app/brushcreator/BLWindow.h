// The root of a Brush Creator view tree: binds the tree to one window,
// gives every view in it the window (BLView::GetMacWindow) and the port it
// draws through, paints the window's dialog background, and brackets
// drawing so that afterwards the clip is the whole frame and the pen is
// normal, whatever the last view drew.
//
// The port (BLPort) is the window's content at the root's frame (the
// window's size when the root is made, then as ResizeBy takes it); the root
// lays it in the window's surface, so the desktop shows what the tree drew. The window is not
// owned: its owner creates, shows and disposes of it, and the root lives no longer than the window.
// Build the tree after the root exists, so that AttachedToSuperView finds the window. Main thread
// only.
#pragma once

#include <memory>

#include "app/brushcreator/BLView.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::BrushCreator {

class BLWindow : public BLView {
 public:
  // `shared`: the window's pixels belong to another owner (a document
  // window), see SetSharedHole.
  explicit BLWindow(bw::platform::WindowRef window, bool shared = false);
  ~BLWindow() override;

  bw::platform::WindowRef GetMacWindow() override { return window_; }
  BLPort* GetPort() override { return &port_; }
  void Draw(const bw::platform::Region* update) override;
  void ApplyBackground() override;
  void DrawSelf() override;
  // The port and the surface follow the new frame; the tree then draws
  // afresh.
  void ResizeBySelf(int16_t dw, int16_t dh) override;

  // Draws the window's pending update region (local) and ends its update;
  // what an update event asks for. An active window then starts the
  // preview render timer (BLPreviewButton.h).
  void DrawUpdate();

  // A shared window's owner shows its own content in `hole` (local): the
  // tree keeps no surface of its own and lays what it draws into the
  // window's current surface everywhere but there.
  void SetSharedHole(const QDRect& hole) { hole_ = hole; }
  bool SharesWindowSurface() const { return shared_; }
  // Every pixel of the port (outside the hole) into the window's surface.
  void ShowAll();

 private:
  // The port's pixels of `area` into the window's surface.
  void Show(const bw::platform::RegionRect& area);
  void MakeSurface();

  bw::platform::WindowRef window_;
  BLPort port_;
  std::unique_ptr<bw::platform::Surface> surface_;
  bool shared_ = false;
  QDRect hole_{0, 0, 0, 0};
};

// The dialog background of an active window (theme brush 1).
uint32_t bl_dialog_background_color();

}  // namespace Quarn::Brushwerk::BrushCreator
