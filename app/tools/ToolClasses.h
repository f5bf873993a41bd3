// The tool classes of the tools area, which its install function registers
// by tool id (ToolRegistry.h), and the substituted brush tools' bases.
#pragma once

#include <string>

#include "BrushEngine/host/BrushVariant.h"
#include "app/databinding/DataListener.h"
#include "app/tools/BrushTool.h"
#include "app/tools/FillTool.h"
#include "app/tools/GridTools.h"
#include "app/tools/LassoTools.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/Tool.h"
#include "app/tools/TransformTool.h"
#include "app/tools/VanishingGridTool.h"

using Quarn::Brushwerk::Tools::CTool;

// A brush tool that paints with a variant of its own, named for the user
// (SubstitutedTools.h: where the variant is kept and how it is swapped in).
class CSubstitutedBrushTool : public CBrushTool {
 public:
  bool IsSubstitutedBrushTool() override { return true; }
  // The tool's built-in variant, for a missing or unreadable stored one.
  virtual void FillDefaultVariant() = 0;

  brush_variant variant;
  // The 'SBBC' / 'SBBD' resource the variant came from; -1 when it came
  // from a variant file, whose path (relative to a brushes folder) is
  // `file_path`.
  int16_t resource_id = -1;
  std::string file_path;
  std::u16string name;
};

// Burn and dodge: the variant of resource 6 and 5, kept while the tool is
// current and stored back when it is left.
class CBurnOrDodgeTool : public CSubstitutedBrushTool {
 public:
  explicit CBurnOrDodgeTool(int16_t id) : id_(id) {}
  void Activate(int16_t previous_tool) override;
  void Deactivate(int16_t next_tool) override;
  void Reset() override;
  void FillDefaultVariant() override;

 private:
  int16_t id_;
};
class CDodgeTool : public CBurnOrDodgeTool {
 public:
  CDodgeTool() : CBurnOrDodgeTool(5) {}
};
class CBurnTool : public CBurnOrDodgeTool {
 public:
  CBurnTool() : CBurnOrDodgeTool(6) {}
};
// The cloner: makes the brush library's cloner category current while it
// is the tool (the brush tool brings the user's category back).
class CClonerTool : public CBrushTool {
 public:
  void Activate(int16_t previous_tool) override;
};

namespace Quarn::Brushwerk::Tools {
// The rubber stamp: resource 1 while "rubber-stamp-mode-source" is set,
// else 2; a change of the mode stores one and loads the other.
class CRubberStampTool : public CSubstitutedBrushTool,
                         public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  CRubberStampTool();
  ~CRubberStampTool() override;
  void Activate(int16_t previous_tool) override;
  void Deactivate(int16_t next_tool) override;
  void Reset() override;
  void FillDefaultVariant() override;
  void ReloadVariant();
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;
  int16_t ModeResourceId() const;
};

// The eraser: a hard and a soft variant file; "eraser-mode-source" set
// means hard, and Option alone over the canvas turns it round while held.
class CEraserTool : public CSubstitutedBrushTool,
                    public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  CEraserTool();
  ~CEraserTool() override;
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  void Activate(int16_t previous_tool) override;
  void Deactivate(int16_t next_tool) override;
  void Reset() override;
  void FillDefaultVariant() override;
  void ReloadVariant();
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;
  // Whether the variant now in use is the hard one.
  bool EffectiveHard() const;

  bool option_mode = false;
  std::string hard_path;
  std::string soft_path;

 private:
  void LoadEraserVariant();
  // Option alone held or let go: the other variant is loaded. The event
  // the brush tool sees then has no modifiers.
  DocEventContext FollowOptionKey(const DocEventContext& event);
};
}  // namespace Quarn::Brushwerk::Tools
