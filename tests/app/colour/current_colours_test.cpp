#include "app/colour/CurrentColours.h"

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColourScriptCommands.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/SharedNames.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapePreferences.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "platform/toolbox/dialogs.h"
#include "rip/PackedColour.h"
#include "support/data_source_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pf = bw::platform;

namespace {

// The colour records written to the recording, as (current, rgb).
std::vector<std::pair<bool, uint32_t>> g_recorded;

class Colours : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_host_for_tests();
    g_recorded.clear();
    install_seam_member(&DocumentScriptServices::write_script_field, [](const void* data,
                                                                        int32_t size, int16_t) {
      ASSERT_EQ(size, 12);
      const auto* b = static_cast<const uint8_t*>(data);
      g_recorded.push_back({(b[3] & 1) != 0, uint32_t(b[9]) << 16 | uint32_t(b[10]) << 8 | b[11]});
    });
  }
  void TearDown() override {
    install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
  }
  static std::pair<uint32_t, uint32_t> paint_words() {
    uint32_t main = 0, background = 0;
    current_colours(&main, &background);
    return {main, background};
  }
};

TEST_F(Colours, StartUpMakesTheCurrentColourBlackWithoutPublishingAndQuitHandsBothOver) {
  EXPECT_EQ(current_colour_slot(), (ColourSlot{0x55ff8000u, 0x00ff0000u})) << "red before start-up";
  EXPECT_FALSE(colour_slot_edited());
  bwtest::DataSourceLog log;
  reset_colors();
  EXPECT_TRUE(current_slot_edited());
  EXPECT_EQ(current_colour_slot(), (ColourSlot{0, 0}));
  EXPECT_EQ(background_colour_slot().rgb, 0x00ffffffu);
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{0, 0x00ffffff}));
  EXPECT_TRUE(log.calls.empty()) << "nothing is published";
  EXPECT_TRUE(g_recorded.empty());

  // The settings' stored colours (first run: dark grey and white).
  set_current_and_background_colors(0x002a2a2a, 0x00ffffff);
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{0x002a2a2a, 0x00ffffff}));
  set_current_and_background_colors(0x00ff0000, 0x000000ff);
  save_colors_to_settings();
  EXPECT_EQ(general_preferences().i32(gp::kMainColour), 0x00ff0000);
  EXPECT_EQ(general_preferences().i32(gp::kBackgroundColour), 0x000000ff);
}

TEST_F(Colours, BothColoursAreSetBackgroundFirstAndTheEditedSlotStays) {
  reset_colors();
  make_background_color_edited();
  g_recorded.clear();
  set_current_and_background_colors(0x00102030, 0x00405060);
  const std::vector<std::pair<bool, uint32_t>> expected = {{false, 0x00405060}, {true, 0x00102030}};
  EXPECT_EQ(g_recorded, expected);
  EXPECT_FALSE(current_slot_edited());
  EXPECT_EQ(current_colour_slot(), (ColourSlot{rgb_to_hls(0x00102030), 0x00102030}));
}

// The shape attributes dialog shows its colours in the picker, chooses the
// edited one and gives the old ones back: nothing recorded, no text layer
// told.
TEST_F(Colours, ColoursShownInThePickerAreNeitherRecordedNorTheTextsAndGoBack) {
  static int heard = 0;
  heard = 0;
  current_paint_colour_changed.connect([](bool) { ++heard; });
  reset_colors();
  set_current_and_background_colors(0x00102030, 0x00405060);
  make_background_color_edited();
  g_recorded.clear();
  heard = 0;
  show_colours_in_picker(0x00AA0000, 0x0000BB00);
  edit_slot_in_picker(false);
  EXPECT_TRUE(current_slot_edited());
  EXPECT_EQ(current_colour_slot().rgb, 0x00AA0000u);
  EXPECT_EQ(background_colour_slot().rgb, 0x0000BB00u);
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{0x00AA0000, 0x0000BB00}));
  show_colours_in_picker(0x00102030, 0x00405060);
  edit_slot_in_picker(true);
  EXPECT_EQ(current_colour_slot(), (ColourSlot{rgb_to_hls(0x00102030), 0x00102030}));
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{0x00102030, 0x00405060}));
  EXPECT_FALSE(current_slot_edited());
  EXPECT_TRUE(g_recorded.empty());
  EXPECT_EQ(heard, 0);
  bw::signals::reset_signals_for_tests();
}

TEST_F(Colours, WithTheBackgroundEditedASetChangesTheBackground) {
  reset_colors();
  make_background_color_edited();
  g_recorded.clear();
  set_current_color(0x00ff0000, false);
  EXPECT_EQ(background_colour_slot(), (ColourSlot{rgb_to_hls(0x00ff0000), 0x00ff0000}));
  EXPECT_EQ(current_colour_slot().rgb, 0u);
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{0, 0x00ff0000}));
  EXPECT_EQ(g_recorded, (std::vector<std::pair<bool, uint32_t>>{{false, 0x00ff0000}}));

  // Selector 1 pushes the edited (background) colour into word 0 and
  // changes neither slot.
  select_color_slot(1);
  EXPECT_EQ(paint_words().first, 0x00ff0000u);
  EXPECT_EQ(current_colour_slot().rgb, 0u);
  EXPECT_EQ(background_colour_slot().rgb, 0x00ff0000u);
}

TEST_F(Colours, SwappingTwiceRestoresSlotsAndPaintWords) {
  reset_colors();
  set_current_and_background_colors(0x00123456, 0x00abcdef);
  const ColourSlot current = current_colour_slot(), background = background_colour_slot();
  const auto words = paint_words();
  g_recorded.clear();
  swap_colors();
  EXPECT_EQ(current_colour_slot(), background);
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{words.second, words.first}));
  EXPECT_EQ(g_recorded,
            (std::vector<std::pair<bool, uint32_t>>{{true, 0x00abcdef}, {false, 0x00123456}}));
  swap_colors();
  EXPECT_EQ(current_colour_slot(), current);
  EXPECT_EQ(background_colour_slot(), background);
  EXPECT_EQ(paint_words(), words);
}

TEST_F(Colours, TheSystemDialogTakesAndGivesSixteenBitChannels) {
  pf::ScriptColorPickerAnswer(pf::RGBColor16{0xffff, 0x0101, 0});
  pf::SetColorPicker(nullptr);
  uint32_t result = 0;
  ASSERT_TRUE(run_system_color_picker(0x00804020, &result));
  EXPECT_EQ(result, 0x00ff0100u);

  static pf::RGBColor16 given;
  pf::SetColorPicker([](const std::string&, pf::RGBColor16& c) {
    given = c;
    return pf::PickerOutcome::kCancelled;
  });
  EXPECT_FALSE(run_system_color_picker(0x00804020, &result));
  EXPECT_EQ(given, (pf::RGBColor16{0x8080, 0x4040, 0x2020}));
  reset_colors();
  EXPECT_FALSE(pick_current_color()) << "cancelled: nothing changes";
  EXPECT_EQ(current_colour_slot().rgb, 0u);
  pf::SetColorPicker(nullptr);

  // A confirmed new colour makes its slot the edited one and reaches its
  // paint word.
  pf::ScriptColorPickerAnswer(pf::RGBColor16{0, 0xffff, 0});
  EXPECT_TRUE(pick_background_color());
  EXPECT_EQ(background_colour_slot(), (ColourSlot{rgb_to_hls(0x0000ff00), 0x0000ff00}));
  EXPECT_FALSE(current_slot_edited());
  EXPECT_EQ(paint_words(), (std::pair<uint32_t, uint32_t>{0, 0x0000ff00}));
}

TEST_F(Colours, ReadOutsOfHueSaturationAndValue) {
  reset_colors();
  struct Case {
    uint32_t rgb;
    int32_t hue, saturation, value;
  } cases[] = {{0x000000ff, 0, -1, -1},
               {0x00ff0000, 33, -1, -1},
               {0x0000ff00, 66, -1, -1},
               {0x00ffffff, -1, 0, 100}};
  for (const Case& c : cases) {
    bwtest::DataSourceLog log;
    set_current_color(c.rgb, false);
    auto last = [&](int32_t id) {
      int32_t v = -2;
      for (const auto& call : log.calls)
        if (call.id == id && call.kind != 'f' && call.kind != 's') v = call.value;
      return v;
    };
    if (c.hue >= 0) {
      EXPECT_EQ(last(105), c.hue) << std::hex << c.rgb;
    }
    if (c.saturation >= 0) {
      EXPECT_EQ(last(108), c.saturation) << std::hex << c.rgb;
    }
    if (c.value >= 0) {
      EXPECT_EQ(last(110), c.value) << std::hex << c.rgb;
    }
  }
}

TEST_F(Colours, APlayedColourCommandFillsItsSlotAndIsRecordedAgain) {
  reset_colors();
  play_colour_into_slot(false, 0x00010203);
  EXPECT_EQ(background_colour_slot(), (ColourSlot{rgb_to_hls(0x00010203), 0x00010203}));
  EXPECT_EQ(paint_words().second, 0x00010203u);
  EXPECT_EQ(g_recorded, (std::vector<std::pair<bool, uint32_t>>{{false, 0x00010203}}));
}

TEST_F(Colours, WithAShapeToolCurrentAChangedColourBecomesTheNewShapesColour) {
  namespace tools = Quarn::Brushwerk::Tools;
  tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
      nullptr, [](int16_t) { return std::make_unique<tools::CTool>(); }));
  tools::GetToolManager().SelectTool(tools::kShapesPenTool);
  reset_colors();
  set_current_color(0x00102030, false);
  EXPECT_EQ(default_stroke_colour(), 0x00102030u);
  EXPECT_EQ(default_fill_colour(), 0u);
  // Making the other slot the edited one changes no colour.
  mutable_default_shape_attributes().values[1] = 0;
  make_background_color_edited();
  make_current_color_edited();
  EXPECT_EQ(default_stroke_colour(), 0u);
  set_current_and_background_colors(0x00000001, 0x00000002);
  swap_colors();
  EXPECT_EQ(default_stroke_colour(), 2u);
  EXPECT_EQ(default_fill_colour(), 1u);
  tools::reset_tool_manager_for_tests();
  reset_shape_defaults_for_tests();
}

// The two named sources follow the edited slot; a value another control
// puts into either becomes the edited colour, pushed out and recorded once,
// and the responder runs the colour dialog for the current colour.
TEST_F(Colours, TheNamedSourcesFollowTheEditedSlotAndApplyWhatOthersPutInThem) {
  namespace db = Quarn::Brushwerk::DataBinding;
  install_current_colour_sources();
  const auto find = [](const std::string& name) {
    return dynamic_cast<db::DataSource<uint32_t>*>(
        db::FindOrCreateDataSource(db::GetDataSourceCollection(), name));
  };
  db::DataSource<uint32_t>* hls = find(db::kSourceCurrentColor);
  db::DataSource<uint32_t>* rgb = find(db::kSourceCurrentColorRgb);
  ASSERT_NE(hls, nullptr);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(hls->GetValue(), 0x55ff8000u);
  EXPECT_EQ(rgb->GetValue(), 0x00ff0000u);
  rgb->SetValue(0x00112233);
  EXPECT_EQ(current_colour_slot().rgb, 0x00ff0000u) << "before start-up a value is ignored";
  EXPECT_TRUE(g_recorded.empty());

  reset_colors();
  set_current_color(0x00445566, false);
  EXPECT_EQ(bound_colours(), current_colour_slot());
  EXPECT_EQ(g_recorded.size(), 1u) << "its own publication is not applied again";

  make_background_color_edited();
  g_recorded.clear();
  rgb->SetValue(0x00336699);
  EXPECT_EQ(background_colour_slot(), (ColourSlot{rgb_to_hls(0x00336699), 0x00336699}));
  EXPECT_EQ(paint_words().second, 0x00336699u);
  EXPECT_EQ(hls->GetValue(), rgb_to_hls(0x00336699)) << "the other source follows";
  EXPECT_EQ(g_recorded, (std::vector<std::pair<bool, uint32_t>>{{false, 0x00336699}}));
  g_recorded.clear();
  hls->SetValue(0x00ff8000);
  EXPECT_EQ(background_colour_slot().rgb, hls_to_rgb(0x00ff8000));
  EXPECT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(current_colour_slot().rgb, 0x00445566u);

  db::IEventResponder* click =
      db::GetEventResponderRegistry()->Find(db::kResponderCurrentColorClick);
  ASSERT_NE(click, nullptr);
  pf::ScriptColorPickerAnswer(pf::RGBColor16{0, 0, 0xffff});
  click->OnClick(nullptr, nullptr);
  EXPECT_TRUE(current_slot_edited());
  EXPECT_EQ(current_colour_slot().rgb, 0x000000ffu);
  EXPECT_EQ(bound_colours().rgb, 0x000000ffu);
}

// The text layer hears of changes of the current colour only, live while a
// control drags and finished otherwise; a swap is a finished change.
TEST_F(Colours, TheTextLayerHearsOfCurrentColourChangesOnly) {
  static std::vector<bool> heard;
  heard.clear();
  current_paint_colour_changed.connect([](bool live) { heard.push_back(live); });
  reset_colors();
  set_current_color(0x00102030, true);
  set_current_color(0x00102031, false);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  make_background_color_edited();
  heard.clear();
  set_current_color(0x00405060, false);
  finish_current_colour_change();
  EXPECT_TRUE(heard.empty()) << "the background colour is not the text's";
  swap_colors();
  EXPECT_EQ(heard, (std::vector<bool>{false}));
  bw::signals::reset_signals_for_tests();
}

}  // namespace
