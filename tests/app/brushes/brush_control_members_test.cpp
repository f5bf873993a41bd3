#include "app/brushes/BrushControlMembers.h"

#include "app/brushes/BrushDabTypeControls.h"
#include "app/brushes/BrushExpressionControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/stroke/CBrush.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/ToolModes.h"
#include "app/document/seams/ScriptSeams.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"
#include "support/script_field_log.h"

using namespace bw::scriptcore;

namespace memberstest {

using Rec = bwtest::ScriptFieldRecord;

struct Seen {
  std::vector<Rec> records;
  std::map<int32_t, int32_t> values;  // set_data_source_value
  std::map<int32_t, int32_t> notices;
  std::map<int32_t, bool> states;
  std::map<int32_t, bool> enabled;
  std::vector<int16_t> texts;
  std::vector<ScriptFieldDescription> described;
  int resets = 0, ghost_hides = 0, colour_setups = 0;
  bool brush_tool = true;
};
Seen& seen() {
  static Seen s;
  return s;
}

class CountingBrush : public CBrush {
 public:
  explicit CountingBrush(engine_context* c) : CBrush(0, c) {}
  void Reset() override { ++seen().resets; }
  void Attach(PaintTarget*, PaintTarget*, stroke_settings*) override {}
  void PaintSegment(const stroke_point*, const stroke_point*, uint8_t, uint8_t, uint8_t) override {}
  void EndStroke(IntRect*) override {}
  EnginePixel GetPaintColor() override { return 0; }
  void ReloadColor() override {}
};

class BrushControlMembers : public ::testing::Test {
 protected:
  enginetest::FakeHost host;
  CountingBrush* model = nullptr;
  CBrush* previous = nullptr;
  bwtest::DataSourceLog sources_;
  // The stroke core's colour procedure (host slot 51). A variant whose
  // variability has no procedure of its own keeps this one, which counts the
  // set-ups by the question each asks it (operation 2: active?).
  static uint8_t CountingColour(int16_t operation, void*, uint32_t*) {
    if (operation == 2) ++seen().colour_setups;
    return 1;
  }
  colour_proc_t colour_slot = &CountingColour;
  static constexpr int16_t kNoColourProcedure = 4;

  // Item `item` of a brush control menu is enabled; the test's menus start
  // with every item disabled.
  static bool MenuItemOn(int16_t menu, int item) {
    return bw::platform::IsMenuItemEnabled(bw::platform::GetMenuHandle(menu), uint16_t(item));
  }

  void SetUp() override {
    reset_brushes_for_tests();
    seen() = Seen{};
    current_brush_variant() = brush_variant{};
    bwtest::install_script_field_log(&seen().records, &seen().described);
    sources_.on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'v') seen().values[c.id] = c.value;
      if (c.kind == 'c') seen().notices[c.id] = c.value;
      if (c.kind == 's') seen().states[c.id] = c.value != 0;
      if (c.kind == 'e') seen().enabled[c.id] = c.value != 0;
    };
    brush_ghost_outdated.connect([] { ++seen().ghost_hides; });
    BrushToolServices tools;
    tools.current_tool_is_brush = [] { return seen().brush_tool; };
    bw::seams::install(tools);
    colour_variability_type_changed.connect([](int16_t type) { seen().texts.push_back(type); });
    for (int16_t id : {kBrushMenuDabType, kBrushMenuStrokeType, kBrushMenuBrushSource}) {
      bw::platform::MenuRef menu = bw::platform::NewMenu(id, "");
      for (int item = 1; item <= 40; ++item) {
        bw::platform::AppendMenuItemText(menu, "item");
        bw::platform::DisableMenuItem(menu, uint16_t(item));
      }
      bw::platform::InsertMenu(menu, bw::platform::kInsertHierarchicalMenu);
    }
    brush_data_sources();

    host.variant_ptr = &current_brush_variant();
    host.globals.colour_proc = &colour_slot;
    host.Install();
    BuildBrushTable();
    engine_context* context = current_engine_context();
    ASSERT_NE(context, nullptr);
    previous = context->current_brush;
    model = new CountingBrush(context);
    context->current_brush = model;
  }
  void TearDown() override {
    if (engine_context* context = current_engine_context()) context->current_brush = previous;
    delete model;
    bw::seams::install(DocumentScriptServices{});
    bw::seams::install(BrushToolServices{});
    bw::platform::reset_menu_manager_for_tests();
    reset_brushes_for_tests();
    enginetest::ResetEngine();
  }

  static std::vector<uint8_t> Parse(const std::string& line) {
    std::vector<uint8_t> record;
    EXPECT_EQ(parse_brush_control_line(line, &record), BrushControlError::kNone) << line;
    return record;
  }
  static void PlayRecord(const std::vector<uint8_t>& r, BrushControlPlayback state = {}) {
    ASSERT_TRUE(play_brush_control_record(r.data(), r.size(), state));
  }
  static void Play(const std::string& line, BrushControlPlayback state = {}) {
    PlayRecord(Parse(line), state);
  }
  static std::vector<uint8_t> Record32(int16_t index, int32_t value) {
    std::vector<uint8_t> r(12);
    bw::platform::StoreBE16(r.data(), 5);
    bw::platform::StoreBE16(r.data() + 2, uint16_t(index));
    bw::platform::StoreBE32(r.data() + 4, 12);
    bw::platform::StoreBE32(r.data() + 8, uint32_t(value));
    return r;
  }
  static std::vector<uint8_t> Record16(int16_t index, int16_t value) {
    std::vector<uint8_t> r(10);
    bw::platform::StoreBE16(r.data(), 6);
    bw::platform::StoreBE16(r.data() + 2, uint16_t(index));
    bw::platform::StoreBE32(r.data() + 4, 10);
    bw::platform::StoreBE16(r.data() + 8, uint16_t(value));
    return r;
  }
  static brush_variant& V() { return current_brush_variant(); }
  static BrushControlState& S() { return brush_control_state(); }
  static Rec R32(int16_t index, int32_t value) { return Rec{5, index, value}; }
  static Rec R16(int16_t index, int32_t value) { return Rec{6, index, value}; }
};

// --- Counts and the shared script name ---

TEST_F(BrushControlMembers, BristleNumberRoundsItsCount) {
  Play("n_multi_slider 2.6");
  EXPECT_EQ(S().bristle_number, 170394);
  EXPECT_EQ(V().njitter, 3);
  EXPECT_EQ(seen().values[7], 3);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0], R32(11, 170394));
}

TEST_F(BrushControlMembers, TheSharedNameReadsAsTheBristleNumber) {
  const std::vector<uint8_t> r = Parse("n_multi_slider 4.5");
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 2), 11);

  // A binary cubic-intermediates record keeps its index and value.
  const std::vector<uint8_t> cubic = Record32(111, 294912);
  std::string line;
  ASSERT_TRUE(print_brush_control_record(cubic.data(), cubic.size(), &line));
  // Printed under a name of its own, it reads back as itself.
  EXPECT_EQ(line.rfind("n_cubic_intermediates_slider", 0), 0u) << line;
  EXPECT_EQ(bw::platform::LoadBE16(Parse(line).data() + 2), 111) << line;
  PlayRecord(cubic);
  EXPECT_EQ(V().ncubicintermediates, 5);
  EXPECT_EQ(seen().values[230], 5);
  EXPECT_EQ(V().njitter, 0);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0], R32(111, 294912));
  PlayRecord(Record32(111, cell_from_field(4.49f)));
  EXPECT_EQ(V().ncubicintermediates, 4);

  // The palette's command records the cell and changes neither it nor the
  // field.
  seen().records.clear();
  ASSERT_TRUE(run_brush_size_control_command("Set N Cubic Intermediates", 0, 0));
  EXPECT_EQ(V().ncubicintermediates, 4);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(111, S().cubic_intermediates)});
}

TEST_F(BrushControlMembers, CloneJitterKeepsTheCellAndRoundsTheField) {
  Play("clone_jitter_amount_slider 2.5");
  EXPECT_EQ(S().clone_jitter_amount, 163840);
  EXPECT_EQ(V().clone_jitter_amount, 3);
  EXPECT_EQ(seen().values[98], 3);
  Play("clone_jitter_time_slider 7");
  EXPECT_EQ(V().clone_jitter_time_threshold, 7);
  EXPECT_EQ(seen().values[101], 7);
}

// --- Plain values ---

TEST_F(BrushControlMembers, PlayedValuesReachTheirFields) {
  struct Case {
    const char* line;
    float brush_variant::*field;
    float want;
    int32_t source;
  };
  const Case cases[] = {
      {"concentration_slider 50 percent", &brush_variant::opacity, 0.5f, 75},
      {"penetration_slider 25 percent", &brush_variant::grain, 0.25f, 49},
      {"advance_slider 0.5", &brush_variant::advance, 0.5f, 154},
      {"jitter_slider 2.0", &brush_variant::jitter, 2.0f, 152},
      {"damping_slider 150 percent", &brush_variant::damping, 1.5f, 24},
      {"boost_slider 10", &brush_variant::boost, 10.0f, 15},
      {"min_feature_size_slider 20 percent", &brush_variant::min_feature_size, 0.2f, 56},
      {"bristle_scale_slider 300 percent", &brush_variant::bristle_scale, 3.0f, 280},
  };
  for (const Case& c : cases) {
    seen().records.clear();
    Play(c.line);
    EXPECT_NEAR(V().*c.field, c.want, 1e-4) << c.line;
    EXPECT_EQ(seen().notices[c.source], cell_from_field(V().*c.field)) << c.line;
    ASSERT_EQ(seen().records.size(), 1u) << c.line;
  }
  PlayRecord(Record32(175, 655360));
  EXPECT_EQ(V().boost, 10.0f);
}

TEST_F(BrushControlMembers, MinSpacingScalesLikeASize) {
  BrushControlPlayback scaled;
  scaled.scale_sizes = true;
  scaled.scale = 131072;
  Play("min_advance_slider 1.5", scaled);
  EXPECT_EQ(V().min_advance, 3.0f);
  EXPECT_EQ(seen().records.back(), R32(10, 196608));
}

TEST_F(BrushControlMembers, BristleSetterCommitsOnceWithABuild) {
  V().dab_type = 5;  // a brush model: nothing to build
  Play("thickness_slider 40 percent");
  EXPECT_EQ(S().bristle_thickness, 26214);
  EXPECT_NEAR(V().factor, 0.4f, 1e-4);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(59, 26214)});
  EXPECT_EQ(seen().ghost_hides, 1);
  seen().records.clear();
  ASSERT_TRUE(run_brush_size_control_command("Set Bristle Scale Size", 32768, 0));
  EXPECT_EQ(V().scale_size, 0.5f);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(62, 32768)});
  EXPECT_EQ(seen().ghost_hides, 1);  // scale size leaves the ghost
}

TEST_F(BrushControlMembers, OpacityGoesToTheSubstitutedToolWithAModifier) {
  brush_variant eraser{};
  set_substituted_variant(&eraser);
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Opacity", 16384, 0x800));
  EXPECT_EQ(eraser.opacity, 0.25f);
  EXPECT_EQ(V().opacity, 0.0f);
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Grain", 49152, 0));
  EXPECT_EQ(V().grain, 0.75f);
  EXPECT_EQ(eraser.grain, 0.0f);
  EXPECT_EQ(seen().records.back(), R32(1, 49152));
}

// --- Stroke options ---

TEST_F(BrushControlMembers, StrokeTypeSwitches) {
  Play("new_brush_model checked");
  EXPECT_EQ(V().stroke_type, 2);
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(seen().values[306], 2);
  EXPECT_TRUE(seen().enabled[282]);
  EXPECT_FALSE(MenuItemOn(kBrushMenuDabType, 6));
  EXPECT_FALSE(MenuItemOn(kBrushMenuDabType, 27));

  Play("multiple_bristles checked");
  EXPECT_EQ(V().stroke_type, 1);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(17, 1)});
  EXPECT_FALSE(seen().enabled[282]);
  EXPECT_TRUE(seen().enabled[7]);

  Play("multiple_bristles unchecked");
  EXPECT_EQ(V().stroke_type, 0);
  EXPECT_FALSE(seen().enabled[7]);
  for (int item = 6; item <= 27; ++item) EXPECT_TRUE(MenuItemOn(kBrushMenuDabType, item)) << item;
}

TEST_F(BrushControlMembers, OnOffOptionsStoreOneOrZero) {
  PlayRecord(Record16(38, 5));
  EXPECT_EQ(V().pressure_radius, 1);
  EXPECT_TRUE(seen().states[282]);
  EXPECT_EQ(seen().records.back(), R16(38, 5));
  Play("random_grain checked");
  EXPECT_EQ(V().behavior_flags & 0x4u, 0x4u);
  Play("edge_soften checked");
  Play("random_grain unchecked");
  EXPECT_EQ(V().behavior_flags, 0x20u);

  // The palette toggles flip the option and record its new state.
  seen().records.clear();
  ASSERT_TRUE(run_brush_size_control_command("Toggle Continuous Time Deposition", 0, 0));
  EXPECT_EQ(V().continuous_time_deposition, 1);
  EXPECT_TRUE(seen().states[113]);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(109, 1)});
}

TEST_F(BrushControlMembers, AlignToPathShowsOnlyForTheBrushTool) {
  ASSERT_TRUE(run_brush_size_control_command("Toggle Align to Path", 0, 0));
  EXPECT_TRUE(is_align_to_path_on());
  EXPECT_TRUE(seen().states[396]);
  EXPECT_TRUE(seen().records.empty());
  seen().brush_tool = false;
  toggle_align_to_path();
  toggle_align_to_path();
  EXPECT_TRUE(is_align_to_path_on());
  EXPECT_FALSE(seen().states[396]);

  align_to_path_after_layer_change(true);
  EXPECT_TRUE(is_align_to_path_on());
  tool_modes().brush_draw_style = true;
  align_to_path_after_layer_change(true);
  EXPECT_FALSE(is_align_to_path_on());
  toggle_align_to_path();
  tool_modes().brush_draw_style = false;
  align_to_path_after_layer_change(false);
  EXPECT_FALSE(is_align_to_path_on());
}

// --- Cloning and colour ---

TEST_F(BrushControlMembers, UseCloneColourDisablesTheColourControlsForTheBrush) {
  seen().brush_tool = false;
  Play("use_clone_color checked");
  EXPECT_EQ(V().clone_sample, 1);
  EXPECT_TRUE(seen().enabled[136]);
  EXPECT_TRUE(seen().enabled[4]);
  EXPECT_FALSE(seen().states[391]);
  seen().brush_tool = true;
  Play("use_clone_color checked");
  EXPECT_FALSE(seen().enabled[136]);
  EXPECT_FALSE(seen().enabled[4]);
  EXPECT_TRUE(seen().states[391]);

  seen().records.clear();
  toggle_use_clone_color();
  EXPECT_EQ(V().clone_sample, 0);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(18, 0)});
  EXPECT_TRUE(seen().enabled[136]);
  EXPECT_FALSE(seen().enabled[99]);  // the clone controls
}

TEST_F(BrushControlMembers, ColourVariabilityTypeEnablesTheAmounts) {
  struct Case {
    int16_t stroke_type, type;
    bool enabled;
  };
  const Case cases[] = {{0, 0, true},  {0, 1, true},  {0, 2, false},
                        {0, 3, false}, {3, 0, false}, {3, 1, false}};
  for (const Case& c : cases) {
    seen().texts.clear();
    seen().records.clear();
    V().stroke_type = c.stroke_type;
    PlayRecord(Record16(108, c.type));
    EXPECT_EQ(V().color_variability_type, c.type);
    EXPECT_EQ(seen().values[111], c.type);
    for (int32_t id : {149, 150, 151}) EXPECT_EQ(seen().enabled[id], c.enabled) << c.type;
    EXPECT_EQ(seen().texts.size(), c.enabled ? 1u : 0u);
    EXPECT_EQ(seen().records, std::vector<Rec>{R16(108, c.type)});  // recorded once
  }
}

TEST_F(BrushControlMembers, ColourAmountsResetTheBrushModel) {
  V().dab_type = 7;
  V().color_variability_type = kNoColourProcedure;
  Play("hue_variability_slider 20 percent");
  EXPECT_NEAR(V().h_jitter, 0.2f, 1e-4);
  EXPECT_EQ(seen().resets, 1);
  EXPECT_EQ(seen().colour_setups, 1);
  V().dab_type = 0;
  ASSERT_TRUE(run_brush_size_control_command("Set Color Variability Value", 6554, 0));
  EXPECT_EQ(seen().resets, 1);
  EXPECT_EQ(seen().records.back(), R32(34, 6554));
}

// --- Feature size and deformable bristles ---

TEST_F(BrushControlMembers, FeatureSizeResetsBristleModels) {
  V().dab_type = 5;
  PlayRecord(Record32(103, 32768));
  EXPECT_EQ(V().feature_size, 0.5f);
  EXPECT_EQ(seen().resets, 1);
  EXPECT_EQ(seen().notices[47], 32768);
  ASSERT_TRUE(run_brush_size_control_command("Set Feature Size", 16384, 0));
  EXPECT_EQ(seen().resets, 3);
  V().dab_type = 0;
  PlayRecord(Record32(103, 32768));
  EXPECT_EQ(seen().resets, 3);
}

TEST_F(BrushControlMembers, DeformableSwitch) {
  V().dab_type = 5;
  ASSERT_TRUE(run_brush_size_control_command("Toggle deformable brush", 1, 0));
  EXPECT_EQ(V().behavior_flags & 0x400000u, 0x400000u);
  EXPECT_EQ(seen().resets, 1);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(179, 1)});
  EXPECT_TRUE(seen().states[432]);
  EXPECT_TRUE(seen().values.count(87));
  EXPECT_TRUE(seen().values.count(397));
  EXPECT_TRUE(seen().enabled[87]);
  EXPECT_TRUE(seen().enabled[397]);

  seen().resets = 0;
  seen().records.clear();
  V() = brush_variant{};
  ASSERT_TRUE(run_brush_size_control_command("Toggle deformable brush", 1, 0));
  EXPECT_EQ(V().behavior_flags & 0x400000u, 0x400000u);
  EXPECT_EQ(seen().resets, 0);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(179, 1)});
  EXPECT_TRUE(seen().enabled[87]);
  EXPECT_FALSE(seen().enabled[397]);

  // Played: the record once, as it came.
  seen().records.clear();
  PlayRecord(Record16(179, 0));
  EXPECT_EQ(V().behavior_flags & 0x400000u, 0u);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(179, 0)});

  // An auto-painting run's switch around its strokes: the state, no record.
  seen().records.clear();
  set_deformable_brush_flag(true);
  EXPECT_EQ(V().behavior_flags & 0x400000u, 0x400000u);
  EXPECT_TRUE(seen().states[432]);
  set_deformable_brush_flag(false);
  EXPECT_EQ(V().behavior_flags & 0x400000u, 0u);
  EXPECT_TRUE(seen().records.empty());
}

TEST_F(BrushControlMembers, DeformableAmountsResetOnlyWhileTheSwitchCounts) {
  V().dab_type = 5;
  Play("fanness_slider 50 percent");
  EXPECT_EQ(V().dm_fanness, 0.5f);
  EXPECT_EQ(seen().resets, 0);
  EXPECT_EQ(seen().notices[433], 32768);
  EXPECT_EQ(seen().ghost_hides, 1);
  V().behavior_flags |= 0x400000u;
  Play("fanness_slider 50 percent");
  EXPECT_EQ(seen().resets, 1);
  // Not clamped.
  seen().records.clear();
  ASSERT_TRUE(run_brush_size_control_command("Set Brush DM Length", 3 * 65536, 0));
  EXPECT_EQ(V().dm_length, 3.0f);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(183, 3 * 65536)});
}

TEST_F(BrushControlMembers, EveryCommandRegistersOnceInOrder) {
  int bristle = -1, cubic = -1, i = 0;
  for (const BrushControlCommand& c : brush_control_commands()) {
    if (c.index == 11) bristle = i;
    if (c.index == 111) cubic = i;
    ++i;
  }
  ASSERT_GE(bristle, 0);
  EXPECT_LT(bristle, cubic);
  for (const BrushControlCommand& a : brush_control_commands()) {
    int same = 0;
    for (const BrushControlCommand& b : brush_control_commands()) same += a.index == b.index;
    EXPECT_EQ(same, 1) << a.name;
  }
}

// --- Hard media ---

TEST_F(BrushControlMembers, TransitionStartNeverLiesAboveItsFinish) {
  struct Case {
    const char* how;  // "palette" or "play"
    int16_t index;
    int32_t value;
    float start, finish;
    int32_t moved_source;  // the other control refreshed, or 0
  };
  // From the defaults: start 0, finish 1.571.
  const Case cases[] = {
      {"palette", 192, 2 * 65536, 2.0f, 2.0f, 487},
      {"palette", 192, 65536, 1.0f, 1.571f, 0},
      {"play", 192, 3 * 65536, 3.0f, 3.0f, 487},
      {"play", 193, 0x8000, 0.0f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.index));
    V() = brush_variant{};
    S() = BrushControlState{};
    seen().records.clear();
    seen().notices.clear();
    if (std::string(c.how) == "palette")
      ASSERT_TRUE(run_brush_size_control_command(
          c.index == 192 ? "Set Transition Start" : "Set Transition Finish", c.value, 0));
    else
      PlayRecord(Record32(c.index, c.value));
    EXPECT_EQ(V().transition_start, c.start);
    EXPECT_EQ(V().transition_finish, c.finish);
    EXPECT_EQ(seen().records, std::vector<Rec>{R32(c.index, c.value)});
    if (c.moved_source != 0) {
      EXPECT_EQ(seen().notices[c.moved_source], c.value);
      EXPECT_EQ(S().squeeze_values[c.moved_source - 481], c.value);
    }
  }
  // The finish set below the start brings the start down with it.
  Play("transition_start 1.2");
  Play("transition_finish 0.25");
  EXPECT_EQ(V().transition_start, 0.25f);
  EXPECT_EQ(S().squeeze_values[5], 16384);
  EXPECT_EQ(seen().notices[486], 16384);
}

TEST_F(BrushControlMembers, HardMediaLinesKeepTheirFractions) {
  const std::vector<uint8_t> r = Parse("vmin_squeeze 3");
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(bw::platform::LoadBE16(r.data()), 5);
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 2), 187);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 4), 12u);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 8), 196608u);
  // The default finish, about a right angle, reads back as itself rather
  // than as two whole units.
  for (int16_t index = 187; index <= 193; ++index) {
    std::string line;
    const std::vector<uint8_t> record = Record32(index, 102957);
    ASSERT_TRUE(print_brush_control_record(record.data(), record.size(), &line));
    EXPECT_EQ(Parse(line), record) << line;
  }
}

TEST_F(BrushControlMembers, SqueezeFollowsTheAngleSqueezeControls) {
  V().dab_type = kDabCircular;
  ASSERT_TRUE(run_brush_size_control_command("Set HMin Squeeze", 0x8000, 0));
  EXPECT_EQ(V().min_x_squeeze, 0.5f);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(189, 0x8000)});
  // A squeeze below 1 leaves the dab unbuilt: no angle squeeze.
  EXPECT_FALSE(seen().enabled[12]);
  EXPECT_GE(seen().ghost_hides, 1);
  Play("hmin_squeeze 1");
  ASSERT_TRUE(run_brush_size_control_command("Set HMin Squeeze", 0x10000, 0));
  EXPECT_TRUE(seen().enabled[12]);
  // Each command reaches its own float.
  Play("vmax_squeeze 1.5");
  Play("hmax_squeeze 2.5");
  Play("vmin_squeeze 1.25");
  Play("hmsqueeze_step 4");
  EXPECT_EQ(V().max_y_squeeze, 1.5f);
  EXPECT_EQ(V().max_x_squeeze, 2.5f);
  EXPECT_EQ(V().min_y_squeeze, 1.25f);
  EXPECT_EQ(V().squeeze_log, 4.0f);
  EXPECT_EQ(seen().notices[485], 4 * 65536);
}

// --- Expressions ---

TEST_F(BrushControlMembers, PlayedSelectorsPublishTheItem) {
  Play("expression_palette_radius 3");
  EXPECT_EQ(V().radius_animator, 3);
  EXPECT_EQ(seen().values[176], 2);
  EXPECT_EQ(seen().enabled.count(40), 0u);  // left to the synchronisation
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(19, 3)});
  EXPECT_EQ(expression_selector_item(19), 2);
  // Any 16-bit code is read; its low byte is kept.
  PlayRecord(Record16(135, 0x10C));
  EXPECT_EQ(V().volume_animator, 12);
  EXPECT_EQ(seen().records.back(), R16(135, 0x10C));

  // The script editor offers each selector's menu.
  for (const auto& [index, menu] : {std::pair<int16_t, int16_t>{19, 100}, {135, 533}, {53, 102}}) {
    const std::vector<uint8_t> r = Record16(index, 1);
    seen().described.clear();
    ASSERT_TRUE(list_brush_control_record(r.data(), r.size(), 0));
    ASSERT_EQ(seen().described.size(), 1u);
    EXPECT_EQ(seen().described[0].menu_id, menu) << index;
    EXPECT_EQ(seen().described[0].item_count, 11);
  }
}

TEST_F(BrushControlMembers, PopUpsEnableTheDirectionAmount) {
  ASSERT_TRUE(run_brush_size_control_command("Set Expression Size", 2, 0));
  EXPECT_EQ(V().radius_animator, 3);
  EXPECT_TRUE(seen().enabled[40]);
  ASSERT_TRUE(run_brush_size_control_command("Set Expression Size", 0, 0));
  EXPECT_FALSE(seen().enabled[40]);
  EXPECT_EQ(seen().records, (std::vector<Rec>{R16(19, 3), R16(19, 1)}));
  EXPECT_EQ(seen().values.count(176), 0u);  // the pop-up shows it already

  V().dab_type = 12;
  ASSERT_TRUE(run_brush_size_control_command("Set Expression Jitter", 2, 0));
  EXPECT_FALSE(seen().enabled[36]);
  V().dab_type = 0;
  ASSERT_TRUE(run_brush_size_control_command("Set Expression Jitter", 2, 0));
  EXPECT_TRUE(seen().enabled[36]);

  V().color_variability_type = kNoColourProcedure;
  seen().colour_setups = 0;
  ASSERT_TRUE(run_brush_size_control_command("Set Expression Color", 2, 0));
  EXPECT_EQ(seen().colour_setups, 1);

  V().stroke_type = 3;
  ASSERT_TRUE(run_brush_size_control_command("Set Nozzle Rank 2", 2, 0));
  EXPECT_TRUE(seen().enabled[38]);
  EXPECT_EQ(seen().values[238], 2);
  V().stroke_type = 0;
  ASSERT_TRUE(run_brush_size_control_command("Set Nozzle Rank 2", 2, 0));
  EXPECT_FALSE(seen().enabled[38]);
}

TEST_F(BrushControlMembers, InvertSwitchesSetTheirBits) {
  Play("expression_opacity_invert checked");
  EXPECT_EQ(V().behavior_flags, 0x100u);
  EXPECT_TRUE(seen().states[173]);
  Play("expression_opacity_invert unchecked");
  EXPECT_EQ(V().behavior_flags, 0u);
  EXPECT_FALSE(seen().states[173]);
  ASSERT_TRUE(run_brush_size_control_command("Toggle Expression Volume Invert", 0x101, 0));
  EXPECT_EQ(V().behavior_flags, 0x100000u);
  EXPECT_EQ(seen().records.back(), R16(136, 1));
}

TEST_F(BrushControlMembers, DirectionSliderFansOutToThirteenRecords) {
  Play("direction_slider 40 percent");
  for (int i = 0; i < kDirectionCells; ++i) EXPECT_EQ(S().direction[i], 26214) << i;
  EXPECT_NEAR(V().direction_volume, 0.4f, 1e-4);
  EXPECT_NEAR(V().direction_angle, 0.4f, 1e-4);
  ASSERT_EQ(seen().records.size(), 13u);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(seen().records[i], R32(int16_t(152 + i), 26214));
  EXPECT_EQ(seen().notices[41], 26214);

  seen().records.clear();
  Play("direction_opacity_slider 150 percent");
  EXPECT_EQ(S().direction[8], 98304);
  EXPECT_EQ(V().direction_opacity, 1.5f);
  ASSERT_TRUE(run_brush_size_control_command("Set Direction Size", 6554, 0));
  EXPECT_EQ(seen().records.back(), R32(163, 6554));
}

// --- Dab type, brush source, stroke type, tips ---

TEST_F(BrushControlMembers, LineAirbrushTakesAColourSourceFirst) {
  V().brush_source = 3;
  Play("dab_type 11");
  EXPECT_EQ(V().dab_type, 11);
  EXPECT_EQ(V().brush_source, 0);
  ASSERT_EQ(seen().records.size(), 2u);
  EXPECT_EQ(seen().records[0], R16(107, 0));
  EXPECT_EQ(seen().records[1], R16(57, 11));
  EXPECT_EQ(seen().values[155], 11);
  EXPECT_TRUE(MenuItemOn(kBrushMenuBrushSource, 2));
  EXPECT_FALSE(MenuItemOn(kBrushMenuBrushSource, 3));
  EXPECT_TRUE(seen().enabled[84]);
  EXPECT_EQ(dab_type_change_depth(), 0);

  // Projection keeps a pattern but not a pattern-opacity source.
  seen().records.clear();
  V().brush_source = 5;
  Play("dab_type 12");
  EXPECT_EQ(V().brush_source, 3);
  EXPECT_TRUE(MenuItemOn(kBrushMenuBrushSource, 5));
  EXPECT_FALSE(MenuItemOn(kBrushMenuBrushSource, 6));

  // The palette's choice: Rendered offers every source.
  ASSERT_TRUE(run_brush_size_control_command("Set Dab Type", 13, 0));
  EXPECT_EQ(V().dab_type, 13);
  EXPECT_TRUE(MenuItemOn(kBrushMenuBrushSource, 6));
  EXPECT_EQ(seen().records.back(), R16(57, 13));
}

TEST_F(BrushControlMembers, DabTypeEnablesItsControls) {
  struct Case {
    int16_t dab_type;
    int32_t source;
    bool enabled;
  };
  const Case cases[] = {
      {2, 5, true},    {0, 5, false},  {7, 81, false},  {0, 81, true},  {0, 10, true},
      {5, 10, false},  {5, 15, true},  {0, 15, false},  {5, 432, true}, {0, 432, false},
      {24, 66, true},  {0, 66, false}, {24, 24, false}, {0, 24, true},  {12, 152, false},
      {14, 178, true}, {4, 178, true}, {0, 178, false}, {20, 90, true}, {0, 481, true},
  };
  for (const Case& c : cases) {
    seen().enabled.clear();
    V() = brush_variant{};
    V().dab_type = c.dab_type;  // no build needed for a model; classic ones build
    set_brush_building_allowed(true);
    take_dab_build_snapshot();
    set_dab_type(c.dab_type);
    ASSERT_TRUE(seen().enabled.count(c.source)) << c.dab_type << " " << c.source;
    EXPECT_EQ(seen().enabled[c.source], c.enabled) << c.dab_type << " " << c.source;
  }
  // The stroke-type pop-up's items 2 to 4 are for the classic dab types.
  set_dab_type(5);
  EXPECT_FALSE(MenuItemOn(kBrushMenuStrokeType, 3));
  // A brush model leaves the rake controls off, even for a rake stroke.
  V().stroke_type = 2;
  set_dab_type(6);
  EXPECT_FALSE(seen().enabled[282]);
}

TEST_F(BrushControlMembers, AFailedBuildRestoresThePreviousDabType) {
  // The previous type's dab is built; the new one cannot be.
  V().dab_type = 0;
  take_dab_build_snapshot();
  set_brush_building_allowed(false);
  set_dab_type(3);
  EXPECT_EQ(V().dab_type, 0);
  EXPECT_TRUE(seen().records.empty());  // nothing could be built
  EXPECT_EQ(dab_type_change_depth(), 0);

  set_brush_building_allowed(true);
  seen().records.clear();
  host.variant_ptr = nullptr;  // the pen maker finds no variant: every build fails
  set_dab_type(3);
  EXPECT_EQ(V().dab_type, 0);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(57, 0)});
  EXPECT_EQ(dab_type_change_depth(), 0);
}

TEST_F(BrushControlMembers, BrushTips) {
  V().dab_type = 5;  // a model: no dab to build
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Tip", 2, 0));
  EXPECT_EQ(V().profile, 3);
  EXPECT_EQ(V().oil_profile, 3);
  EXPECT_TRUE(seen().records.empty());  // the palette command records nothing
  EXPECT_EQ(seen().values[87], 7);      // a bristle type without deformable bristles

  Play("brush_tip 4");
  EXPECT_EQ(V().profile, 4);
  EXPECT_EQ(V().oil_profile, 4);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(32, 4)});

  V().dab_type = 24;
  ASSERT_TRUE(run_brush_size_control_command("Set Artists' Oils Brush Tip", 2, 0));
  EXPECT_EQ(V().oil_profile, 10);
  EXPECT_EQ(seen().values[397], 2);
  EXPECT_EQ(seen().values[87], 7);
  V().dab_type = 0;
  V().profile = 2;
  EXPECT_EQ(brush_tip_index(), 1);
  EXPECT_EQ(oil_tip_index(), 7);
}

TEST_F(BrushControlMembers, StrokeTypeChoice) {
  static int plugin_syncs;
  plugin_syncs = 0;
  // A plug-in method holds the lock: syncing it for the variant's built-in
  // method lets it go.
  ASSERT_TRUE(register_brush_plugin_method(
      {"Counting", "com.bw.counting", 130, 0, [](const char* message, std::string*) {
         if (std::string(message) == kPluginUnlockMessage) ++plugin_syncs;
         return int32_t(0);
       }}));
  const int16_t pen_type = V().pen_type;
  ASSERT_LT(pen_type, 100);
  ASSERT_TRUE(select_plugin_brush_method("Counting"));
  V().pen_type = pen_type;
  Play("stroke_type 3");
  EXPECT_GE(plugin_syncs, 1);
  reset_brush_plugin_registry_for_tests();
  EXPECT_EQ(V().stroke_type, 3);
  EXPECT_EQ(seen().records.back(), R16(58, 3));
  EXPECT_EQ(seen().values[306], 3);
  EXPECT_TRUE(seen().enabled[236]);
  EXPECT_FALSE(seen().enabled[149]);
  EXPECT_FALSE(MenuItemOn(kBrushMenuDabType, 6));
  ASSERT_TRUE(run_brush_size_control_command("Set Stroke Type", 0, 0));
  EXPECT_TRUE(seen().enabled[149]);
  EXPECT_FALSE(seen().enabled[236]);
  EXPECT_TRUE(MenuItemOn(kBrushMenuDabType, 6));
}

TEST_F(BrushControlMembers, ImpastoDepthControlsFollowTheDrawingMask) {
  V().z_drawing_mask = 0x2;
  V().dab_type = 24;
  enable_impasto_depth_controls();
  EXPECT_TRUE(seen().enabled[218]);
  EXPECT_FALSE(seen().enabled[215]);
  V().z_drawing_mask = 0;
  enable_impasto_depth_controls();
  EXPECT_FALSE(seen().enabled[218]);
}

// --- Legacy sliders ---

TEST_F(BrushControlMembers, BoundSlidersSetTheirFieldsWithoutRecording) {
  int32_t* cell = brush_control_cell(183);  // "length_slider"
  ASSERT_NE(cell, nullptr);
  *cell = 2 * 65536;
  ASSERT_TRUE(live_set_brush_control(183));
  EXPECT_EQ(V().dm_length, 2.0f);
  EXPECT_EQ(seen().notices[436], 2 * 65536);

  *brush_control_cell(14) = 163840;
  ASSERT_TRUE(live_set_brush_control(14));
  EXPECT_EQ(V().clone_jitter_amount, 3);
  EXPECT_EQ(seen().values[98], 3);

  *brush_control_cell(160) = 32768;  // direction-opacity
  ASSERT_TRUE(live_set_brush_control(160));
  EXPECT_EQ(V().direction_opacity, 0.5f);
  EXPECT_TRUE(seen().records.empty());

  EXPECT_EQ(brush_control_cell(57), nullptr);
  EXPECT_FALSE(live_set_brush_control(57));
}

}  // namespace memberstest
