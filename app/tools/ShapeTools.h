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
// The operations themselves belong to the vector shapes (ShapeToolServices)
// and the text layers (TextToolServices), above the tools. Main thread only.
#pragma once

#include "app/tools/Tool.h"
#include "platform/seams.h"

// What the shape tools need of the vector shapes (owner: shapes). Null
// members: the click does nothing.
struct ShapeToolServices {
  void (*direct_selection_click)(const DocEventContext* event) = nullptr;
  void (*group_selection_click)(const DocEventContext* event) = nullptr;
  // The pen's click (the direct-selection click while command is held).
  void (*pen_click)(const DocEventContext* event) = nullptr;
  // The quick curve: reset its state, begin a freehand path at the pointer,
  // track it until release, finish it.
  void (*quick_curve_reset)(int16_t how) = nullptr;
  void (*quick_curve_begin)(const DocEventContext* event) = nullptr;
  void (*quick_curve_track)(const DocEventContext* event) = nullptr;
  void (*quick_curve_finish)(const DocEventContext* event) = nullptr;
  // Drags a new rectangle (13) or oval (14) shape; true when one was made.
  bool (*drag_new_shape)(const DocEventContext* event, int16_t kind) = nullptr;
  void (*scissors_click)(const DocEventContext* event) = nullptr;
  void (*add_point_click)(const DocEventContext* event) = nullptr;
  void (*remove_point_click)(const DocEventContext* event) = nullptr;
  // The corner-point click (the direct-selection click while command is
  // held).
  void (*corner_point_click)(const DocEventContext* event) = nullptr;
};
BW_SEAM_TABLE(ShapeToolServices, direct_selection_click, group_selection_click, pen_click,
              quick_curve_reset, quick_curve_begin, quick_curve_track, quick_curve_finish,
              drag_new_shape, scissors_click, add_point_click, remove_point_click,
              corner_point_click)
inline const ShapeToolServices& shape_tool_services() {
  return bw::seams::current<ShapeToolServices>();
}

// What the text tool needs of the text layers (owner: text).
struct TextToolServices {
  // The text tool's click (the direct-selection click while command is
  // held).
  void (*text_tool_click)(const DocEventContext* event) = nullptr;
};
BW_SEAM_TABLE(TextToolServices, text_tool_click)
inline const TextToolServices& text_tool_services() {
  return bw::seams::current<TextToolServices>();
}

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
