// The shapes panel of the Preferences dialog through a scripted dialog
// runner: its switches, swatches and tolerance, how it ends, and the named
// entry point the dialog asks it through.
#include "app/views/dialogs/PrefsShapesPanel.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/menus/NamedEntryPoints.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "platform/os/clock.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"

namespace shapes_preferences_panel_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;
namespace menus = Quarn::Brushwerk::Menus;
namespace item = bv::shapes_item;

// One hit: a check box toggled or a swatch clicked, a text typed, or an
// entry of a pop-up chosen; each is told to the panel.
struct Step {
  int16_t item = 0;
  std::string text;
  bool has_text = false;
  int32_t choice = -1;
};
Step hit(int16_t n) {
  return {n, {}, false, -1};
}
Step type(int16_t n, std::string text) {
  return {n, std::move(text), true, -1};
}

struct Script {
  std::vector<Step> steps;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  bool unavailable = false;
  std::vector<bp::ModalDialog> shown;
};
Script& script() {
  static Script s;
  return s;
}

bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  Script& s = script();
  if (s.unavailable) return bp::ModalDialogResult::kUnavailable;
  s.shown.push_back(dialog);
  for (const Step& step : s.steps) {
    if (step.choice >= 0) {
      if (bp::DialogChoice* c = dialog.FindChoice(step.item)) c->chosen = step.choice;
    } else if (bp::DialogItem* i = dialog.Find(step.item)) {
      if (step.has_text) i->text = step.text;
      if (!step.has_text && i->kind == bp::DialogItemKind::kCheckBox) i->checked = !i->checked;
    }
    bp::NotifyDialogItemHit(dialog, step.item);
    if (dialog.end_item != 0) return bp::ModalDialogResult::kCancelled;
  }
  return s.end;
}

// The colour dialog's prompts and what it answered.
std::vector<std::string>& prompts() {
  static std::vector<std::string> p;
  return p;
}
bp::PickerOutcome pick(const std::string& prompt, bp::RGBColor16& colour) {
  prompts().push_back(prompt);
  colour = {0x1111, 0x2222, 0x3333};  // 8-bit channels x 257
  return bp::PickerOutcome::kChosen;
}

class ShapesPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    script() = Script{};
    prompts().clear();
    bp::SetModalDialogRunner(&respond);
    bp::SetColorPicker(&pick);
    bp::SetVirtualTickCount(1000);
    build_default_shape_settings(record);
  }
  void TearDown() override {
    bp::ClearVirtualTickCount();
    bp::SetColorPicker(nullptr);
    bp::SetModalDialogRunner(nullptr);
    bv::reset_shape_preferences_panel_for_tests();
    reset_shape_defaults_for_tests();
  }
  int16_t run(std::vector<Step> steps,
              bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed) {
    script().steps = std::move(steps);
    script().end = end;
    return bv::run_shape_preferences_page(&record);
  }
  ShapeSettings record;
};

TEST_F(ShapesPanel, ShowsTheRecordAndOKKeepsEveryChange) {
  record.set_i32(56, (7 << 16) + 0x8000);  // 7.5 pixels shows as 8
  bwtest::AppAlerts alerts;
  EXPECT_EQ(run({hit(item::kPenFills), hit(item::kClosedStrokes), hit(item::kLargeMarkers),
                 type(item::kTolerance, "12"), hit(item::kHitHiddenShapes)}),
            bv::kPanelOK);
  ASSERT_EQ(script().shown.size(), 1u);
  const bp::ModalDialog& shown = script().shown[0];
  EXPECT_EQ(shown.resource_id, bv::kShapesPanelDialog);
  EXPECT_EQ(shown.Find(item::kTolerance)->text, "8");
  EXPECT_TRUE(shown.Find(item::kPenStrokes)->checked);  // the built-in 10: bits 1 and 3
  EXPECT_FALSE(shown.Find(item::kPenFills)->checked);
  EXPECT_EQ(shown.choices.at(0).chosen, bv::kPanelShapes - 1);
  EXPECT_EQ(record.i32(0), kShapePrefsPenFills | kShapePrefsPenStrokes | kShapePrefsLargeMarkers);
  EXPECT_EQ(record.i32(56), 12 << 16);
  EXPECT_EQ(record.bytes()[60], 1);
  EXPECT_TRUE(alerts.messages.empty());
}

TEST_F(ShapesPanel, AToleranceOutsideOneTo999IsRefusedAndTheOldOneKept) {
  for (const char* typed : {"0", "1000", "2.5", ""}) {
    bwtest::AppAlerts alerts;
    record.set_i32(56, 20 << 16);
    EXPECT_EQ(run({type(item::kTolerance, typed)}), bv::kPanelOK) << typed;
    EXPECT_EQ(record.i32(56), 20 << 16) << typed;
    EXPECT_EQ(alerts.messages.size(), 1u) << typed;
  }
  for (const char* typed : {"1", "999"}) {
    EXPECT_EQ(run({type(item::kTolerance, typed)}), bv::kPanelOK);
    EXPECT_EQ(record.i32(56), std::stoi(typed) << 16) << typed;
  }
}

TEST_F(ShapesPanel, ADoubleClickOnASwatchAsksForItsColour) {
  bp::SetDblTime(30);
  // One click on each swatch, then two on the third: only those two, within
  // the double-click time, open the colour dialog.
  EXPECT_EQ(run({hit(item::kOutlineColour), hit(item::kSecondColour), hit(item::kThirdColour),
                 hit(item::kThirdColour)}),
            bv::kPanelOK);
  ASSERT_EQ(prompts().size(), 1u);
  EXPECT_EQ(prompts()[0], localized_system_string(1, 539));
  EXPECT_EQ(uint32_t(record.i32(16)), 0x112233u);
  EXPECT_EQ(uint32_t(record.i32(8)), 0x6060FFu);
  EXPECT_EQ(uint32_t(record.i32(12)), 0xFF0000u);
}

TEST_F(ShapesPanel, CancelAnotherPanelAndAMissingDialogEndThePanel) {
  EXPECT_EQ(
      run({hit(item::kPenFills), type(item::kTolerance, "0")}, bp::ModalDialogResult::kCancelled),
      bv::kPanelCancel);
  // The pop-up leads on to another panel with the values kept.
  EXPECT_EQ(run({type(item::kTolerance, "30"), {item::kPanels, {}, false, bv::kPanelMemory - 1}}),
            bv::kPanelMemory);
  EXPECT_EQ(record.i32(56), 30 << 16);
  // Choosing this panel again changes nothing.
  EXPECT_EQ(run({{item::kPanels, {}, false, bv::kPanelShapes - 1}}), bv::kPanelOK);
  script().unavailable = true;
  EXPECT_EQ(run({}), bv::kPanelCancel);
  EXPECT_EQ(bv::run_shape_preferences_page(nullptr), bv::kPanelCancel);
}

TEST_F(ShapesPanel, TheEntryPointTakesRunsAndAppliesACopy) {
  bv::register_shape_preferences_panel();
  build_default_shape_settings(shape_settings());
  ASSERT_EQ(menus::run_named_entry_point(bv::kShapesPanelEntry, {bv::kPanelEntryTake}), 0);
  script().steps = {hit(item::kPenFills)};
  EXPECT_EQ(menus::run_named_entry_point(bv::kShapesPanelEntry, {bv::kPanelEntryRun}),
            bv::kPanelOK);
  EXPECT_EQ(shape_preference_flags(), 10) << "nothing changes before the dialog applies";
  menus::run_named_entry_point(bv::kShapesPanelEntry, {bv::kPanelEntryApply});
  EXPECT_EQ(shape_preference_flags(), 10 | kShapePrefsPenFills);
  menus::reset_named_entry_points_for_tests();
}

}  // namespace
}  // namespace shapes_preferences_panel_test
