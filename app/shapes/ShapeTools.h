// The path, shape and text tools: the pen (id 11), quick curve (12), shape
// rectangle (13) and oval (14), text (15), direct selection (16, and 34 in
// its group-selection role), scissors (17), add point (18), remove point
// (19) and corner point (20). Each decides between colour sampling (exactly
// option), the direct-selection click and its own editing operation.
//
// The direct-selection tool: holding command turns it into the group
// selection and letting go turns it back, at the next cursor update or
// click. The switch replaces the tool object, so the handlers go on with the
// event record only.
//
// The shapes' install function registers these classes by tool id
// (register_shape_tools); their clicks run the shapes' own operations and
// the text layers' (the document's text kind, FloaterKinds.h). Main thread
// only.
#pragma once

#include "app/tools/Tool.h"

inline constexpr int16_t kDirectSelectionToolId = 16;
inline constexpr int16_t kGroupSelectionToolId = 34;
inline constexpr int16_t kShapeRectToolId = 13;
inline constexpr int16_t kShapeOvalToolId = 14;

// The cursor of the pen, quick curve, shape, text, scissors and corner
// tools: 204 for exactly option, else the shape cursor.
class CShapeEditingTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void AdjustCursor(const DocEventContext& event) override;
};

class CShapesPenTool : public CShapeEditingTool {
 public:
  void MouseDown(const DocEventContext& event) override;
};
class CShapesQuickCurveTool : public CShapeEditingTool {
 public:
  void MouseDown(const DocEventContext& event) override;
};
class CShapeRectTool : public CShapeEditingTool {
 public:
  void MouseDown(const DocEventContext& event) override;

 protected:
  virtual int16_t ShapeKind() const { return kShapeRectToolId; }
};
class CShapeOvalTool : public CShapeRectTool {
 protected:
  int16_t ShapeKind() const override { return kShapeOvalToolId; }
};
class CTextTool : public CShapeEditingTool {
 public:
  void MouseDown(const DocEventContext& event) override;
};
class CScissorsTool : public CShapeEditingTool {
 public:
  void MouseDown(const DocEventContext& event) override;
};
class CCornerPointTool : public CShapeEditingTool {
 public:
  void MouseDown(const DocEventContext& event) override;
};
// Add and remove point: option 204, command held the shape cursor, else
// the tool's own cursor (161, 162).
class CAddPointTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};
class CRemovePointTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};

class CDirectSelectionTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};

// The one registration of each class above by its tool id.
void register_shape_tools();
