#include "app/brushes/BrushControls.h"

#include "app/brushes/BrushDabPreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/stroke/CBrush.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/BrushScriptCommands.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/EditArea.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Progress.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/tablet.h"
#include "rip/FixedMath.h"
#include "support/data_source_log.h"
#include "support/script_field_log.h"

using namespace bw::scriptcore;

namespace controlstest {

// A record as the script writer saw it.
using Rec = bwtest::ScriptFieldRecord;
struct Notice {
  int32_t id, value, flag;
};

struct Seen {
  bool recording = true;
  std::vector<Rec> records;
  std::vector<Notice> notices;
  std::vector<std::pair<int32_t, bool>> flags;
  std::vector<std::pair<int32_t, bool>> enables;
  std::vector<int16_t> cursors;
  std::vector<ScriptFieldDescription> described;
  int ghost_hides = 0;
};
Seen& seen() {
  static Seen s;
  return s;
}

class BrushControls : public ::testing::Test {
 protected:
  bwtest::DataSourceLog sources_;
  void SetUp() override {
    reset_brushes_for_tests();
    seen() = Seen{};
    current_brush_variant() = brush_variant{};
    bwtest::install_script_field_log(&seen().records, &seen().described, &seen().recording);
    sources_.on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'c') seen().notices.push_back({c.id, c.value, c.now ? 1 : 0});
      if (c.kind == 'f') seen().flags.emplace_back(c.id, c.now);
      if (c.kind == 'e') seen().enables.emplace_back(c.id, c.value != 0);
    };
    bw::platform::cursor_shown.connect([](int32_t id) { seen().cursors.push_back(int16_t(id)); });
    brush_ghost_outdated.connect([] { ++seen().ghost_hides; });
    BrushToolServices tools;
    bw::seams::install(tools);
    brush_data_sources();  // as start-up makes them
  }
  void TearDown() override {
    bw::seams::install(DocumentScriptServices{});
    bw::seams::install(BrushToolServices{});
    reset_brushes_for_tests();
    enginetest::ResetEngine();
  }

  static std::vector<uint8_t> Parse(const std::string& line) {
    std::vector<uint8_t> record;
    EXPECT_EQ(parse_brush_control_line(line, &record), BrushControlError::kNone) << line;
    return record;
  }
  static void Play(const std::string& line, BrushControlPlayback state = {}) {
    const std::vector<uint8_t> r = Parse(line);
    ASSERT_TRUE(play_brush_control_record(r.data(), r.size(), state)) << line;
  }
  static brush_variant& V() { return current_brush_variant(); }
  static BrushControlState& S() { return brush_control_state(); }
};

// --- Value cells and forms ---

TEST_F(BrushControls, CellConversionTruncatesAfterAddingAHalf) {
  EXPECT_EQ(cell_from_field(1.5f), 98304);
  EXPECT_EQ(cell_from_field(-0.75f), -49151);  // not lround's -49152
  EXPECT_EQ(cell_from_field(1e12f), INT32_MAX);
  EXPECT_EQ(field_from_cell(98304), 1.5f);
}

TEST_F(BrushControls, ValueFormsReadTheirText) {
  struct Case {
    BrushValueForm form;
    const char* text;
    BrushControlError error;
    int32_t value;
  };
  const Case cases[] = {
      {BrushValueForm::kFraction, " 150 percent", BrushControlError::kNone, 98304},
      {BrushValueForm::kFraction, " -5 percent", BrushControlError::kNegative, 0},
      {BrushValueForm::kFraction, " x percent", BrushControlError::kNotANumber, 0},
      {BrushValueForm::kFraction, " 5 pints", BrushControlError::kWrongKeyword, 0},
      {BrushValueForm::kFraction, " 70000 percent", BrushControlError::kNotANumber, 0},
      {BrushValueForm::kAngle, " -90 degrees", BrushControlError::kNone, -102944},
      {BrushValueForm::kAngle, " 90 degrees", BrushControlError::kNone, 102944},
      {BrushValueForm::kReal, " 12.345", BrushControlError::kNone, 809042},
      {BrushValueForm::kReal, "   ", BrushControlError::kLineEndedEarly, 0},
      {BrushValueForm::kReal, " 1.0 more", BrushControlError::kTextLeft, 0},
      {BrushValueForm::kWhole, " 3", BrushControlError::kNone, 3 * 65536},
      {BrushValueForm::kWhole, " 0x10", BrushControlError::kNone, 16 * 65536},
      {BrushValueForm::kWhole, " -2", BrushControlError::kNone, -2 * 65536},
      {BrushValueForm::kWhole, " 2147483647", BrushControlError::kNone, INT32_MAX},
      {BrushValueForm::kWhole, " 99999999999", BrushControlError::kNotANumber, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(parse_brush_control_value(c.form, c.text, &value), c.error) << c.text;
    if (c.error == BrushControlError::kNone) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(BrushControls, PrintedValuesReadBackToTheSameText) {
  const BrushControlCommand angle{"base_angle_slider",
                                  28,
                                  BrushControlKind::kValue32,
                                  BrushValueForm::kAngle,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  nullptr};
  EXPECT_EQ(print_brush_control_value(angle, -102944), "base_angle_slider -90 degrees");
  BrushControlCommand fraction = angle;
  fraction.name = "concentration_slider";
  fraction.form = BrushValueForm::kFraction;
  EXPECT_EQ(print_brush_control_value(fraction, 98304), "concentration_slider 150 percent");
  BrushControlCommand real = angle;
  real.name = "size_slider";
  real.form = BrushValueForm::kReal;
  EXPECT_EQ(print_brush_control_value(real, 98304), "size_slider    1.50000");
  BrushControlCommand switch16 = angle;
  switch16.name = "random_grain";
  switch16.kind = BrushControlKind::kSwitch16;
  EXPECT_EQ(print_brush_control_value(switch16, 2), "random_grain checked");
  EXPECT_EQ(print_brush_control_value(switch16, 0), "random_grain unchecked");

  // A whole-number line ("boost_slider 3") prints back as it was read.
  BrushControlCommand whole = angle;
  whole.name = "boost_slider";
  whole.form = BrushValueForm::kWhole;
  for (int32_t n : {0, 3, -7, 32767}) {
    int32_t value = 0;
    ASSERT_EQ(parse_brush_control_value(BrushValueForm::kWhole, " " + std::to_string(n), &value),
              BrushControlError::kNone);
    EXPECT_EQ(print_brush_control_value(whole, value), "boost_slider " + std::to_string(n));
  }
}

TEST_F(BrushControls, LinesBecomeBigEndianRecordsAndPrintBack) {
  const std::vector<uint8_t> r = Parse("base_angle_slider -90 degrees");
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(bw::platform::LoadBE16(r.data()), 5);
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 2), 28);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 4), 12u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(r.data() + 8)), -102944);
  std::string line;
  ASSERT_TRUE(print_brush_control_record(r.data(), r.size(), &line));
  EXPECT_EQ(line, "base_angle_slider -90 degrees");

  const std::vector<uint8_t> b = Parse("build");
  ASSERT_EQ(b.size(), 10u);
  EXPECT_EQ(bw::platform::LoadBE16(b.data()), 6);
  EXPECT_EQ(bw::platform::LoadBE16(b.data() + 2), 33);

  std::vector<uint8_t> none;
  EXPECT_EQ(parse_brush_control_line("size_slider", &none), BrushControlError::kLineEndedEarly);
  EXPECT_EQ(parse_brush_control_line("thinness_slider 5 percent x", &none),
            BrushControlError::kTextLeft);
  EXPECT_EQ(parse_brush_control_line("no_such_slider 1", &none),
            BrushControlError::kUnknownCommand);
  EXPECT_TRUE(none.empty());
}

TEST_F(BrushControls, RecordsOfTheWrongShapeAreRefused) {
  std::vector<uint8_t> r = Parse("size_slider 2.0");
  std::string line;
  EXPECT_FALSE(print_brush_control_record(r.data(), 11, &line));  // cut short
  std::vector<uint8_t> wrong = r;
  wrong[1] = 6;  // a 16-bit record type for a 32-bit command
  EXPECT_FALSE(play_brush_control_record(wrong.data(), wrong.size(), {}));
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(V().radius, 0.0f);
}

TEST_F(BrushControls, HandlerOperations) {
  std::vector<const char*> names;
  static std::vector<const char*>* sink;
  sink = &names;
  BrushControlCall call;
  call.registrar = [](const BrushControlCommand& c) { sink->push_back(c.name); };
  EXPECT_EQ(run_brush_control_operation(0, &call), 1);
  EXPECT_EQ(names.size(), brush_control_commands().size());
  EXPECT_EQ(run_brush_control_operation(5, &call), 1);
  EXPECT_EQ(run_brush_control_operation(99, &call), 1);

  std::vector<uint8_t> parsed;
  call.parsed = &parsed;
  call.line = "delta_angle_slider 45 degrees";
  ASSERT_EQ(run_brush_control_operation(1, &call), 1);
  call.bytes = parsed.data();
  call.size = parsed.size();
  call.position = 100;
  ASSERT_EQ(run_brush_control_operation(4, &call), 1);
  ASSERT_EQ(seen().described.size(), 1u);
  const ScriptFieldDescription& f = seen().described[0];
  EXPECT_EQ(f.label, 56);
  EXPECT_EQ(f.position, 108);
  EXPECT_EQ(f.maximum, 205888);
  EXPECT_EQ(f.step, 1144);
  EXPECT_EQ(f.display_code, 5);
  call.size = 4;
  EXPECT_EQ(run_brush_control_operation(3, &call), 0);
}

TEST_F(BrushControls, PlayingReappendsOnlyWhileRecording) {
  V().dab_type = 5;  // no dab build
  Play("delta_angle_slider 45 degrees");
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0], (Rec{5, 29, 51472}));
  EXPECT_FLOAT_EQ(V().delta_angle, 51472 / 65536.0f);
  EXPECT_EQ(S().angle_range, 51472);
  seen().recording = false;
  seen().records.clear();
  Play("angle_delta_slider 10 degrees");
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(S().angle_step, 11438);
}

// --- Engine parameters ---

TEST_F(BrushControls, SizePairFromTheVariant) {
  V().radius = 20.0f;
  V().min_radius_fraction = 0.0f;
  load_engine_params_from_variant();
  EXPECT_EQ(S().size_centre, 98164);
  EXPECT_EQ(S().size_spread, 98164);
  EXPECT_EQ(S().size, 2 * 98164);

  V().min_radius_fraction = 1.0f;
  load_engine_params_from_variant();
  EXPECT_EQ(S().size_spread, 0);
  EXPECT_EQ(S().size_centre, 196328);  // ln 20
  EXPECT_EQ(S().size_plus_minus, 65536);

  V().min_radius_fraction = 0.25f;
  load_engine_params_from_variant();
  EXPECT_EQ(S().size_spread, 45426);  // ln 4 / 2
  EXPECT_NEAR(S().size_centre + S().size_spread, 196328, 1);
}

TEST_F(BrushControls, DampingLoadsOnlyWhenTheVariantSavesIt) {
  V().damping = 0.5f;
  V().dab_flags = 0x20;
  load_engine_params_from_variant();
  EXPECT_EQ(S().damping, 32768);
  V().damping = 0.25f;
  V().dab_flags = 0;
  load_engine_params_from_variant();
  EXPECT_EQ(S().damping, 32768);
}

TEST_F(BrushControls, CountsAndSubstitutedToolValues) {
  V().njitter = 40000;  // unsigned 16-bit
  V().ncubicintermediates = 3;
  V().opacity = 0.5f;
  brush_variant eraser{};
  eraser.radius = 20.0f;
  eraser.grain = 0.25f;
  eraser.opacity = 0.75f;
  load_engine_params_from_variant();
  EXPECT_EQ(uint32_t(S().bristle_number), 40000u << 16);
  EXPECT_EQ(S().cubic_intermediates, 3 << 16);
  EXPECT_EQ(S().opacity, 32768);
  EXPECT_EQ(S().substituted_grain, 0);  // no substituted tool: kept

  set_substituted_variant(&eraser);
  load_engine_params_from_variant();
  EXPECT_EQ(S().substituted_grain, 16384);
  EXPECT_EQ(brush_data_sources().substitution_radius.GetValue(), 196328);
  EXPECT_EQ(brush_data_sources().substitution_opacity.GetValue(), 49152);
}

TEST_F(BrushControls, BrushModelFollowsTheDabType) {
  enginetest::FakeHost host;
  host.variant_ptr = &current_brush_variant();
  host.Install();
  register_engine_brush_models();
  BuildBrushTable();
  engine_context* context = current_engine_context();
  ASSERT_NE(context, nullptr);
  brush_table* table = current_brush_table();
  for (int32_t dab : {0, 4}) {
    V().dab_type = dab;
    select_brush_model_for_dab_type();
    EXPECT_EQ(context->current_brush, nullptr);
  }
  const std::pair<int32_t, int> cases[] = {{7, 6}, {11, 8}, {20, 15}, {5, 0}, {9, 2}};
  for (const auto& [dab, entry] : cases) {
    V().dab_type = dab;
    select_brush_model_for_dab_type();
    EXPECT_EQ(context->current_brush, table->entries[entry]) << dab;
  }
  V().dab_type = 2;
  select_brush_model_for_dab_type();
  EXPECT_EQ(context->current_brush, table->entries[2]);  // untouched: dab-type 9's

  // The model installed takes the current tool object as its owner; a
  // classic dab type leaves it be.
  class OwnedBrush : public CBrush {
   public:
    explicit OwnedBrush(engine_context* c) : CBrush(0, c) {}
    void Reset() override {}
    void Attach(PaintTarget*, PaintTarget*, stroke_settings*) override {}
    void PaintSegment(const stroke_point*, const stroke_point*, uint8_t, uint8_t,
                      uint8_t) override {}
    void EndStroke(IntRect*) override {}
    EnginePixel GetPaintColor() override { return 0; }
    void ReloadColor() override {}
  } owned(context);
  CBrush* const kept = table->entries[0];
  table->entries[0] = &owned;
  const int tool = 0;
  set_brush_model_owner_tool(&tool);
  V().dab_type = 5;
  select_brush_model_for_dab_type();
  EXPECT_EQ(context->current_brush, &owned);
  EXPECT_EQ(owned.owner_tool(), &tool);
  set_brush_model_owner_tool(nullptr);
  V().dab_type = 2;
  select_brush_model_for_dab_type();
  EXPECT_EQ(owned.owner_tool(), &tool);
  table->entries[0] = kept;
  context->current_brush = kept;
}

// --- Size ---

TEST_F(BrushControls, RadiiTakeOnlyValuesTheFileHolds) {
  V().dab_type = 5;
  set_variant_size(20 * 65536, false);
  EXPECT_FLOAT_EQ(V().radius, 19.999908f);
  EXPECT_EQ(S().size, 196328);
  const float r = rounded_brush_radius(fixed_log(809042));  // 12.345
  // e^size is 12.3449.. and prints as 12.34; the stored radius is that
  // read back through its rounded logarithm.
  EXPECT_EQ(r, float(fixed_exp(int32_t(std::llround(std::log(12.34) * 65536))) / 65536.0));
  EXPECT_NEAR(r, 12.34f, 0.0001f);
}

TEST_F(BrushControls, MaxSizePlaybackRecordsTheStoredRadius) {
  V().dab_type = 5;
  Play("max_size_slider 12.345");
  EXPECT_NEAR(V().radius, 12.34f, 0.0001f);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0].index, 105);
  EXPECT_EQ(seen().records[0].value, cell_from_field(V().radius));
  EXPECT_NE(seen().records[0].value, 809042);

  BrushControlPlayback scaled;
  scaled.scale_sizes = true;
  scaled.scale = 131072;
  Play("max_size_slider 10.0", scaled);
  EXPECT_NEAR(V().radius, 20.0f, 0.001f);
  Play("size_slider 2.302585", scaled);  // centre ln 10, no spread
  EXPECT_NEAR(V().radius, 20.0f, 0.001f);
}

// A played size beyond the sliders' range would ask for a pen table that
// cannot be made: it is held to radii 1 to 750 and recorded as held.
TEST_F(BrushControls, PlayedSizesAreHeldToTheSlidersRange) {
  V().dab_type = 5;
  struct Case {
    const char* line;
    float radius;
  };
  const float largest = rounded_brush_radius(433853);  // ln 750
  const Case cases[] = {
      {"size_slider 8.0", largest},
      {"size_slider -1.0", 1.0f},
      {"max_size_slider 2000.0", largest},
      {"size_slider 2.302585", 10.0f},
  };
  for (const Case& c : cases) {
    seen().records.clear();
    Play(c.line);
    EXPECT_NEAR(V().radius, c.radius, 0.001f) << c.line;
    ASSERT_EQ(seen().records.size(), 1u) << c.line;
    EXPECT_LE(seen().records[0].value, c.line[0] == 'm' ? 750 * 65536 : 433853) << c.line;
  }
  EXPECT_NEAR(largest, 750.0f, 0.01f);
}

// Every size setter holds the radius to the sliders' range, whatever asks:
// the size command of palettes and scripts (ln radius), the linear setter of
// keys and drags, the centre and a spread that would carry the largest
// radius beyond it, and the substituted tool's size.
TEST_F(BrushControls, EverySizeSetterHoldsTheRadiusToTheSlidersRange) {
  V().dab_type = 5;
  const float largest = rounded_brush_radius(433853);
  struct Case {
    const char* what;
    void (*set)();
    float radius;
  };
  const Case cases[] = {
      {"log size beyond", [] { set_brush_size(fixed_log(5000 * 65536), false); }, largest},
      {"log size below", [] { set_brush_size(-200000, false); }, 1.0f},
      {"linear beyond", [] { set_variant_size(2000 * 65536, false); }, largest},
      {"linear below", [] { set_variant_size(0, false); }, 1.0f},
      {"centre beyond", [] { set_brush_size_centre(600000); }, largest},
      {"centre and spread",
       [] {
         set_brush_size_centre(fixed_log(700 * 65536));
         set_brush_size_spread(65536);
       },
       largest},
      {"inside", [] { set_variant_size(400 * 65536, false); }, 400.0f},
  };
  for (const Case& c : cases) {
    V().radius = 20.0f;
    set_brush_size_centre(fixed_log(20 * 65536));
    set_brush_size_spread(0);
    c.set();
    EXPECT_NEAR(V().radius, c.radius, 0.01f) << c.what;
    EXPECT_GE(S().size, 0) << c.what;
    EXPECT_LE(S().size, 433853) << c.what;
  }
  // The spread still sets the minimum below the held radius.
  set_brush_size_centre(fixed_log(700 * 65536));
  set_brush_size_spread(65536);
  EXPECT_NEAR(V().min_radius_fraction, float(fixed_exp(-131072) / 65536.0), 0.0001f);

  brush_variant eraser{};
  eraser.radius = 5.0f;
  set_substituted_variant(&eraser);
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Size", fixed_log(3000 * 65536), 0x800));
  EXPECT_NEAR(eraser.radius, largest, 0.01f);
  set_variant_size(9000 * 65536, true);
  EXPECT_NEAR(eraser.radius, 750.0f, 0.01f);
  set_substituted_variant(nullptr);
}

// A played script that maps into a scaled destination scales the sizes of
// its brush-control records by its horizontal scale, as the registered
// command plays them.
TEST_F(BrushControls, RegisteredSizeCommandsFollowThePlaybacksScale) {
  register_brush_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_named("max_size_slider");
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  V().dab_type = 5;
  const std::vector<uint8_t> r = Parse("max_size_slider 10.0");
  ScriptPlayback playback;
  playback.map_coordinates = true;
  playback.scale_h = 131072;
  ASSERT_TRUE(decl->entries.play(r.data(), r.size(), playback));
  EXPECT_NEAR(V().radius, 20.0f, 0.001f);
  playback.map_coordinates = false;
  ASSERT_TRUE(decl->entries.play(r.data(), r.size(), playback));
  EXPECT_NEAR(V().radius, 10.0f, 0.001f);
  reset_script_command_specs_for_tests();
}

TEST_F(BrushControls, SizeSliderReplaysToTheSameSize) {
  V().dab_type = 5;
  V().radius = 20.0f;
  V().min_radius_fraction = 0.25f;
  load_engine_params_from_variant();
  Play("size_slider 2.0");
  const float radius = V().radius;
  ASSERT_EQ(seen().records.size(), 1u);
  const Rec again = seen().records[0];
  EXPECT_EQ(again.index, 25);
  EXPECT_EQ(again.value, S().size_centre);
  // Playing the appended record gives the same radius.
  V().radius = 5.0f;
  std::vector<uint8_t> r;
  append_record_int16(&r, 5);
  append_record_int16(&r, 25);
  append_record_int32(&r, 12);
  append_record_int32(&r, again.value);
  ASSERT_TRUE(play_brush_control_record(r.data(), r.size(), {}));
  EXPECT_EQ(V().radius, radius);
}

TEST_F(BrushControls, MinimumFractionSetsOnlyTheSpread) {
  V().dab_type = 5;
  V().radius = 20.0f;
  V().min_radius_fraction = 1.0f;
  load_engine_params_from_variant();
  const int32_t centre = S().size_centre;
  Play("min_radius_fraction_slider 0");
  EXPECT_EQ(S().size_spread, 196328 / 2);
  EXPECT_EQ(S().size_centre, centre);
  EXPECT_EQ(V().radius, 20.0f);
  EXPECT_EQ(V().min_radius_fraction, 0.0f);
  EXPECT_EQ(S().size_plus_minus, 0);
  // A negative fraction from a bad script cannot overflow the spread.
  set_brush_min_radius_fraction(-1);
  EXPECT_EQ(S().size_spread, 1073741824);
}

TEST_F(BrushControls, SizeStepAndSqueezePublish) {
  V().dab_type = 5;
  Play("percent_of_size_slider 1.5");
  EXPECT_EQ(V().radius_log, 1.5f);
  Play("thinness_slider 50 percent");
  EXPECT_EQ(V().thinness, 0.5f);
  bool saw82 = false, saw12 = false;
  for (const Notice& n : seen().notices) {
    saw82 |= n.id == 82 && n.value == 98304;
    saw12 |= n.id == 12 && n.value == 32768;
  }
  EXPECT_TRUE(saw82 && saw12);
  EXPECT_EQ(seen().ghost_hides, 2);
}

TEST_F(BrushControls, SetBrushSizeCommandCommitsMaxSize) {
  V().dab_type = 5;
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Size", 196328, 0));
  EXPECT_FLOAT_EQ(V().radius, 19.999908f);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0], (Rec{5, 105, cell_from_field(V().radius)}));

  // With a modifier the substituted tool's size changes, not the brush's.
  brush_variant eraser{};
  eraser.radius = 5.0f;
  set_substituted_variant(&eraser);
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Size", fixed_log(8 * 65536), 0x800));
  EXPECT_NEAR(eraser.radius, 8.0f, 0.001f);
  EXPECT_EQ(S().size, 196328);
  EXPECT_FALSE(run_brush_size_control_command("Set No Such Control", 0, 0));

  // A slider that changed the cell in place.
  set_substituted_variant(nullptr);
  S().size = fixed_log(7 * 65536);
  live_set_brush_size();
  EXPECT_NEAR(V().radius, 7.0f, 0.001f);
  EXPECT_EQ(seen().notices.back().flag, 1);
}

// --- Build ---

class BrushBuild : public BrushControls {
 protected:
  enginetest::FakeHost host;
  void SetUp() override {
    BrushControls::SetUp();
    host.variant_ptr = &current_brush_variant();
    // The progress around a build as the document model gives it to the
    // engine (the cursors as this host leaves them).
    engine_host_callbacks document{};
    fill_document_host_callbacks(&document);
    host.callbacks.begin_progress = document.begin_progress;
    host.callbacks.update_progress = document.update_progress;
    host.callbacks.end_progress = document.end_progress;
    host.callbacks.after_progress_end = document.after_progress_end;
    host.Install();
    V() = host.variant;
  }
};

TEST_F(BrushBuild, BuildsOnlyWhenTheDabChanged) {
  V().radius = 10.0f;
  EXPECT_TRUE(brush_needs_build());
  EXPECT_EQ(build_brush_if_needed(true), 0);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0], (Rec{6, 33, 0}));
  // The progress service's first cursor, its arrow at the end, the build's
  // own arrow.
  EXPECT_EQ(seen().cursors, (std::vector<int16_t>{kProgressFirstCursor, -1, -1}));
  EXPECT_FALSE(brush_needs_build());
  V().radius = 10.0f;  // the same radius again
  EXPECT_EQ(build_brush_if_needed(true), 0);
  EXPECT_EQ(seen().records.size(), 1u);
  ASSERT_EQ(seen().enables.size(), 2u);
  EXPECT_EQ(seen().enables[1], std::make_pair(int32_t(19), false));

  V().thinness = std::nanf("");
  EXPECT_TRUE(brush_needs_build());
}

TEST_F(BrushBuild, BrushModelsAndHeldBackBuildsDoNothing) {
  V().dab_type = 7;
  EXPECT_FALSE(brush_needs_build());
  EXPECT_EQ(build_brush_if_needed(true), 0);
  EXPECT_TRUE(seen().records.empty());
  ASSERT_EQ(seen().enables.size(), 1u);
  EXPECT_EQ(seen().enables[0], std::make_pair(int32_t(19), false));

  V().dab_type = 0;
  set_brush_building_allowed(false);
  EXPECT_EQ(build_brush_if_needed(true), 1);
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(seen().enables.size(), 1u);
  EXPECT_TRUE(brush_needs_build());
  set_brush_building_allowed(true);
  EXPECT_EQ(build_brush_if_needed(false), 0);
  EXPECT_FALSE(brush_needs_build());
}

TEST_F(BrushBuild, AFailedBuildRecordsNothing) {
  V().radius = 10.0f;
  V().dab_type = kDabCaptured;  // no captured dab to build from
  const int16_t status = build_brush_if_needed(true);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(seen().records.empty());
  EXPECT_TRUE(brush_needs_build());
}

TEST_F(BrushBuild, PlayedBuildIsRecordedAgain) {
  V().radius = 6.0f;
  Play("build");
  EXPECT_EQ(seen().records, (std::vector<Rec>{{6, 33, 0}}));
  EXPECT_FALSE(brush_needs_build());
  // A size change from the palette rebuilds once.
  ASSERT_TRUE(run_brush_size_control_command("Set Brush Size", fixed_log(9 * 65536), 0));
  ASSERT_EQ(seen().records.size(), 3u);
  EXPECT_EQ(seen().records[1].index, 105);
  EXPECT_EQ(seen().records[2], (Rec{6, 33, 0}));
}

// --- Labels ---

TEST_F(BrushControls, SliderLabels) {
  EXPECT_EQ(brush_slider_label(10, 98304, true), "50%");
  EXPECT_EQ(brush_slider_label(10, 98304, false), "50");
  EXPECT_EQ(brush_slider_label(1, 102944, false), "90");
  EXPECT_EQ(brush_slider_label(1, -102944, false), "-90");
  EXPECT_EQ(brush_slider_label(2, 196328, false), "40.0");  // diameter of radius 20
  EXPECT_EQ(brush_slider_label(9, 0, false), "1.00");
}

// --- Previews ---

class BrushPreview : public BrushBuild {
 protected:
  static constexpr int kSide = 9;
  bw::platform::Handle block = nullptr;
  void SetUp() override {
    BrushBuild::SetUp();
    block = bw::platform::NewHandleClear(kPixelBlockHeaderBytes + kSide * kSide * 4);
    ASSERT_TRUE(set_pixel_block_header(block, kSide, kSide, 4));
  }
  void TearDown() override {
    bw::platform::DisposeHandle(block);
    BrushBuild::TearDown();
  }
  std::vector<uint32_t> Pixels() const {
    const PixelBlockRef ref = pixel_block_of(block, 4);
    const uint32_t* p = reinterpret_cast<const uint32_t*>(ref.data);
    return std::vector<uint32_t>(p, p + kSide * kSide);
  }
};

TEST_F(BrushPreview, SinglePixelDabIsOnePixelAtTheCentre) {
  V().dab_type = 1;
  V().radius = 1.0f;
  render_brush_preview_image(block, 2, 0x00FFFFFF, 0);
  const std::vector<uint32_t> p = Pixels();
  for (int i = 0; i < kSide * kSide; ++i)
    EXPECT_EQ(p[size_t(i)], i == kSide * kSide / 2 ? 0x00000000u : 0x00FFFFFFu) << i;
  EXPECT_EQ(seen().ghost_hides, 1);
}

TEST_F(BrushPreview, OtherStagesAndTheBlendHook) {
  render_brush_preview_image(block, 1, 0x00FFFFFF, 0x2300);
  EXPECT_EQ(Pixels()[0], 0u);  // not drawn
  static int32_t weight;
  weight = 0;
  BrushFrameworkServices pixels;
  pixels.blend_color_into_pixel_handle = [](bw::platform::Handle, const int16_t rect[4], uint32_t,
                                            int32_t w) {
    EXPECT_EQ(rect[2], kSide);
    weight = w;
  };
  bw::seams::install(pixels);
  V().radius = 3.0f;
  render_brush_nib_image(block, 2);
  bw::seams::install(BrushFrameworkServices{});
  EXPECT_EQ(weight, 0x2300);
  EXPECT_EQ(Pixels()[0], 0x00FFFFFFu);  // the corner stays the fill
  EXPECT_NE(Pixels()[size_t(kSide * kSide / 2)], 0x00FFFFFFu);
}

TEST_F(BrushPreview, GhostCopyFollowsTheVariantAndMode) {
  V().radius = 5.0f;
  refresh_brush_ghost(true);
  EXPECT_EQ(S().ghost_variant.radius, 5.0f);
  EXPECT_EQ(seen().flags.back(), std::make_pair(int32_t(23), true));
  V().opacity = 0.3f;  // not part of the ghost's shape
  refresh_brush_ghost(false);
  EXPECT_EQ(S().ghost_variant.opacity, 0.0f);
  V().dab_flags = 0x4;
  refresh_brush_ghost(false);
  EXPECT_EQ(S().ghost_variant.opacity, 0.3f);

  cycle_brush_preview_mode();
  EXPECT_TRUE(S().preview_outline_style);
  cycle_brush_preview_mode();
  EXPECT_TRUE(S().preview_full_dab && !S().preview_outline_style);
  EXPECT_TRUE(S().ghost_full_dab);
  cycle_brush_preview_mode();
  EXPECT_FALSE(S().preview_full_dab || S().preview_outline_style);
}

// --- The size drag ---

struct FakeOverlay : bw::platform::OutlineOverlay {
  std::vector<bw::platform::OverlayRect> shown;
  int clears = 0;
  void Show(void*, const bw::platform::OverlayRect&,
            const bw::platform::OverlayOutline& outline) override {
    shown.push_back(outline.frame);
  }
  void Clear(void*) override { ++clears; }
};

class SizeDrag : public BrushControls {
 protected:
  enginetest::FakeHost host;
  FakeOverlay overlay;
  void SetUp() override {
    BrushControls::SetUp();
    host.variant_ptr = &current_brush_variant();
    host.callbacks.max_brush_radius = [] { return 50.0f; };
    host.Install();
    V() = host.variant;
    V().dab_type = 5;  // no dab build in the way
    bw::platform::reset_pointer_events_for_tests();
    bw::platform::SetMouseCoalescingEnabled(false);
    bw::platform::SetOutlineOverlay(&overlay);
  }
  void TearDown() override {
    bw::platform::SetOutlineOverlay(nullptr);
    bw::platform::reset_pointer_events_for_tests();
    BrushControls::TearDown();
  }
  static void Post(uint32_t kind, int32_t h, int32_t v) {
    bw::platform::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    bw::platform::PostPointerEvent(e);
  }
};

TEST_F(SizeDrag, ADragSetsTheRadiusAndRecordsOnce) {
  Post(bw::platform::kMouseDragged, 103, 100);
  Post(bw::platform::kMouseDragged, 106, 108);
  Post(bw::platform::kMouseUp, 106, 108);
  track_brush_size_drag(nullptr, nullptr, 100, 100);
  EXPECT_NEAR(V().radius, 10.0f, 0.001f);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0], (Rec{5, 105, cell_from_field(V().radius)}));
  ASSERT_EQ(overlay.shown.size(), 2u);
  EXPECT_EQ(overlay.shown[0], (bw::platform::OverlayRect{97, 97, 104, 104}));
  EXPECT_EQ(overlay.shown[1], (bw::platform::OverlayRect{90, 90, 111, 111}));
  EXPECT_EQ(overlay.clears, 1);
}

TEST_F(SizeDrag, ClampsAndMinimum) {
  Post(bw::platform::kMouseUp, 300, 100);
  track_brush_size_drag(nullptr, nullptr, 100, 100);
  EXPECT_NEAR(V().radius, 50.0f, 0.001f);
  Post(bw::platform::kMouseDragged, 101, 100);
  Post(bw::platform::kMouseUp, 100, 100);  // back: no movement in the end
  track_brush_size_drag(nullptr, nullptr, 100, 100);
  EXPECT_NEAR(V().radius, 50.0f, 0.001f);
  EXPECT_EQ(seen().records.size(), 1u);

  EditArea zoomed;
  zoomed.inverse_zoom = 65536 / 4;         // 400 %
  Post(bw::platform::kMouseUp, 102, 100);  // half a document pixel
  track_brush_size_drag(nullptr, &zoomed, 100, 100);
  EXPECT_NEAR(V().radius, 1.0f, 0.001f);
  EXPECT_EQ(seen().records.size(), 2u);
}

// A bundle without a largest radius answers 0: the drag is then not limited.
TEST_F(SizeDrag, ALargestRadiusOfZeroLimitsNothing) {
  engine_state().callbacks.max_brush_radius = [] { return 0.0f; };
  Post(bw::platform::kMouseUp, 300, 100);
  track_brush_size_drag(nullptr, nullptr, 100, 100);
  EXPECT_NEAR(V().radius, 200.0f, 0.01f);
}

}  // namespace controlstest
