#include "app/tools/ToolManager.h"

#include "app/brushes/BrushControls.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/view/ViewState.h"
#include "app/tools/BrushTool.h"

namespace Quarn::Brushwerk::Tools {

namespace {

void refresh_underpainting_availability() {
  autopaint_availability_changed();
}

void schedule_edit_area_update() {
  EditArea* area = current_edit_area();
  if (area == nullptr) return;
  edit_area_update_due(area);
}

std::unique_ptr<ToolManager>& manager_slot() {
  static std::unique_ptr<ToolManager> manager;
  return manager;
}

}  // namespace

// The placeholder is made here, not from the registry: its id stays 0, so
// the first choice of any tool (the brush tool at start-up included) runs in
// full.
ToolManager::ToolManager(std::unique_ptr<CTool> placeholder, ToolLookup lookup)
    : lookup_(lookup != nullptr ? lookup : &registered_tool_maker),
      current_(placeholder != nullptr ? std::move(placeholder) : std::make_unique<CBrushTool>()) {}

ToolManager::ToolManager(std::unique_ptr<CTool> placeholder, ToolFactory factory)
    : ToolManager(std::move(placeholder)) {
  factory_ = factory;
}

// The brush models keep the tool object they were installed for; a manager
// going away takes its tool out of their reach.
ToolManager::~ToolManager() {
  if (brush_model_owner_tool() == current_.get()) set_brush_model_owner_tool(nullptr);
}

void ToolManager::announce_current_tool() const {
  if (manager_slot().get() == this) set_brush_model_owner_tool(current_.get());
}

bool ToolManager::HasTool(int16_t id) const {
  return id >= kFirstToolId && id <= kLastToolId && (factory_ != nullptr || lookup_(id) != nullptr);
}

std::unique_ptr<CTool> ToolManager::CreateTool(int16_t id) const {
  if (!HasTool(id)) return nullptr;
  std::unique_ptr<CTool> tool = factory_ != nullptr ? factory_(id) : lookup_(id)(id);
  if (tool != nullptr) tool->tool_id = id;
  return tool;
}

// The manager always has a tool: a maker that makes nothing leaves a
// placeholder (id 0), as at start.
std::unique_ptr<CTool> ToolManager::create_or_placeholder(int16_t id) const {
  std::unique_ptr<CTool> tool = CreateTool(id);
  return tool != nullptr ? std::move(tool) : std::make_unique<CBrushTool>();
}

int16_t ToolManager::SelectTool(int16_t id) {
  // An id without a class would leave no current tool: keep the one there.
  if (HasTool(id) && current_->tool_id != id) {
    const int16_t previous = current_->tool_id;
    current_->Deactivate(id);
    // The old tool goes before the new one is made: tools attach to shared
    // state (data sources, listeners) in their constructors.
    current_.reset();
    current_ = create_or_placeholder(id);
    announce_current_tool();
    current_->Activate(previous);
    schedule_edit_area_update();
  }
  refresh_underpainting_availability();
  return current_->tool_id;
}

bool ToolManager::push_temporary_tool(int16_t id) {
  if (!HasTool(id) || current_->tool_id == id) return false;
  const int16_t previous = current_->tool_id;
  if (current_->AllowsTemporaryTool(id)) {
    stack_.push_back({std::move(current_), true});
  } else {
    if (!current_->Suspend()) return false;
    current_->Deactivate(id);
    stack_.push_back({std::move(current_), false});
  }
  current_ = create_or_placeholder(id);
  announce_current_tool();
  current_->Activate(previous);
  return true;
}

void ToolManager::pop_temporary_tool() {
  if (stack_.empty()) return;
  Waiting restored = std::move(stack_.back());
  stack_.pop_back();
  const int16_t leaving = current_->tool_id;
  current_->Deactivate(restored.tool->tool_id);
  current_ = std::move(restored.tool);
  announce_current_tool();
  if (!restored.kept_active) current_->Activate(leaving);
}

void ToolManager::space_bar_down(const DocEventContext& event) {
  if ((event.modifiers & (kModifierCommand | kModifierOption)) != 0) return;
  // Key repeat finds the hand tool current already: only its cursor again.
  if (!space_pushed_) space_pushed_ = push_temporary_tool(kHandTool);
  if (space_pushed_) current_->AdjustCursor(event);
}

void ToolManager::space_bar_up() {
  // A space bar held with command or option pushed nothing, and must not
  // take away a temporary tool that something else pushed.
  if (!space_pushed_) return;
  space_pushed_ = false;
  pop_temporary_tool();
}

void ToolManager::draw_tool_overlays(EditArea* area) {
  for (Waiting& waiting : stack_) waiting.tool->DrawOverlay(area);
  current_->DrawOverlay(area);
}

bool ToolManager::ask_current_tool_to_suspend() {
  return current_->Suspend();
}

ToolManager& GetToolManager() {
  std::unique_ptr<ToolManager>& manager = manager_slot();
  if (manager == nullptr) {
    manager = std::make_unique<ToolManager>();
    manager->announce_current_tool();
  }
  return *manager;
}

CTool* get_current_tool_object() {
  return GetToolManager().GetCurrentTool();
}

void reset_tool_manager_for_tests(std::unique_ptr<ToolManager> replacement) {
  manager_slot() = std::move(replacement);
  if (manager_slot() != nullptr) manager_slot()->announce_current_tool();
}

}  // namespace Quarn::Brushwerk::Tools
