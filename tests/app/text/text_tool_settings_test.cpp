// The text tool's settings: the commands and sliders of the text palette,
// what they publish to the palette's sources and what they do to the
// current text layer (one undo entry and one attribute record per change).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/databinding/PaletteServices.h"
#include "app/menus/CommandTable.h"
#include "app/text/TextScriptRecords.h"
#include "text_tool_fixture.h"

namespace text_tool_settings_test {
namespace {

using text_tool_fixture::captured;
using text_tool_fixture::TextToolTest;

// A palette control holding one value of each kind a command may read.
class Control : public Quarn::Brushwerk::DataBinding::PaletteValueObject {
 public:
  bool HasFixedValue() override { return has_fixed; }
  bool HasShortValue() override { return has_short; }
  bool HasBoolValue() override { return has_bool; }
  int32_t GetFixedValue() override { return fixed; }
  int16_t GetShortValue() override { return index; }
  bool GetBoolValue() override { return state; }
  bool has_fixed = false, has_short = false, has_bool = false;
  int32_t fixed = 0;
  int16_t index = 0;
  bool state = false;
};

void run_index(const char* name, int16_t v) {
  Control c;
  c.has_short = true;
  c.index = v;
  Quarn::Brushwerk::Menus::execute_command_by_name(name, &c, 0, 0);
}
void run_fixed(const char* name, int32_t v) {
  Control c;
  c.has_fixed = true;
  c.fixed = v;
  Quarn::Brushwerk::Menus::execute_command_by_name(name, &c, 0, 0);
}

using TextToolSettingsTest = TextToolTest;

TEST_F(TextToolSettingsTest, IndexCommandsStoreTheFlippedValueAndPublishTheShownOne) {
  struct Case {
    const char* name;
    int16_t shown;
    int16_t stored;
    int16_t source;
  };
  const Case cases[] = {
      {"Set Text Align", 0, 2, kSourceTextAlign},
      {"Set Text Shadow State", 1, 1, kSourceTextShadowState},
      {"Set Text Curve Style", 2, 2, kSourceTextCurveStyle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int records = Records(kRecordTextParameterChange);
    run_index(c.name, c.shown);
    EXPECT_EQ(log_->values[c.source], c.shown);
    EXPECT_EQ(Records(kRecordTextParameterChange), records + 1);
  }
  EXPECT_EQ(text_tool_settings().alignment, 2);
  EXPECT_EQ(layer_->text_attributes->alignment, 2);
  EXPECT_EQ(layer_->text_attributes->shadowState, 1);
  EXPECT_EQ(layer_->text_attributes->curveStyle, 2);
  EXPECT_TRUE(log_->enabled[kSourceTextCurveCentering]);
}

TEST_F(TextToolSettingsTest, ADragAndItsReleaseMakeOneUndoEntryAndOneRecord) {
  const int before = UndoEntries();
  // The palette's slider moves the bound setting and calls the tracking.
  int32_t* bound = bind_text_point_size_control();
  for (int i = 1; i <= 10; ++i) {
    *bound = (24 + i) << 16;
    track_text_point_size();
  }
  EXPECT_EQ(log_->cells[kSourceTextPointSize], 34 << 16);
  run_fixed("Set Text Point Size", 34 << 16);
  EXPECT_EQ(UndoEntries(), before + 1);
  EXPECT_EQ(Records(kRecordTextParameterChange), 1);
  EXPECT_FLOAT_EQ(layer_->text_attributes->pointSize, 34.0f);
  EXPECT_EQ(log_->cells[kSourceTextPointSize], 34 << 16);

  // Without a text layer only the setting and the palette change.
  doc_->current_floater = nullptr;
  for (int i = 0; i < 10; ++i) {
    set_text_leading_setting((1 << 16) + i * 1000);
    track_text_leading();
  }
  commit_text_leading();
  EXPECT_EQ(UndoEntries(), before + 1);
  EXPECT_EQ(Records(kRecordTextParameterChange), 1);
  EXPECT_EQ(text_tool_settings().leading, (1 << 16) + 9000);
}

TEST_F(TextToolSettingsTest, ADragLeftOpenDoesNotSwallowTheNextLayersUndoEntry) {
  set_text_opacity_setting(1 << 15);
  track_text_opacity();  // never committed
  text_cruiser* other = AddLayer(200, 200, "Other");
  MakeCurrent(other);
  const int before = UndoEntries();
  commit_text_opacity();
  EXPECT_EQ(UndoEntries(), before + 1);
  EXPECT_FLOAT_EQ(other->text_attributes->opacity, 0.5f);
  undo_command(false);
  EXPECT_FLOAT_EQ(other->text_attributes->opacity, 1.0f);
}

TEST_F(TextToolSettingsTest, TurningTheShadowOnEditsTheShadowSet) {
  layer_->text_attributes->SetShadowOpacity(0.25f);
  layer_->text_attributes->SetOpacity(0.75f);
  set_text_shadow_state_setting(1);
  EXPECT_EQ(get_text_settings_for(), 1);
  EXPECT_EQ(log_->values[kSourceTextSettingsFor], 0);
  EXPECT_EQ(log_->cells[kSourceTextOpacity], 1 << 14);
  // Opacity now goes to the shadow.
  run_fixed("Set Text Opacity", 1 << 15);
  EXPECT_FLOAT_EQ(layer_->text_attributes->shadowOpacity, 0.5f);
  EXPECT_FLOAT_EQ(layer_->text_attributes->opacity, 0.75f);

  set_text_shadow_state_setting(0);
  EXPECT_EQ(get_text_settings_for(), 0);
  EXPECT_EQ(log_->values[kSourceTextSettingsFor], 1);
  EXPECT_EQ(log_->cells[kSourceTextOpacity], 49152);
}

TEST_F(TextToolSettingsTest, TheAngleIndicatorShowsWholeDegreesUpTo359) {
  struct Case {
    double degrees;
    const char* shown;
  };
  for (const Case& c : {Case{359.5, "359"}, Case{0.0, "0"}, Case{44.6, "45"}}) {
    layer_->text_attributes->SetAngle(float(c.degrees * M_PI / 180.0));
    publish_text_angle(true);
    EXPECT_EQ(log_->texts[kSourceTextAngleIndicator].rfind(c.shown, 0), 0u)
        << c.degrees << " -> " << log_->texts[kSourceTextAngleIndicator];
  }
}

TEST_F(TextToolSettingsTest, ResetRestoresTheDefaultsOneRecordPerAppliedStep) {
  run_fixed("Set Text Point Size", 48 << 16);
  run_fixed("Set Text Tracking", 1 << 16);
  run_index("Set Text Align", 1);
  captured().clear();
  run_index("Reset Text Tool", 0);
  // Shadow state, alignment, blur, blur direction, composite method, curve
  // style, centering, leading, opacity, point size and tracking.
  EXPECT_EQ(Records(kRecordTextParameterChange), 11);
  const TextAttributes* a = layer_->text_attributes;
  EXPECT_FLOAT_EQ(a->pointSize, 24.0f);
  EXPECT_FLOAT_EQ(a->leading, 1.0f);
  EXPECT_FLOAT_EQ(a->opacity, 1.0f);
  EXPECT_FLOAT_EQ(a->tracking, 0.0f);
  EXPECT_EQ(a->alignment, 0);
  EXPECT_EQ(text_tool_settings().pointSize, 24 << 16);
}

TEST_F(TextToolSettingsTest, SelectingALayerLoadsItsSettings) {
  text_cruiser* other = AddLayer(100, 100, "Other");
  other->text_attributes->SetPointSize(36.0f);
  other->text_attributes->SetAlignment(1);
  other->text_attributes->SetLeading(1.5f);
  publish_text_layer_settings(other);
  EXPECT_EQ(text_tool_settings().pointSize, 36 << 16);
  EXPECT_EQ(text_tool_settings().leading, 3 << 15);
  EXPECT_EQ(log_->values[kSourceTextAlign], 1);
  EXPECT_EQ(log_->cells[kSourceTextPointSize], 36 << 16);
}

TEST_F(TextToolSettingsTest, AColourPickDragIsOneUndoEntryRecordedOnRelease) {
  const int before = UndoEntries();
  apply_colour_to_text(0x00110000, true);
  apply_colour_to_text(0x00220000, true);
  EXPECT_EQ(Records(kRecordTextParameterChange), 0);
  apply_colour_to_text(0x00330000, false);
  EXPECT_EQ(UndoEntries(), before + 1);
  EXPECT_EQ(Records(kRecordTextParameterChange), 1);
  EXPECT_EQ(layer_->text_attributes->textColor, 0x00330000u);
  // The shadow colour goes only to the shadow set being edited.
  apply_colour_to_text_shadow(0x00000044);
  EXPECT_NE(layer_->text_attributes->shadowColor, 0x00000044u);
  set_text_settings_for(1);
  apply_colour_to_text_shadow(0x00000044);
  EXPECT_EQ(layer_->text_attributes->shadowColor, 0x00000044u);
  undo_command(false);
  EXPECT_NE(layer_->text_attributes->shadowColor, 0x00000044u);
}

TEST_F(TextToolSettingsTest, ANewLayerTakesTheToolsPointSize) {
  set_text_point_size_setting(36 << 16);
  const text_cruiser* made = AddLayer(10, 10, "New");
  EXPECT_FLOAT_EQ(made->text_attributes->pointSize, 36.0f);
}

TEST_F(TextToolSettingsTest, ScalingATextLayerScalesItsSizeAndOrigin) {
  const DTPoint origin = layer_->text_attributes->GetOrigin();
  const float size = layer_->text_attributes->pointSize;
  ASSERT_NE(prepare_undo(kUndoTextParameterChange, doc_.get()), nullptr);
  scale_text_layer(layer_, 2.0f);
  finish_undo_entry();
  EXPECT_FLOAT_EQ(layer_->text_attributes->pointSize, size * 2);
  EXPECT_FLOAT_EQ(layer_->text_attributes->GetOrigin().x, origin.x * 2);
  EXPECT_EQ(text_tool_settings().pointSize, int32_t(size * 2 * 65536 + 0.5f));
  undo_command(false);
  EXPECT_FLOAT_EQ(layer_->text_attributes->pointSize, size);
}

}  // namespace
}  // namespace text_tool_settings_test
