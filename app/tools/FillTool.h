// The paint bucket tool (id 30): a click fills through the paint bucket
// (PaintBucketFill.h); a command click acts as the layer adjuster for one
// click and an option click samples the colour under the pointer.
//
// Main thread only.
#pragma once

#include "app/tools/Tool.h"

class CFillTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void MouseDrag(const DocEventContext& event) override;
  void MouseUp(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;

 private:
  // The click samples colours while the button is held.
  bool sampling_ = false;
};
