#include "app/tools/StrokeModes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Floater.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/BrushTool.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeChecks.h"
#include "app/tools/StrokePlayback.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/TiltMapper.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/tools/VariantSwap.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "platform/os/endian.h"
#include "rip/FixedMath.h"
#include "support/app_alerts.h"
#include "support/data_source_log.h"
#include "support/script_lines.h"
#include "tool_fixture.h"

using namespace bw::scriptcore;

namespace strokemodestest {

using namespace Quarn::Brushwerk::Tools;

struct ModeLog {
  std::vector<int16_t> records;  // simple records and headers, in order
  std::vector<int32_t> counts;   // auto-playback payloads
  std::vector<std::pair<int32_t, bool>> controls;
  int menu_updates = 0;
  std::vector<int16_t> cautions;
  int16_t caution_answer = 1;
  bool nozzle = false;
  bool nozzle_after_load = false;
};
ModeLog& log() {
  static ModeLog l;
  return l;
}

class StrokeModesTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    log() = ModeLog{};
    reset_stroke_modes_for_tests();
    DocumentScriptServices scripts;
    scripts.record_simple_command = [](int16_t type) { log().records.push_back(type); };
    scripts.write_script_field = [](const void* data, int32_t size, int16_t kind) {
      if (kind == 6 && size == 8) {
        int16_t type = 0;
        std::memcpy(&type, data, 2);
        log().records.push_back(type);
      } else if (size == 4) {
        int32_t v = 0;
        std::memcpy(&v, data, 4);
        log().counts.push_back(v);
      }
    };
    bw::seams::install(scripts);
    command_states_changed.connect([] { ++log().menu_updates; });
    command_switch_changed.connect(
        [](int16_t command, int16_t state) { log().controls.emplace_back(command, state != 0); });
  }
  void TearDown() override {
    bw::seams::install(DocumentScriptServices{});
    reset_stroke_modes_for_tests();
    ToolFixture::TearDown();
  }
};

TEST(StrokeVariantPredicates, DabAndPenTypeClasses) {
  struct Row {
    int32_t dab;
    int16_t pen;
    bool eraser, liquid_ink, watercolour, needs_watercolour, digital_wet;
  };
  const Row rows[] = {
      {4, 0, true, false, false, false, false},   {13, 0, false, false, false, false, false},
      {14, 0, false, true, false, false, false},  {18, 0, false, true, false, false, false},
      {19, 0, false, false, true, true, false},   {23, 0, false, false, true, true, false},
      {24, 0, false, false, false, false, false}, {0, 22, false, false, false, true, false},
      {3, 24, false, false, false, true, false},  {4, 22, true, false, false, false, false},
      {0, 25, false, false, false, false, false}, {0, 35, false, false, false, false, true},
      {0, 39, false, false, false, false, true},  {0, 40, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    brush_variant v;
    v.dab_type = r.dab;
    v.pen_type = r.pen;
    SCOPED_TRACE(testing::Message() << "dab " << r.dab << " pen " << r.pen);
    EXPECT_EQ(is_eraser_dab_type(v), r.eraser);
    EXPECT_EQ(is_liquid_ink_dab_type(v), r.liquid_ink);
    EXPECT_EQ(is_watercolor_dab_type(v), r.watercolour);
    EXPECT_EQ(needs_watercolor_layer(v), r.needs_watercolour);
    EXPECT_EQ(is_digital_wet_or_marker_pen_type(v), r.digital_wet);
  }
}

TEST_F(StrokeModesTest, MenuCommandsSetTheModesAndRecordThem) {
  ASSERT_TRUE(run_stroke_mode_menu_command("MenuBrushPalette|Playback_Stroke"));
  EXPECT_TRUE(playback_mode_on());
  ASSERT_TRUE(run_stroke_mode_menu_command("MenuBrushPalette|Playback_Stroke"));
  EXPECT_FALSE(playback_mode_on());
  EXPECT_EQ(log().records,
            (std::vector<int16_t>{kRecordStrokePlaybackMode, kRecordStrokeStopPlayback}));
  EXPECT_EQ(log().controls,
            (std::vector<std::pair<int32_t, bool>>{{kCommandPlaybackModeControls, true},
                                                   {kCommandPlaybackModeControls, false}}));
  EXPECT_EQ(log().menu_updates, 2);

  toggle_playback_stroke_command();
  record_stroke_command();
  EXPECT_TRUE(record_next_stroke_on());
  EXPECT_FALSE(playback_mode_on());
  EXPECT_EQ(log().records.back(), kRecordStrokeRecordMode);
  EXPECT_FALSE(run_stroke_mode_menu_command("MenuBrushPalette|Strokes"));
  EXPECT_EQ(stroke_mode_menu_commands().size(), 4u);
}

// A mode's line read and a record printed through its declaration, as the
// script engine runs them.
LayerScriptError ParseModeLine(const std::string& line, std::vector<uint8_t>* record) {
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_decl_in(stroke_mode_field_commands(), line.substr(0, line.find(' ')));
  if (decl == nullptr) return LayerScriptError::kUnknownCommand;
  return bw::scriptcore::parse_script_fields(*decl, line, record);
}
bool PrintModeRecord(const std::vector<uint8_t>& record, std::vector<std::string>* lines) {
  const auto type = static_cast<int16_t>(bw::platform::LoadBE16(record.data()));
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_decl_of_type_in(stroke_mode_field_commands(), type);
  std::string line;
  if (decl == nullptr ||
      !bw::scriptcore::print_script_fields(*decl, record.data(), record.size(), &line))
    return false;
  lines->push_back(line);
  return true;
}

TEST_F(StrokeModesTest, RecordsPrintParseAndPlay) {
  struct Row {
    const char* line;
    int16_t type;
    int32_t count;
  };
  const Row rows[] = {
      {"stroke_record", kRecordStrokeRecordMode, 0},
      {"stroke_stop_playback", kRecordStrokeStopPlayback, 0},
      {"auto_playback 0", kRecordAutoPlayback, 0},
      {"auto_playback -7", kRecordAutoPlayback, -7},
      {"auto_playback 2147483647", kRecordAutoPlayback, 2147483647},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    std::vector<uint8_t> record;
    ASSERT_EQ(ParseModeLine(r.line, &record), LayerScriptError::kNone);
    EXPECT_EQ(record, encode_stroke_mode_record(r.type, r.count));
    EXPECT_EQ(record.size(), r.type == kRecordAutoPlayback ? 12u : 8u);
    std::vector<std::string> lines;
    ASSERT_TRUE(PrintModeRecord(record, &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{r.line}));
  }
  // The type-69 record prints the bare name, which reads back as it
  // through the command table, though the click playback comes first under
  // that name.
  register_tool_script_commands();
  const std::vector<uint8_t> mode = encode_stroke_mode_record(kRecordStrokePlaybackMode);
  std::vector<std::string> lines;
  ASSERT_TRUE(bwtest::PrintScriptRecords(mode, &lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"stroke_playback"}));
  std::vector<uint8_t> parsed;
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_playback", &parsed), LayerScriptError::kNone);
  EXPECT_EQ(parsed, mode);
  parsed.clear();
  reset_script_command_specs_for_tests();

  // Bad lines and records change nothing.
  const std::pair<const char*, LayerScriptError> bad[] = {
      {"auto_playback", LayerScriptError::kLineEndedEarly},
      {"auto_playback 2147483648", LayerScriptError::kOutOfRange},
      {"auto_playback 3x", LayerScriptError::kNotANumber},
      {"auto_playback 3 4", LayerScriptError::kTextLeft},
      {"stroke_record now", LayerScriptError::kTextLeft},
  };
  for (const auto& [line, error] : bad) {
    EXPECT_EQ(ParseModeLine(line, &parsed), error) << line;
  }
  EXPECT_TRUE(parsed.empty());
  std::vector<uint8_t> short_record = encode_stroke_mode_record(kRecordAutoPlayback, 1);
  short_record.resize(8);
  EXPECT_FALSE(play_stroke_mode_record(short_record.data(), short_record.size()));

  // Playing: the modes change and the menus follow.
  const std::vector<uint8_t> record = encode_stroke_mode_record(kRecordStrokeRecordMode);
  ASSERT_TRUE(play_stroke_mode_record(mode.data(), mode.size()));
  EXPECT_TRUE(playback_mode_on());
  ASSERT_TRUE(play_stroke_mode_record(record.data(), record.size()));
  EXPECT_TRUE(record_next_stroke_on());
  EXPECT_FALSE(playback_mode_on());
  EXPECT_EQ(log().menu_updates, 2);
}

TEST_F(StrokeModesTest, AutoPlaybackOfNothingIsRecordedWithZero) {
  canvas* document = Document(40, 30);
  ASSERT_NE(document, nullptr);
  const uint64_t before = PixelHash(document);
  const std::vector<uint8_t> record = encode_stroke_mode_record(kRecordAutoPlayback, 0);
  ASSERT_TRUE(play_stroke_mode_record(record.data(), record.size()));
  EXPECT_EQ(PixelHash(document), before);
  EXPECT_EQ(log().records, (std::vector<int16_t>{kRecordAutoPlayback}));
  EXPECT_EQ(log().counts, (std::vector<int32_t>{0}));
  EXPECT_FALSE(playback_mode_on());
}

// The menu's Auto Playback takes its count from the auto-painting settings,
// which this process does not have: it paints nothing, so it leaves no undo
// step, no record and no change behind.
TEST_F(StrokeModesTest, AnInteractiveAutoPlaybackThatPaintsNothingLeavesNothing) {
  canvas* document = Document(40, 30);
  ASSERT_NE(document, nullptr);
  const int32_t steps = list_count(&document->undo_list);
  start_auto_playback();
  EXPECT_EQ(list_count(&document->undo_list), steps);
  EXPECT_TRUE(log().records.empty());
  EXPECT_EQ(document->change_marker.changed, 0);
}

TEST_F(StrokeModesTest, VariantSwapPaintsWithTheToolsVariantAndKeepsItsEdits) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  brush_variant& current = engine_host_store().variant;
  current.radius = 10.0f;
  brush_variant tool;
  tool.radius = 3.0f;
  variant_swap_state& swap = get_variant_swap();
  EXPECT_EQ(&swap, &get_variant_swap());
  begin_variant_swap(swap);  // no substitute: nothing
  EXPECT_FALSE(swap.swapped);
  swap.substitute = &tool;
  begin_variant_swap(swap);
  ASSERT_TRUE(swap.swapped);
  EXPECT_EQ(engine_current_variant()->radius, 3.0f);
  EXPECT_EQ(variant_swap_user_variant(swap)->radius, 10.0f);
  EXPECT_EQ(variant_swap_effective_variant(swap), engine_current_variant());
  engine_current_variant()->radius = 4.0f;  // edited while swapped in
  restore_swapped_variant();
  EXPECT_FALSE(swap.swapped);
  EXPECT_EQ(engine_current_variant()->radius, 10.0f);
  EXPECT_EQ(tool.radius, 4.0f);
  EXPECT_EQ(variant_swap_effective_variant(swap), &tool);
  restore_swapped_variant();  // not swapped: nothing
  EXPECT_EQ(engine_current_variant()->radius, 10.0f);
  swap.substitute = nullptr;
  EXPECT_EQ(variant_swap_variant_or_current(swap), engine_current_variant());
  reset_variant_swap_for_tests();
  reset_brushengine_for_tests();
}

// A pen table standing for one the engine built: the swap must hand back
// this very table, not build another.
std::unique_ptr<PenTable> MarkedPenTable(int16_t size_count) {
  auto table = std::make_unique<PenTable>();
  table->size_count = size_count;
  return table;
}

TEST_F(StrokeModesTest, VariantSwapSetsAsidePenAndHandsItBackUnbuilt) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  brush_variant& current = engine_host_store().variant;
  current.dab_type = 5;  // brush models: no pen of their own
  current.radius = 10.0f;
  current.transition_finish = 0.5f;
  brush_variant tool = current;
  tool.radius = 3.0f;
  tool.transition_finish = 1.2f;
  restore_pen_table(MarkedPenTable(7));
  const PenTable* users_pen = current_pen_table();

  variant_swap_state& swap = get_variant_swap();
  set_swap_substitute(swap, &tool);
  ASSERT_TRUE(begin_variant_swap(swap));
  ASSERT_TRUE(swap.swapped);
  // A substitute that builds no pen paints with the user's.
  EXPECT_EQ(current_pen_table(), users_pen);
  EXPECT_EQ(engine_host_store().pen_size_count, 7);
  // The tilt table follows the variant that paints.
  EXPECT_EQ(tilt_mapper().transition_finish, double(1.2f));
  restore_swapped_variant();
  EXPECT_EQ(current_pen_table(), users_pen);
  EXPECT_EQ(tilt_mapper().transition_finish, double(0.5f));

  // A pen built for the substitute goes at the swap out; the user's comes
  // back as it was.
  ASSERT_TRUE(begin_variant_swap(swap));
  ASSERT_EQ(swap.captured_pen, nullptr);  // handed back at the swap in
  // As a build for the substitute leaves it: the user's pen aside, the
  // substitute's in the engine.
  swap.captured_pen = take_pen_table();
  restore_pen_table(MarkedPenTable(2));
  swap.substitute_pen_built = true;
  restore_swapped_variant();
  ASSERT_NE(current_pen_table(), nullptr);
  EXPECT_EQ(current_pen_table()->size_count, 7);
  EXPECT_EQ(engine_host_store().pen_size_count, 7);
  clear_swap_substitute(swap);
  free_pen_table();
  reset_variant_swap_for_tests();
  reset_brushengine_for_tests();
}

TEST_F(StrokeModesTest, SubstituteSetAndClearPublishTheSizeAndNameTheVariant) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  brush_variant& current = engine_host_store().variant;
  current.radius = 10.0f;
  brush_variant tool;
  tool.radius = 15.0f;
  variant_swap_state& swap = get_variant_swap();
  bwtest::DataSourceLog sources;
  set_swap_substitute(swap, &tool);
  EXPECT_EQ(substituted_variant(), &tool);
  EXPECT_EQ(sources.of('c'),
            (std::vector<bwtest::DataSourceLog::Call>{{'c', 80, fixed_log(15 * 65536), true}}));
  // Set again while swapped in: the swap goes on with the record.
  ASSERT_TRUE(begin_variant_swap(swap));
  set_swap_substitute(swap, &tool);
  EXPECT_TRUE(swap.swapped);
  EXPECT_NEAR(engine_current_variant()->radius, 15.0f, 1e-3f);
  sources.clear();
  clear_swap_substitute(swap);
  EXPECT_FALSE(swap.swapped);
  EXPECT_EQ(swap.substitute, nullptr);
  EXPECT_EQ(substituted_variant(), nullptr);
  EXPECT_EQ(engine_current_variant()->radius, 10.0f);
  EXPECT_EQ(brush_control_state().size, fixed_log(10 * 65536));
  EXPECT_EQ(sources.of('c'),
            (std::vector<bwtest::DataSourceLog::Call>{{'c', 80, fixed_log(10 * 65536), true}}));
  reset_variant_swap_for_tests();
  reset_brushengine_for_tests();
}

TEST_F(StrokeModesTest, SwapWithoutRoomForTheUsersVariantRefusesTheStroke) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  canvas* document = Document(20, 20);
  ASSERT_NE(document, nullptr);
  brush_variant& current = engine_host_store().variant;
  current.dab_type = 5;
  current.radius = 10.0f;
  brush_variant tool = current;
  tool.radius = 3.0f;
  variant_swap_state& swap = get_variant_swap();
  fail_variant_swap_allocation_for_tests(true);
  set_swap_substitute(swap, &tool);
  EXPECT_FALSE(begin_variant_swap(swap));
  EXPECT_FALSE(swap.swapped);
  EXPECT_EQ(engine_current_variant()->radius, 10.0f);
  // A played stroke does not start: the user's variant would paint.
  uint8_t start[8] = {0, uint8_t(kRecordStrokeStart), 0, 0, 0, 0, 0, 8};
  StrokePlaybackContext context;
  record().alerts.clear();
  EXPECT_FALSE(play_stroke_record(start, sizeof start, &context));
  EXPECT_FALSE(context.stroke_open);
  EXPECT_EQ(record().alerts, (std::vector<int16_t>{kAlertVariantSwapOutOfMemory}));
  // With room again the stroke paints with the tool's variant.
  fail_variant_swap_allocation_for_tests(false);
  EXPECT_TRUE(play_stroke_record(start, sizeof start, &context));
  EXPECT_EQ(engine_current_variant()->radius, 3.0f);
  end_open_stroke(&context);
  EXPECT_EQ(engine_current_variant()->radius, 10.0f);
  clear_swap_substitute(swap);
  reset_variant_swap_for_tests();
  reset_brushengine_for_tests();
}

TEST_F(StrokeModesTest, ToolLockKeepsTheSubstituteOutOnlyWhenActivating) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  canvas* document = Document(20, 20);
  ASSERT_NE(document, nullptr);
  EditArea area;
  area.document = document;
  set_current_edit_area(&area);
  brush_variant tool;
  tool.radius = 3.0f;
  variant_swap_state& swap = get_variant_swap();
  set_swap_substitute(swap, &tool);
  document->tool_lock = 1;
  EXPECT_FALSE(variant_swap_allowed(swap, true));
  EXPECT_TRUE(variant_swap_allowed(swap, false));
  EXPECT_TRUE(begin_variant_swap(swap));  // nothing to refuse: nothing done
  EXPECT_FALSE(swap.swapped);
  document->tool_lock = 0;
  EXPECT_TRUE(begin_variant_swap(swap));
  EXPECT_TRUE(swap.swapped);
  clear_swap_substitute(swap);
  set_current_edit_area(nullptr);
  EXPECT_TRUE(variant_swap_allowed(swap, true));
  reset_variant_swap_for_tests();
  reset_brushengine_for_tests();
}

TEST_F(StrokeModesTest, StartChecksRefuseWithTheirAlerts) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  bwtest::AppAlerts cautions({kAlertNoNozzle, kAlertNoCloneSourceStop}, false);
  cautions.answer_with = [](const bwtest::AppAlerts::Run& run) {
    log().cautions.push_back(run.id);
    if (run.id == kAlertNoNozzle && log().caution_answer == 1) return int16_t(1);
    return log().caution_answer;
  };
  canvas* document = Document(20, 20);
  ASSERT_NE(document, nullptr);
  brush_variant& v = engine_host_store().variant;
  v.dab_type = 5;  // a brush model: nothing to build

  // An image hose without a nozzle: caution 136; answer 2 stops, answer 1
  // loads one and starts.
  v.stroke_type = kStrokeImageHose;
  log().caution_answer = 2;
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStop);
  EXPECT_EQ(log().cautions, (std::vector<int16_t>{kAlertNoNozzle}));
  log().caution_answer = 1;
  ToolMaterialServices nozzle;
  nozzle.nozzle_loaded = [] { return log().nozzle; };
  nozzle.load_nozzle = [] { log().nozzle = true; };
  bw::seams::install(nozzle);
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStart);
  v.stroke_type = 0;

  // Cloning without a source: stop alert 110, answer 2 stops the script,
  // any other skips the stroke.
  v.clone_sample = 1;
  log().cautions.clear();
  log().caution_answer = 2;
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStop);
  log().caution_answer = 1;
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kSkip);
  EXPECT_EQ(log().cautions,
            (std::vector<int16_t>{kAlertNoCloneSourceStop, kAlertNoCloneSourceStop}));
  v.clone_sample = 0;

  // A watercolour variant on a mask channel: 218; a digital-wet method: 643.
  ASSERT_NE(SelectChannelKind(document, kChannelMask), nullptr);
  v.dab_type = 19;
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStop);
  v.dab_type = 5;
  v.pen_type = 36;
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStop);
  EXPECT_EQ(record().alerts,
            (std::vector<int16_t>{kAlertWatercolourOnChannel, kAlertDigitalWetOnChannel}));
  // A plug-in brush on a layer-bound channel: 588; without one the stroke
  // starts there.
  v.pen_type = 0;
  layer* l = new_layer(20, 20, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  append_child(document, l);
  document->current_floater = l;
  ASSERT_NE(SelectChannelKind(document, kChannelLayerBound2), nullptr);
  record().alerts.clear();
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStart);
  // A plug-in method made current and locked; the variant keeps its
  // built-in pen-type.
  ASSERT_TRUE(register_brush_plugin_method({"Plugged", "com.bw.plugged", 130, 0, nullptr}));
  const int16_t pen_type = current_brush_variant().pen_type;
  ASSERT_TRUE(select_plugin_brush_method("Plugged"));
  current_brush_variant().pen_type = pen_type;
  v.pen_type = 0;
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStop);
  EXPECT_EQ(record().alerts, (std::vector<int16_t>{kAlertPluginBrushOnChannel}));
  // A mask channel of the canvas is no layer-bound entry.
  ASSERT_NE(SelectChannelKind(document, kChannelMask), nullptr);
  EXPECT_EQ(run_stroke_start_checks(), StrokeStart::kStart);
  reset_brush_plugin_registry_for_tests();
  bw::seams::install(ToolMaterialServices{});
  reset_brushengine_for_tests();
}

TEST_F(StrokeModesTest, BrushCautionFollowsTheLayersCompositeMethod) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  static int notified = 0;
  notified = 0;
  bwtest::DataSourceLog sources;
  sources.on_call = [](const bwtest::DataSourceLog::Call& c) {
    if (c.kind != 'f' || c.id != 21) return;  // the brush tool's own sources
    EXPECT_FALSE(c.now);
    ++notified;
  };
  // The document's and the brush library's announcements reach the caution.
  ASSERT_TRUE(brush_caution_changed.connected(&update_brush_caution_icon));
  const auto update = [] { brush_caution_changed(); };
  canvas* document = Document(20, 20);
  ASSERT_NE(document, nullptr);
  layer* l = new layer();
  document->current_floater = l;
  brush_variant& v = engine_host_store().variant;
  v.pen_type = 2;  // an opacity method: the layer should composite with method 0
  l->composite_method = 1;
  GetToolManager().SelectTool(kBrushTool);
  update();
  EXPECT_TRUE(paint_stroke_state().brush_caution);
  EXPECT_EQ(notified, 1);
  update();  // unchanged: no notice
  EXPECT_EQ(notified, 1);
  l->composite_method = 0;
  update();
  EXPECT_FALSE(paint_stroke_state().brush_caution);
  EXPECT_EQ(notified, 2);
  // Another tool: never a caution.
  l->composite_method = 1;
  GetToolManager().SelectTool(kDropperTool);
  update();
  EXPECT_FALSE(paint_stroke_state().brush_caution);
  document->current_floater = nullptr;
  release_picture(l);
  reset_tool_manager_for_tests();
  reset_brushengine_for_tests();
}

TEST_F(StrokeModesTest, PixelUndoKeepsTheStraightLineAnchor) {
  install_tools_services();
  const DocumentToolServices& tools = bw::seams::current<DocumentToolServices>();
  ASSERT_NE(tools.get_tool_state, nullptr);
  ASSERT_NE(tools.set_tool_state, nullptr);
  BrushStrokeState& s = brush_stroke_state();
  s.anchor_set = true;
  s.anchor = LongPoint{10 << 16, 20 << 16};
  uint32_t saved[2] = {};
  tools.get_tool_state(saved);
  s.anchor = LongPoint{30 << 16, 40 << 16};
  tools.set_tool_state(saved);
  EXPECT_EQ(s.anchor.x, 10 << 16);
  EXPECT_EQ(s.anchor.y, 20 << 16);
  // Without an anchor there is nothing to put back.
  s.anchor_set = false;
  const uint32_t other[2] = {1, 2};
  tools.set_tool_state(other);
  EXPECT_EQ(s.anchor.x, 10 << 16);
  reset_brush_tool_for_tests();
}

TEST_F(StrokeModesTest, AutoPlaybackGivesALiquidInkVariantItsLayerFirst) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  canvas* document = Document(40, 30);
  ASSERT_NE(document, nullptr);
  engine_host_store().variant.dab_type = 14;
  EXPECT_EQ(RunAutoPlayback(true, 0), 0);
  // The new layer is recorded before the run.
  EXPECT_EQ(log().records,
            (std::vector<int16_t>{kRecordCreateLiquidInkLayer, kRecordAutoPlayback}));
  // On a mask channel it is refused with alert 625 instead.
  ASSERT_NE(SelectChannelKind(document, kChannelMask), nullptr);
  engine_host_store().variant.dab_type = 15;
  EXPECT_EQ(RunAutoPlayback(true, 5), 0);
  EXPECT_EQ(record().alerts, (std::vector<int16_t>{kAlertLiquidInkOnChannel}));
  reset_brushengine_for_tests();
}

}  // namespace strokemodestest
