// The lasso (id 6) and polygon selection (id 7) tools: the user draws an
// outline over a view, freehand or in straight segments, and it becomes a
// selection combined with the one there is (SelectionToolRules.h decides
// what a click means and which cursor shows).
//
// The tools only run the interaction. Recording the points, drawing the
// outline and turning it into a selection are the freehand outline engine's
// (owner: shapes, ToolShapeSeams.h); a null member: that step does nothing.
// A click on the selection moves it as the selection tools' click does,
// and the polygon's edges are drawn in exclusive-or into the view.
//
// The tool's `tracking` (CTool) is the handled flag of the click; the
// recording loop's own flag is `recording`. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/Tool.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Tools {

class CLassoTool : public CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void MouseDrag(const DocEventContext& event) override;
  void MouseUp(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  void Deactivate(int16_t next_tool) override;
  bool EndInteraction() override;
  // The handled flag keeps the value the tool gave it.
  void ResetClickState() override;
  void CommitPending() override;
  void Reset() override;
  void KeyDown(const DocEventContext& event) override;
  void KeyUp(const DocEventContext& event) override;
  virtual void SetStraightLineMode(bool on);

  bool active = false;
  int32_t combineOp = 0;
  uint32_t lastClickTime = 0;
  DocEventPosition lastClickPoint;  // global
  QDPoint startPoint{0, 0};         // picture pixels
  QDPoint bandStart{0, 0};
  QDPoint bandEnd{0, 0};
  bool bandAnchored = false;
  bool straightLineMode = false;
  EditArea* outlineView = nullptr;  // not owned
  bool recording = false;

 protected:
  // Finishes with the event, or abandons without one.
  void FinishOutline(const DocEventContext* event);

 private:
  bool ForOtherView(const DocEventContext& event) const;
  void Record(const DocEventContext& event);
  void XorBand();
};

class CPolygonSelectionTool : public CLassoTool {
 public:
  CPolygonSelectionTool() { straightLineMode = true; }
  void SetStraightLineMode(bool) override { straightLineMode = true; }
};

}  // namespace Quarn::Brushwerk::Tools
