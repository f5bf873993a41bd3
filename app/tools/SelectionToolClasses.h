// The tool classes that work on layers, selections and whole images: the
// layer adjuster (id 2), the rectangle and oval selections (4, 5), the magic
// wand (8), the crop tool (9), the selection adjuster (10), the perspective
// grid (25) and the dropper (29). Each picks, from the modifier combination
// (SelectionTools.h), between the one-click layer adjuster, colour sampling
// and its own operation.
//
// The operations themselves belong to the selections (called directly) and
// the crop command of the classic effects, which sit above the tools
// (ToolClassicEffectServices, ToolClassicEffectSeams.h). A null
// member means the operation is not in this process: the click does
// nothing and reports nothing done. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/Tool.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

class cruiser;

namespace Quarn::Brushwerk::Tools {
// The click on the selection: moves it, and with `handles` resizes, rotates
// or skews the active outlines by a handle, tracked to the release; true
// when it took the click.
bool track_selection_click(const DocEventContext& event, bool handles);
// The event's position in picture pixels: through the document's view
// transform, the view position itself without a document.
QDPoint tool_event_picture_point(const DocEventContext& event);
// Whether that point lies in the event document's selection; false without
// a document.
bool tool_event_in_selection(const DocEventContext& event);
// True when the current variant takes its colour from the clone source.
bool engine_clone_colour_active();
}  // namespace Quarn::Brushwerk::Tools

class CFloaterAdjusterTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};

class CSelectionTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  // The marquee drag of the tool's shape with a combine mode; true when it
  // made a result.
  virtual bool DragMarquee(const DocEventContext& event, int16_t mode);
};
class CSelRectTool : public CSelectionTool {};
class CSelOvalTool : public CSelectionTool {
 public:
  bool DragMarquee(const DocEventContext& event, int16_t mode) override;
};

class CMagicWandTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void MouseDrag(const DocEventContext& event) override;
  void MouseUp(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;

 private:
  bool StartSampleRectangle(const DocEventContext& event);
  void DrawSampleRectangle(const DocEventContext& event);
  void FinishSampleRectangle(const DocEventContext& event);
  void FrameShown(EditArea* view);

  // The sample rectangle's source (null: the canvas), its bounds and the
  // anchor in its coordinates, and the frame on screen (view pixels).
  cruiser* source_ = nullptr;
  QDRect source_bounds_{0, 0, 0, 0};
  QDPoint anchor_{0, 0};
  QDRect shown_{0, 0, 0, 0};
  bool frame_shown_ = false;
};

class CCropTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  // Drops the front document's selection and publishes the crop settings.
  bool CanSwitchAway() override;
};

class CPathAdjusterTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  void Activate(int16_t previous_tool) override;
  void Deactivate(int16_t next_tool) override;
};

class CDropperTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};
