#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolClasses.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolRegistry.h"
#include "app/tools/tools_wiring.h"
#include "platform/toolbox/tablet.h"

namespace {

using Quarn::Brushwerk::Tools::get_current_tool_object;
using Quarn::Brushwerk::Tools::GetToolManager;
using Quarn::Brushwerk::Tools::ToolManager;

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

// A tool that writes each call it gets into calls() as "name.Call(arg)".
class RecordingTool : public CTool {
 public:
  explicit RecordingTool(std::string name) : name_(std::move(name)) {}

  void Activate(int16_t previous) override { note("Activate", previous); }
  void Deactivate(int16_t next) override { note("Deactivate", next); }
  bool AllowsTemporaryTool(int16_t tool) override {
    note("AllowsTemporaryTool", tool);
    return allows_temporary;
  }
  bool Suspend() override {
    note("Suspend", 0);
    return suspend_answer;
  }
  bool ConcernsCommand(int32_t command) override {
    note("ConcernsCommand", command);
    return concerns;
  }
  void AfterSuspend() override { note("AfterSuspend", 0); }
  void Resume() override { note("Resume", 0); }
  void DrawOverlay(EditArea*) override { note("DrawOverlay", 0); }

  bool allows_temporary = false;
  bool suspend_answer = true;
  bool concerns = true;

 private:
  void note(const char* call, int32_t arg) {
    calls().push_back(name_ + "." + call + "(" + std::to_string(arg) + ")");
  }
  std::string name_;
};

std::unique_ptr<CTool> recording_tool(int16_t id) {
  return std::make_unique<RecordingTool>("tool" + std::to_string(id));
}
Quarn::Brushwerk::Tools::ToolMaker recording_classes(int16_t) {
  return &recording_tool;
}

RecordingTool* current_recording(ToolManager& manager) {
  return dynamic_cast<RecordingTool*>(manager.GetCurrentTool());
}

int underpainting_refreshes = 0;
std::vector<void*> scheduled_areas;
EditArea fake_area;

class ToolManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls().clear();
    underpainting_refreshes = 0;
    scheduled_areas.clear();
    install_tools_services();
    autopaint_availability_changed.connect([] { ++underpainting_refreshes; });
    set_current_edit_area(&fake_area);
    edit_area_update_due.connect([](EditArea* area) { scheduled_areas.push_back(area); });
  }

  // The process's manager, with a recording placeholder and factory.
  ToolManager& recording_manager() {
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(std::make_unique<ToolManager>(
        std::make_unique<RecordingTool>("placeholder"), &recording_classes));
    return GetToolManager();
  }
};

TEST_F(ToolManagerTest, StartsWithThePlaceholderAndReplacesItOnTheFirstChoice) {
  EXPECT_EQ(get_current_tool_id(), 0);
  EXPECT_TRUE(get_current_tool_object()->IsBrushTool());

  ToolManager& manager = recording_manager();
  EXPECT_EQ(get_current_tool_id(), 0);
  EXPECT_EQ(manager.SelectTool(1), 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"placeholder.Deactivate(1)", "tool1.Activate(0)"}));
  EXPECT_EQ(get_current_tool_id(), 1);
  EXPECT_EQ(scheduled_areas, std::vector<void*>{&fake_area});
  EXPECT_EQ(underpainting_refreshes, 1);

  // The current id again: the same object, no calls, only the refresh.
  CTool* tool = manager.GetCurrentTool();
  calls().clear();
  EXPECT_EQ(manager.SelectTool(1), 1);
  EXPECT_EQ(manager.GetCurrentTool(), tool);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(scheduled_areas.size(), 1u);
  EXPECT_EQ(underpainting_refreshes, 2);

  // Another tool is activated with the id it replaces.
  EXPECT_EQ(manager.SelectTool(30), 30);
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.Deactivate(30)", "tool30.Activate(1)"}));

  // An id without a class keeps the current tool.
  calls().clear();
  EXPECT_EQ(manager.SelectTool(35), 30);
  EXPECT_EQ(manager.SelectTool(0), 30);
  EXPECT_TRUE(calls().empty());
}

// The tools area's own classes; the path, shape and text tools (11-20, 34)
// are the shapes' (tests/app/shapes/shape_tools_test.cpp), the magnifier,
// the hand and the rotate tool (31-33) the views' (view_tools_test.cpp).
TEST_F(ToolManagerTest, FactoryMakesTheClassOfEachId) {
  ToolManager manager;
  EXPECT_EQ(manager.CreateTool(0), nullptr);
  EXPECT_EQ(manager.CreateTool(35), nullptr);
  EXPECT_EQ(manager.CreateTool(-1), nullptr);
  for (int16_t id = 1; id <= 30; ++id) {
    if (id >= 11 && id <= 20) continue;
    std::unique_ptr<CTool> tool = manager.CreateTool(id);
    ASSERT_NE(tool, nullptr) << id;
    EXPECT_EQ(tool->tool_id, id);
    const bool brush = id == 1 || id == 21 || id == 22 || (id >= 26 && id <= 28);
    const bool substituted = id == 21 || id == 22 || id == 27 || id == 28;
    EXPECT_EQ(tool->IsBrushTool(), brush) << id;
    EXPECT_EQ(tool->IsSubstitutedBrushTool(), substituted) << id;
  }
  EXPECT_NE(dynamic_cast<CSelectionTool*>(manager.CreateTool(5).get()), nullptr);
  EXPECT_NE(dynamic_cast<CLassoTool*>(manager.CreateTool(7).get()), nullptr);
}

// The manager makes what the areas registered: an id nobody registered has
// no tool, so choosing or pushing it keeps the current tool, and a later
// registration makes it available.
TEST_F(ToolManagerTest, AnIdWithoutARegisteredClassKeepsTheCurrentTool) {
  namespace t = Quarn::Brushwerk::Tools;
  t::reset_tool_registry_for_tests();
  t::register_tool(t::kBrushTool, &recording_tool);
  t::register_tool(t::kHandTool, &recording_tool);
  t::register_tool(35, &recording_tool);  // no such id
  t::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<RecordingTool>("placeholder")));
  ToolManager& manager = GetToolManager();
  EXPECT_TRUE(manager.HasTool(t::kBrushTool));
  EXPECT_FALSE(manager.HasTool(t::kFillTool));
  EXPECT_FALSE(manager.HasTool(35));
  EXPECT_EQ(manager.CreateTool(t::kFillTool), nullptr);
  EXPECT_EQ(manager.SelectTool(t::kBrushTool), t::kBrushTool);
  calls().clear();
  EXPECT_EQ(manager.SelectTool(t::kFillTool), t::kBrushTool);
  EXPECT_FALSE(manager.push_temporary_tool(t::kFillTool));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(manager.temporary_depth(), 0u);
  EXPECT_TRUE(manager.push_temporary_tool(t::kHandTool));
  manager.pop_temporary_tool();

  t::register_tool(t::kFillTool, &recording_tool);
  EXPECT_EQ(manager.SelectTool(t::kFillTool), t::kFillTool);
  EXPECT_EQ(current_recording(manager)->tool_id, t::kFillTool);
}

TEST_F(ToolManagerTest, TemporaryStack) {
  ToolManager& manager = recording_manager();
  manager.SelectTool(1);
  manager.pop_temporary_tool();  // empty: nothing happens
  EXPECT_EQ(get_current_tool_id(), 1);

  // A tool that does not allow the temporary tool suspends and waits
  // deactivated; the pop activates it again.
  calls().clear();
  EXPECT_TRUE(manager.push_temporary_tool(32));
  EXPECT_FALSE(manager.push_temporary_tool(32));
  EXPECT_EQ(manager.temporary_depth(), 1u);
  EXPECT_EQ(get_current_tool_id(), 32);
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.AllowsTemporaryTool(32)", "tool1.Suspend(0)",
                                               "tool1.Deactivate(32)", "tool32.Activate(1)"}));
  calls().clear();
  manager.draw_tool_overlays(nullptr);
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.DrawOverlay(0)", "tool32.DrawOverlay(0)"}));
  calls().clear();
  manager.pop_temporary_tool();
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool32.Deactivate(1)", "tool1.Activate(32)"}));
  EXPECT_EQ(manager.temporary_depth(), 0u);
  EXPECT_EQ(get_current_tool_id(), 1);

  // A tool that allows it stays active underneath.
  current_recording(manager)->allows_temporary = true;
  calls().clear();
  EXPECT_TRUE(manager.push_temporary_tool(32));
  manager.pop_temporary_tool();
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.AllowsTemporaryTool(32)",
                                               "tool32.Activate(1)", "tool32.Deactivate(1)"}));

  // A tool that refuses to suspend blocks the switch.
  current_recording(manager)->allows_temporary = false;
  current_recording(manager)->suspend_answer = false;
  CTool* tool = manager.GetCurrentTool();
  calls().clear();
  EXPECT_FALSE(manager.push_temporary_tool(32));
  EXPECT_EQ(manager.GetCurrentTool(), tool);
  EXPECT_EQ(manager.temporary_depth(), 0u);
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"tool1.AllowsTemporaryTool(32)", "tool1.Suspend(0)"}));
}

// The brush models learn the process manager's current tool, temporary or
// not; a manager of its own does not tell them.
TEST_F(ToolManagerTest, TheBrushModelsKnowTheCurrentToolObject) {
  ToolManager& manager = recording_manager();
  EXPECT_EQ(brush_model_owner_tool(), manager.GetCurrentTool());
  manager.SelectTool(1);
  CTool* brush = manager.GetCurrentTool();
  EXPECT_EQ(brush_model_owner_tool(), brush);
  ASSERT_TRUE(manager.push_temporary_tool(32));
  EXPECT_EQ(brush_model_owner_tool(), manager.GetCurrentTool());
  manager.pop_temporary_tool();
  EXPECT_EQ(brush_model_owner_tool(), brush);
  {
    ToolManager other;
    other.SelectTool(5);
  }
  EXPECT_EQ(brush_model_owner_tool(), brush);
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(nullptr);
  EXPECT_EQ(brush_model_owner_tool(), nullptr);
}

TEST_F(ToolManagerTest, SpaceBarHoldsTheHandToolWithoutCommandOrOption) {
  ToolManager& manager = recording_manager();
  manager.SelectTool(1);
  DocEventContext with_command;
  with_command.modifiers = kModifierCommand;
  manager.space_bar_down(with_command);
  EXPECT_EQ(get_current_tool_id(), 1);
  manager.space_bar_up();  // pushed nothing: takes nothing
  EXPECT_EQ(get_current_tool_id(), 1);

  DocEventContext plain;
  plain.modifiers = kModifierShift;
  manager.space_bar_down(plain);
  manager.space_bar_down(plain);  // key repeat
  EXPECT_EQ(get_current_tool_id(), 32);
  EXPECT_EQ(manager.temporary_depth(), 1u);
  manager.space_bar_up();
  EXPECT_EQ(get_current_tool_id(), 1);
  EXPECT_EQ(manager.temporary_depth(), 0u);

  // A tool that refuses to suspend keeps the space bar from switching.
  current_recording(manager)->suspend_answer = false;
  manager.space_bar_down(plain);
  manager.space_bar_up();
  EXPECT_EQ(get_current_tool_id(), 1);
}

TEST_F(ToolManagerTest, OnlyTheOutermostCommandSuspendsAndResumesTheTool) {
  recording_manager().SelectTool(1);
  calls().clear();

  ToolSuspendGuard outer;
  ToolSuspendGuard inner;
  init_tool_suspend(&outer);
  init_tool_suspend(&inner);
  EXPECT_TRUE(suspend_tool_for_command(&inner, 17));
  end_tool_suspend(&inner);
  EXPECT_TRUE(calls().empty());

  EXPECT_TRUE(suspend_tool_for_command(&outer, 17));
  EXPECT_TRUE(suspend_tool_for_command(&outer, 18));  // asked once per guard
  ToolSuspendGuard nested;
  init_tool_suspend(&nested);
  suspend_tool_for_command(&nested, 19);
  end_tool_suspend(&nested);
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.ConcernsCommand(17)", "tool1.Suspend(0)",
                                               "tool1.AfterSuspend(0)"}));
  end_tool_suspend(&outer);
  EXPECT_EQ(calls().back(), "tool1.Resume(0)");
  EXPECT_EQ(calls().size(), 4u);
  EXPECT_EQ(tool_suspend_depth(), 0);

  // A refusal is the guard's answer, and nothing resumes.
  current_recording(GetToolManager())->suspend_answer = false;
  calls().clear();
  ToolSuspendGuard refused;
  init_tool_suspend(&refused);
  EXPECT_FALSE(suspend_tool_for_command(&refused, 17));
  end_tool_suspend(&refused);
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.ConcernsCommand(17)", "tool1.Suspend(0)"}));
}

TEST_F(ToolManagerTest, ViewsDrawTheOverlaysThroughTheInstalledHook) {
  ToolManager& manager = recording_manager();
  manager.SelectTool(1);
  current_recording(manager)->allows_temporary = true;
  manager.push_temporary_tool(32);
  calls().clear();
  ASSERT_NE(display_tool_services().draw_tool_overlay, nullptr);
  display_tool_services().draw_tool_overlay(nullptr, nullptr);
  EXPECT_EQ(calls(), (std::vector<std::string>{"tool1.DrawOverlay(0)", "tool32.DrawOverlay(0)"}));
}

std::vector<std::string> hover_calls;

TEST_F(ToolManagerTest, BaseClickSwitchesHoverEffectsOffOnlyWithTheFeature) {
  hover_calls.clear();
  mouse_over_switched.connect([](bool on) { hover_calls.push_back(on ? "on" : "off"); });
  mouse_over_states_ended.connect([] { hover_calls.push_back("clear"); });
  CTool tool;
  DocEventContext event;
  tool.MouseDown(event);
  tool.MouseUp(event);
  EXPECT_TRUE(hover_calls.empty());

  bwtest::UseFeatureRule([](const char* name) { return std::string(name) == "MouseOverTracker"; });
  tool.MouseDown(event);
  EXPECT_EQ(hover_calls, std::vector<std::string>{"off"});
  tool.MouseUp(event);
  EXPECT_EQ(hover_calls, (std::vector<std::string>{"off", "on", "clear"}));
}

TEST(DocEventContextTest, PointerEventsGiveMaskedModifiersAndViewPositions) {
  bw::platform::PointerEvent pointer;
  pointer.v = 300;
  pointer.h = 120;
  pointer.modifiers = kModifierCommand | kModifierOption | 0x400 | 0x1;  // caps lock, button
  DocEventContext event = doc_event_from_pointer(pointer, nullptr, nullptr, nullptr, {100, 20});
  EXPECT_EQ(event.modifiers, kModifierCommand | kModifierOption);
  EXPECT_EQ(event.where.v, 200);
  EXPECT_EQ(event.where.h, 100);
  EXPECT_EQ(event.global_where.v, 300);
  EXPECT_EQ(tool_event_point(0x12345, -2), 0x2345FFFEu);
}

}  // namespace

#include "app/document/layers/LayerControls.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/tools/tool_fixture.h"

namespace {

class TrackingTool : public CTool {
 public:
  void MouseDown(const DocEventContext& event) override {
    CTool::MouseDown(event);
    tracking = 1;
    seen.push_back(event.where);
  }
  void MouseDrag(const DocEventContext& event) override { seen.push_back(event.where); }
  std::vector<DocEventPosition> seen;
};

using ToolFixtureTest = tooltest::ToolFixture;

// The fixture plays a click in the views' order on the process's current
// tool; choosing a tool over a real document leaves its pixels alone.
TEST_F(ToolFixtureTest, ClicksReachTheCurrentToolInTheViewsOrder) {
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  const uint64_t before = PixelHash(document);
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(std::make_unique<ToolManager>(
      std::make_unique<TrackingTool>(),
      [](int16_t) -> std::unique_ptr<CTool> { return std::make_unique<TrackingTool>(); }));
  EXPECT_EQ(GetToolManager().SelectTool(1), 1);
  EXPECT_EQ(record().underpainting_refreshes, 1);
  EXPECT_EQ(record().edit_area_updates, 1);

  Click(document, {{10, 10}, {12, 14}, {20, 30}});
  auto* tool = dynamic_cast<TrackingTool*>(get_current_tool_object());
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->seen.size(), 3u);
  EXPECT_EQ(tool->seen[2].h, 30);
  EXPECT_EQ(tool->tracking, 0);  // reset after the click
  EXPECT_EQ(PixelHash(document), before);
  EXPECT_TRUE(record().alerts.empty());
}

}  // namespace
