// The tool manager: owns the current tool, makes tools by id, switches
// between them, and keeps the stack of tools a temporary tool (the hand
// tool while the space bar is held) replaced. One manager per process,
// created on first use; it always has a current tool: until the first
// choice, a placeholder brush tool with id 0 that is never activated.
//
// The suspension of the current tool around commands (the guard and its
// nesting counter) is the document model's (CurrentFloater.h); the manager
// answers it through the tool hooks it installs (wiring.cpp).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/tools/Tool.h"
#include "app/tools/ToolRegistry.h"
#include "platform/os/signals.h"

// After a tool change the edit area is to run its next update soon.
inline bw::signals::Signal<EditArea*> edit_area_update_due{"edit_area_update_due"};

namespace Quarn::Brushwerk::Tools {

// The tool ids (1-34); the class of each is the one its area registered
// (ToolRegistry.h).
enum ToolId : int16_t {
  kNoTool = 0,
  kBrushTool = 1,
  kFloaterAdjusterTool = 2,
  kTransformTool = 3,
  kSelRectTool = 4,
  kSelOvalTool = 5,
  kLassoTool = 6,
  kPolygonSelectionTool = 7,
  kMagicWandTool = 8,
  kCropTool = 9,
  kPathAdjusterTool = 10,
  kShapesPenTool = 11,
  kShapesQuickCurveTool = 12,
  kShapeRectTool = 13,
  kShapeOvalTool = 14,
  kTextTool = 15,
  kDirectSelectionTool = 16,
  kScissorsTool = 17,
  kAddPointTool = 18,
  kRemovePointTool = 19,
  kCornerPointTool = 20,
  kDodgeTool = 21,
  kBurnTool = 22,
  kGoldenTool = 23,
  kProportionalGridTool = 24,
  kPerspectiveGridTool = 25,
  kClonerTool = 26,
  kRubberStampTool = 27,
  kEraserTool = 28,
  kDropperTool = 29,
  kFillTool = 30,
  kMagnifierTool = 31,
  kHandTool = 32,
  kRotateTool = 33,
  kGroupSelectionTool = 34,
};
constexpr int16_t kFirstToolId = kBrushTool;
constexpr int16_t kLastToolId = kGroupSelectionTool;

class ToolManager {
 public:
  // The maker of an id's class, null for an id without one.
  using ToolLookup = ToolMaker (*)(int16_t id);
  // Makes the tool of any id in 1-34 (tests' recording tools).
  using ToolFactory = std::unique_ptr<CTool> (*)(int16_t id);

  // The placeholder and the classes are the application's unless given
  // (tests hand in recording ones).
  explicit ToolManager(std::unique_ptr<CTool> placeholder = nullptr,
                       ToolLookup lookup = &registered_tool_maker);
  ToolManager(std::unique_ptr<CTool> placeholder, ToolFactory factory);
  ~ToolManager();
  ToolManager(const ToolManager&) = delete;
  ToolManager& operator=(const ToolManager&) = delete;

  // The process's manager hands its current tool object to the brush
  // models, which take it as their owner; another manager (a test's) keeps
  // to itself.
  void announce_current_tool() const;

  // Never null.
  CTool* GetCurrentTool() const { return current_.get(); }

  // Makes the tool `id` current: the old tool is deactivated and destroyed,
  // the new one made and activated with the old id; the current edit area
  // schedules its update. Choosing the current id keeps the tool as it is.
  // Either way the underpainting controls re-check their availability.
  // Returns the current id afterwards. The old tool is not asked anything:
  // the tool choice asks ask_current_tool_to_suspend first. An id outside
  // 1-34, or one without a class in this process, keeps the current tool.
  int16_t SelectTool(int16_t id);

  // Whether the id has a class: 1-34 and registered.
  bool HasTool(int16_t id) const;
  // A new tool of the id's class with its tool_id set; null for an id
  // without a class.
  std::unique_ptr<CTool> CreateTool(int16_t id) const;

  // The temporary tool `id` over the current one. A current tool that
  // allows it stays active underneath; one that does not is asked to
  // suspend (false: nothing changes) and deactivated. True when switched;
  // an id without a class changes nothing.
  bool push_temporary_tool(int16_t id);
  // Back to the newest waiting tool; nothing with an empty stack.
  void pop_temporary_tool();
  size_t temporary_depth() const { return stack_.size(); }

  // The space-bar rule of the document views and the effect previews:
  // while the space bar is held without command or option the hand tool is
  // the temporary tool (its cursor set at once); releasing the space bar
  // takes back only what the space bar pushed.
  void space_bar_down(const DocEventContext& event);
  void space_bar_up();

  // The overlays of the waiting tools, oldest first, then the current one.
  void draw_tool_overlays(EditArea* area);
  // The current tool's Suspend answer.
  bool ask_current_tool_to_suspend();

 private:
  struct Waiting {
    std::unique_ptr<CTool> tool;
    bool kept_active = false;
  };
  std::unique_ptr<CTool> create_or_placeholder(int16_t id) const;

  ToolLookup lookup_;
  ToolFactory factory_ = nullptr;
  std::unique_ptr<CTool> current_;
  std::vector<Waiting> stack_;  // newest last
  bool space_pushed_ = false;
};

ToolManager& GetToolManager();
CTool* get_current_tool_object();

// Destroys the manager; the next use makes a fresh one, or uses the one
// given (tests).
void reset_tool_manager_for_tests(std::unique_ptr<ToolManager> replacement = nullptr);

}  // namespace Quarn::Brushwerk::Tools
