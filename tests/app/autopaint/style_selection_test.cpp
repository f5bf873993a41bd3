#include "app/autopaint/StyleSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/CustomStrokesDialog.h"
#include "app/autopaint/PalettePopups.h"
#include "app/autopaint/StartupAutopaint.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/Underpainting.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/controls/LegacySlider.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/tool_fixture.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "support/feature_rule.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

using namespace bw::autopaint;

class StyleSelection : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    bwtest::UseFeatureRule([](const char*) { return false; });
    install_document_services();
    install_autopaint_services();
    // Three styles, each told apart by its random-stroke values.
    StyleTable& t = GetStyleTable();
    for (int i = 0; i < 3; ++i) {
      AutoPaintingStyle s = base_style();
      s.randomness = 1000 * (i + 1);
      s.shape = int16_t(i + 2);
      s.strokeMode = kStrokeModeCustom;
      s.smartStrokeStyle = int16_t(i);
      s.smartBlur = 0x8000;
      s.edgeEffect = 1;
      t.records[i] = s;
    }
    t.count = 3;
    mark_styles_loaded();
  }
  void TearDown() override {
    reset_autopaint_for_tests();
    ToolFixture::TearDown();
  }
  static AutoPainting& Behavior() { return *GetAutoPaintingBehavior(); }
  static void Choose(int16_t n) { auto_painting_sources().style.SetValue(n); }
  static int16_t Chosen() { return int16_t(auto_painting_sources().style.GetValue()); }
};

TEST_F(StyleSelection, ApplyingAStyleSetsTheRunsSettings) {
  AutoPaintingSettings& s = Behavior().settings;
  s.speed = 5;
  set_stroke_name(&s, "Zigzag");
  Choose(2);
  ASSERT_TRUE(Quarn::Brushwerk::Menus::palette_control_case_bound(825));
  ApplyAutoPaintingStyle(false);
  EXPECT_EQ(s.randomness, 2000);
  EXPECT_EQ(s.strokeIndex, 3);
  EXPECT_EQ(Behavior().strokeMenuItem, 3);
  EXPECT_TRUE(s.customStrokes);
  EXPECT_FALSE(s.smartStrokes);
  EXPECT_EQ(s.speed, kFixedOne);
  EXPECT_EQ(stroke_name_text(s), "");
  EXPECT_EQ(last_smart_blur(), 0x8000);
  EXPECT_EQ(GetUnderpaintingBehavior()->edgeType, 1);
  EXPECT_FALSE(applying_style());
  // Smart-stroke style 1 is not in its table here: the built-in passes.
  EXPECT_EQ(s.smartStyle.passCount, builtin_smart_stroke_style().passCount);
}

// Start-up gives a run the chosen style's strokes and underpainting, as
// choosing the style does: not the built-in settings under its name.
TEST_F(StyleSelection, StartUpTakesTheChosenStyle) {
  Choose(2);
  ASSERT_TRUE(start_auto_painting());
  const AutoPaintingSettings& s = Behavior().settings;
  EXPECT_EQ(s.randomness, 2000);
  EXPECT_EQ(Behavior().strokeMenuItem, 3);
  EXPECT_TRUE(s.customStrokes);
  EXPECT_FALSE(s.smartStrokes);
  EXPECT_EQ(last_smart_blur(), 0x8000);
  ASSERT_NE(GetUnderpaintingBehavior(), nullptr);
  EXPECT_EQ(GetUnderpaintingBehavior()->edgeType, 1);
}

// A number that names no style (0, past the table) takes the fallback
// style, never a record outside the table.
TEST_F(StyleSelection, NumbersOutsideTheTableTakeTheFallbackStyle) {
  for (int16_t n : {int16_t(0), int16_t(4), int16_t(-3), int16_t(31), int16_t(32767)}) {
    SCOPED_TRACE(n);
    Behavior().settings.randomness = 7;
    Choose(n);
    ApplyAutoPaintingStyle(false);
    EXPECT_EQ(Behavior().settings.randomness, fallback_style().randomness);
    EXPECT_EQ(Behavior().settings.smartStyle.passCount, 8);
  }
  EXPECT_EQ(smart_stroke_style_or_builtin(0).passCount, 8);
  EXPECT_EQ(smart_stroke_style_or_builtin(21).passCount, 8);
}

TEST_F(StyleSelection, ChoosingAStyleDropsTheCustomItemFirst) {
  Choose(2);
  ActivateCustomStyle(true);
  EXPECT_TRUE(IsCustomStyleActive());
  EXPECT_EQ(Chosen(), 1);
  EXPECT_EQ(custom_style().randomness, 2000);
  // The menu now counts the custom item: its item 3 is style 2.
  Choose(3);
  ApplyAutoPaintingStyle(false);
  EXPECT_FALSE(IsCustomStyleActive());
  EXPECT_EQ(Chosen(), 2);
  EXPECT_EQ(Behavior().settings.randomness, 2000);
  EXPECT_EQ(custom_style().randomness, base_style().randomness);

  // With the custom style: its own values.
  ActivateCustomStyle(false);
  custom_style().randomness = 4242;
  ApplyAutoPaintingStyle(true);
  EXPECT_TRUE(IsCustomStyleActive());
  EXPECT_EQ(Behavior().settings.randomness, 4242);
}

TEST_F(StyleSelection, RandomSettingsAreComparedWithTheChosenOrCustomStyle) {
  Choose(1);
  ApplyAutoPaintingStyle(false);
  EXPECT_FALSE(RandomSettingsDiffer());
  Behavior().settings.speed = 3;  // not a random-stroke field
  EXPECT_FALSE(RandomSettingsDiffer());
  Behavior().settings.randomRotation = !Behavior().settings.randomRotation;
  EXPECT_TRUE(RandomSettingsDiffer());
  ActivateCustomStyle(true);
  EXPECT_TRUE(RandomSettingsDiffer());
  CopyRandomSettingsToCustom();
  EXPECT_FALSE(RandomSettingsDiffer());
  AutoPaintingStyle copy;
  CopyCustomStyle(copy);
  EXPECT_EQ(copy.randomRotation, Behavior().settings.randomRotation);
  last_smart_blur() = 1234;
  StoreSmartBlurInCustom();
  EXPECT_EQ(custom_style().smartBlur, 1234);
}

TEST_F(StyleSelection, ColourSchemeItems) {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  ASSERT_NE(b, nullptr);
  struct Case {
    int16_t item;
    int32_t scheme;
    bool reset;  // underpainting style 0: the default settings
  };
  for (const Case c :
       {Case{14, 0, false}, Case{15, 1, true}, Case{16, 2, true}, Case{1, 0, true}}) {
    SCOPED_TRACE(c.item);
    b->colorScheme = 5;
    b->current.hue = 7.0;
    SelectColorScheme(c.item);
    EXPECT_EQ(b->colorScheme, c.scheme);
    EXPECT_EQ(b->current.hue, c.reset ? 0.0 : 7.0);
  }
}

TEST_F(StyleSelection, SettingsFollowTheCurrentStyle) {
  Choose(3);
  AutoPaintingSettings s;
  InitAutoPaintingSettings(s);
  EXPECT_EQ(s.randomness, 3000);
  EXPECT_EQ(s.strokeIndex, 4);
  EXPECT_TRUE(s.customStrokes);
  EXPECT_EQ(s.smartStrokeStyle, 2);
  EXPECT_EQ(s.smartStyle.passCount, 8);

  reset_style_files_for_tests();  // styles not loaded yet: only the smart style is cleared
  AutoPaintingSettings early;
  early.randomness = 99;
  InitAutoPaintingSettings(early);
  EXPECT_EQ(early.smartStyle.passCount, 0);
  EXPECT_EQ(early.randomness, 99);
}

}  // namespace

namespace {

using namespace bw::autopaint;
namespace pf = bw::platform;

class StyleMenus : public StyleSelection {
 protected:
  void SetUp() override {
    StyleSelection::SetUp();
    StyleTable& t = GetStyleTable();
    t.names[0] = "Loose";
    t.names[1] = "Tight (Fine)";
    t.names[2] = "-Dark;";
    menu_ = pf::NewMenu(1990, "Style");
  }
  void TearDown() override {
    pf::DisposeMenu(menu_);
    StyleSelection::TearDown();
  }
  std::string Item(uint16_t n) const { return pf::GetMenuItemText(menu_, n); }
  pf::MenuRef menu_ = nullptr;
};

TEST_F(StyleMenus, TheCustomItemComesAndGoes) {
  BindStylePopup(menu_);
  ASSERT_EQ(pf::CountMenuItems(menu_), 3);
  EXPECT_EQ(Item(1), "Loose");
  EXPECT_EQ(Item(3), "-Dark;");  // shown as it is, not read as an item mark
  Choose(2);
  ActivateCustomStyle(true);
  ASSERT_EQ(pf::CountMenuItems(menu_), 4);
  EXPECT_EQ(Item(1), "Custom Style");
  EXPECT_EQ(Item(3), "Tight (Fine)");
  Choose(3);
  ApplyAutoPaintingStyle(false);
  EXPECT_EQ(pf::CountMenuItems(menu_), 3);
  EXPECT_EQ(Chosen(), 2);
}

TEST_F(StyleMenus, TheRandomStrokesSwitch) {
  AutoPaintingSettings& s = Behavior().settings;
  // Before the pop-up is bound nothing changes.
  s.customStrokes = false;
  SetCustomStrokeMode(true);
  EXPECT_FALSE(s.customStrokes);

  BindStylePopup(menu_);
  // Agreeing with the chosen style (random strokes): no custom style.
  Choose(2);
  SetCustomStrokeMode(true);
  EXPECT_TRUE(s.customStrokes);
  EXPECT_FALSE(IsCustomStyleActive());
  EXPECT_TRUE(custom_strokes_default());

  // Turning them off: the custom style, painting smart strokes because the
  // style has a smart-stroke style; style 1 has none and copies the source.
  SetCustomStrokeMode(false);
  EXPECT_TRUE(IsCustomStyleActive());
  EXPECT_EQ(custom_style().strokeMode, kStrokeModeSmart);
  EXPECT_TRUE(s.smartStrokes);
  EXPECT_FALSE(s.customStrokes);
  EXPECT_FALSE(custom_strokes_default());
  EXPECT_EQ(pf::CountMenuItems(menu_), 4);

  DeactivateCustomStyle();
  Choose(1);
  SetCustomStrokeMode(false);
  EXPECT_EQ(custom_style().strokeMode, kStrokeModeCopySource);
  EXPECT_TRUE(s.copySource);
  // The command runs it with the control's state.
  ASSERT_TRUE(Quarn::Brushwerk::Menus::palette_control_case_bound(764));
}

}  // namespace

namespace {

using namespace bw::autopaint;
namespace pf = bw::platform;

// The custom-strokes dialog over the shipped dialog layout, answered by a
// responder that hits items as the user would.
class CustomStrokes : public StyleSelection {
 protected:
  void SetUp() override {
    StyleSelection::SetUp();
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    Quarn::Brushwerk::Tools::stroke_library_state().items = {"Loop", "Dash", "Zigzag"};
    CopyStrokeMenu();
    Choose(1);
    ApplyAutoPaintingStyle(false);
  }
  void TearDown() override {
    pf::SetModalDialogRunner(nullptr);
    CloseResFile(resources_);
    StyleSelection::TearDown();
  }
  // A click on a slider's item `h` pixels from the dialog's left edge.
  static void ClickSlider(pf::ModalDialog& dialog, int16_t item, int32_t h) {
    const pf::DialogItem* slider = dialog.Find(item);
    ASSERT_NE(slider, nullptr);
    dialog.click_h = h;
    dialog.click_v = (slider->bounds.top + slider->bounds.bottom) / 2;
    // The button comes up where it went down: the track jumps there.
    pf::PointerEvent up;
    up.kind = pf::kMouseUp;
    up.hasLocation = true;
    up.h = dialog.click_h;
    up.v = dialog.click_v;
    pf::PostPointerEvent(up);
    EXPECT_EQ(pf::ApplyDialogHit(dialog, item), pf::DialogHitOutcome::kContinue);
  }
  static void Toggle(pf::ModalDialog& dialog, int16_t item) {
    pf::DialogItem* box = dialog.Find(item);
    ASSERT_NE(box, nullptr);
    box->checked = !box->checked;
    pf::ApplyDialogHit(dialog, item);
  }
  static void Choose(int16_t n) { StyleSelection::Choose(n); }
  int16_t resources_ = 0;
};

TEST_F(CustomStrokes, CancelChangesNothing) {
  pf::MenuRef menu = pf::NewMenu(1992, "Style");
  BindStylePopup(menu);
  const AutoPaintingSettings before = Behavior().settings;
  pf::SetModalDialogRunner([](pf::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kCustomStrokesDialog);
    // The labels take no hits; the sliders, the switches and the pop-up
    // change the working copy only.
    for (int16_t label : {int16_t(3), int16_t(5), int16_t(13), int16_t(15)})
      EXPECT_EQ(pf::ApplyDialogHit(dialog, label), pf::DialogHitOutcome::kContinue);
    ClickSlider(dialog, kCustomStrokeItemRandomness, 300);
    Toggle(dialog, kCustomStrokeItemRandomLength);
    dialog.FindChoice(kCustomStrokeItemPopup)->chosen = 2;
    pf::ApplyDialogHit(dialog, kCustomStrokeItemPopup);
    return pf::ModalDialogResult::kCancelled;
  });
  EXPECT_FALSE(EditCustomStrokes());
  const AutoPaintingSettings& after = Behavior().settings;
  EXPECT_EQ(after.randomness, before.randomness);
  EXPECT_EQ(after.randomLength, before.randomLength);
  EXPECT_EQ(after.strokeIndex, before.strokeIndex);
  EXPECT_FALSE(IsCustomStyleActive());
  EXPECT_EQ(pf::CountMenuItems(menu), 3);
  pf::DisposeMenu(menu);
}

TEST_F(CustomStrokes, OkMakesTheEditedValuesTheCustomStyle) {
  static std::vector<std::pair<int32_t, int32_t>> ranges;
  ranges.clear();
  pf::SetModalDialogRunner([](pf::ModalDialog& dialog) {
    for (const LegacySlider* s : slider_list()) ranges.emplace_back(s->maximum, s->step);
    // The pop-up shows the stroke menu with the style's stroke (shape 2).
    const pf::DialogChoice* strokes = dialog.FindChoice(kCustomStrokeItemPopup);
    EXPECT_EQ(strokes->texts, (std::vector<std::string>{"Loop", "Dash", "Zigzag"}));
    EXPECT_EQ(strokes->chosen, 1);
    ClickSlider(dialog, kCustomStrokeItemRandomness, 300);
    Toggle(dialog, kCustomStrokeItemRandomPressure);
    dialog.FindChoice(kCustomStrokeItemPopup)->chosen = 2;
    pf::ApplyDialogHit(dialog, kCustomStrokeItemPopup);
    return pf::ModalDialogResult::kConfirmed;
  });
  const AutoPaintingSettings before = Behavior().settings;
  EXPECT_TRUE(EditCustomStrokes());
  EXPECT_NE(std::find(ranges.begin(), ranges.end(),
                      std::pair{kRotationSliderMaximum, kRotationSliderStep}),
            ranges.end());
  const AutoPaintingSettings& s = Behavior().settings;
  EXPECT_GT(s.randomness, before.randomness);
  EXPECT_EQ(s.randomPressure, !before.randomPressure);
  EXPECT_EQ(s.strokeIndex, 3);
  EXPECT_EQ(Behavior().strokeMenuItem, 3);
  EXPECT_TRUE(pf::IsMenuItemChecked(Behavior().strokeMenu, 3));
  ASSERT_TRUE(IsCustomStyleActive());
  EXPECT_EQ(custom_style().randomness, s.randomness);
  EXPECT_EQ(custom_style().shape, 3);
  EXPECT_EQ(custom_style().randomPressure, s.randomPressure);
  EXPECT_FALSE(RandomSettingsDiffer());
  EXPECT_TRUE(Quarn::Brushwerk::Menus::palette_control_case_bound(828));
}

TEST_F(CustomStrokes, TheStrokeMenuFollowsTheLibrary) {
  AutoPainting& b = Behavior();
  b.SelectStrokeShape(2);  // "Zigzag"
  Quarn::Brushwerk::Tools::stroke_library_state().items = {"Loop", "Dash"};
  CopyStrokeMenu();
  ASSERT_EQ(pf::CountMenuItems(b.strokeMenu), 2);
  EXPECT_EQ(pf::GetMenuItemText(b.strokeMenu, 2), "Dash");
  // The check is held to the shorter list.
  EXPECT_EQ(b.strokeMenuItem, 2);
  EXPECT_TRUE(pf::IsMenuItemChecked(b.strokeMenu, 2));
  // A refill of the library (here: no settings file, no strokes) reaches
  // the copy.
  Quarn::Brushwerk::Tools::rebuild_strokes_menu();
  EXPECT_EQ(pf::CountMenuItems(b.strokeMenu), 0);
}

TEST_F(CustomStrokes, TheBoundColourPopupCarriesTheCheckMark) {
  pf::MenuRef colours = pf::NewMenu(1993, "Colours");
  for (int i = 1; i <= 16; ++i) pf::AppendMenuItemText(colours, "Scheme " + std::to_string(i));
  pf::InsertMenu(colours, -1);
  BindColorPopup(1993);
  SelectColorScheme(15);
  EXPECT_TRUE(pf::IsMenuItemChecked(colours, 15));
  EXPECT_EQ(GetUnderpaintingBehavior()->colorScheme, 1);
  SelectColorScheme(3);
  EXPECT_FALSE(pf::IsMenuItemChecked(colours, 15));
  EXPECT_TRUE(pf::IsMenuItemChecked(colours, 3));
  EXPECT_EQ(GetUnderpaintingBehavior()->colorScheme, 0);
  EXPECT_TRUE(Quarn::Brushwerk::Menus::palette_control_case_bound(826));
  pf::DisposeMenu(colours);
}

}  // namespace

namespace {

using namespace bw::autopaint;

// After an Undo or a Redo the run's state follows the document again,
// unless a run is painting.
TEST_F(StyleSelection, UndoAndRedoRefreshTheRunState) {
  AutoPaintingSources& s = auto_painting_sources();
  s.playing.SetValue(true);
  Behavior().playing = true;
  undo_or_redo_done();
  EXPECT_TRUE(s.playing.GetValue());
  Behavior().playing = false;
  undo_or_redo_done();
  EXPECT_FALSE(s.playing.GetValue());
}

}  // namespace
