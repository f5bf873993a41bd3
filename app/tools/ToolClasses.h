// The tool classes the tool manager's factory makes, one per tool id
// (ToolManager.h). Each class answers with the CTool defaults until its own
// behaviour is added beside it; the bases shown here are the ones the
// tools' behaviour builds on.
#pragma once

#include <string>

#include "BrushEngine/host/BrushVariant.h"
#include "app/tools/BrushTool.h"
#include "app/tools/FillTool.h"
#include "app/tools/LassoTools.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/ShapeTools.h"
#include "app/tools/Tool.h"
#include "app/tools/TransformTool.h"
#include "app/tools/VanishingGridTool.h"
#include "app/tools/ViewTools.h"

using Quarn::Brushwerk::Tools::CTool;

// A brush tool that paints with a variant of its own, named for the user.
class CSubstitutedBrushTool : public CBrushTool {
 public:
  bool IsSubstitutedBrushTool() override { return true; }

  brush_variant variant;
  std::u16string name;
};

class CDodgeTool : public CSubstitutedBrushTool {};
class CBurnTool : public CSubstitutedBrushTool {};
class CGoldenTool : public CTool {};
class CProportionalGridTool : public CTool {};
class CClonerTool : public CBrushTool {};

namespace Quarn::Brushwerk::Tools {
class CRubberStampTool : public CSubstitutedBrushTool {};
class CEraserTool : public CSubstitutedBrushTool {};
}  // namespace Quarn::Brushwerk::Tools
