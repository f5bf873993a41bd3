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
// heavier still during a brush drag.
//
// The pane is a drop area for brushes: a drag of a brush transfer record
// that is not among the favourites yet is accepted; over the favourites
// area it opens the placeholder where the drop would land, and a drop
// there inserts the brush as a favourite at that place. A brush already
// there is refused and shows no placeholder. With the drawer open, a drag
// gesture on a favourite takes it out of the list and drags it: dropped on
// the favourites it goes back where it lands, dropped anywhere else it is
// gone. The entries' pictures travel with the drag when there are pictures;
// without them the drag runs without one. Main thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "app/brushes/BrushTransferRecord.h"
#include "app/framework/mac/DragArea.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/mac/RecentBrushBar.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Brush_MRU : public Framework::Brush_MRU, public DragDrop::Mac::DragArea {
 public:
  using DragRef = bw::platform::DragRef;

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

  // The base relayout; then the brush buttons and the add button, which
  // cover most of the pane, pass the drags over them to the bar.
  void Relayout() override;

  // --- Framework::Brush_MRU ---
  void Refresh() override;
  bool IsInFavoritesArea(int32_t x, int32_t y, bool global) override;
  int32_t GetFavoriteDropIndex(int32_t x, int32_t y, bool global) override;
  void BeginFavoriteDrag(Framework::Button* button) override;

  // The first brush transfer record of the drag (items in order, the first
  // 'brus' flavour of the exact size that reads as a brush); null when
  // there is none. With `withMouse` the drag's pointer is read first and a
  // drag whose pointer cannot be read yields none.
  std::unique_ptr<BrushEntry> ReceiveBrushDrag(DragRef drag, bool withMouse);

  // --- DragArea ---
  OSStatus OnDragEnter(DragRef drag, bool* accept) override;
  OSStatus OnDragLeave(DragRef drag) override;
  OSStatus OnDragWithin(DragRef drag) override;
  // The drop, at the favourite place the drag was last over: noErr when
  // the brush became a favourite there, else not handled.
  OSStatus OnDragReceive(DragRef drag) override;

  // --- EventHandler ---
  OSStatus Draw(CGContextRef context) override;
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

 private:
  // The bar's rectangle in the window's content.
  QDRect WindowBounds();
  // A screen point in the bar's own coordinates.
  Point GlobalToBar(int32_t h, int32_t v);

  void PassButtonDragsToTheBar();

  ControlRef control_ = nullptr;
  // The drag now over the pane was accepted at its entry.
  bool accepting_ = false;
  // The favourite place the drag was last over (-1: none). The drop lands
  // there: the toolbox says the drag leaves before it drops, which takes
  // the placeholder away and with it the place the pointer points at.
  int32_t landingIndex_ = -1;
  // The drag handlers on the buttons' controls, removed before the pane.
  std::vector<std::pair<ControlRef, bw::platform::EventHandlerRef>> buttonDragHandlers_;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
