#include "app/autopaint/StyleSelection.h"

#include <gtest/gtest.h>

#include <string>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/Underpainting.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/tools/tool_fixture.h"
#include "support/feature_rule.h"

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
