// The digital-oil sliders and switches: their values and the variant, the
// palette controls' commands and live setters, and their script lines and
// records.
#include "app/menus/OilSliderCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/menus/PaletteProcedures.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptAlerts.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"
#include "support/script_engine.h"

using namespace bw::scriptcore;

namespace oiltest {

using namespace Quarn::Brushwerk::Menus;
using Bytes = std::vector<uint8_t>;
using Call = bwtest::DataSourceLog::Call;

// A legacy control that answers only the kinds it is given.
struct Control : palette_obj {
  bool has_fixed = false, has_bool = false;
  int32_t fixed = 0;
  bool on = false;
  int32_t shown = -1;
  bool HasFixedValue() override { return has_fixed; }
  int32_t GetFixedValue() override { return fixed; }
  bool HasBoolValue() override { return has_bool; }
  bool GetBoolValue() override { return on; }
  void SetFixedValue(int32_t v, int32_t) override { shown = v; }
};

std::vector<int16_t> g_alerts;

class OilControls : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::platform::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_brush_controls_for_tests();
    current_brush_variant() = brush_variant{};
    bwtest::InstallScriptEngine();
    register_oil_control_commands();
    ASSERT_TRUE(InitScriptEngine());
    log = std::make_unique<bwtest::DataSourceLog>();
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
  }
  void TearDown() override {
    set_shown_message_watcher(nullptr);
    log.reset();
    reset_menus_for_tests();
    reset_brush_controls_for_tests();
    current_brush_variant() = brush_variant{};
  }

  // Runs `what` while a recording stream takes every record, and gives its
  // bytes.
  template <typename F>
  static Bytes Recorded(F what) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    s->flags |= kStreamRecording;
    what();
    finish_record_stream(s);
    Bytes bytes = record_stream_bytes(s);
    close_record_stream(s);
    delete s;
    return bytes;
  }
  static Bytes Import(const std::string& text, bool* ok) {
    record_stream* w = create_record_stream(StreamMedium::kMemory);
    *ok = import_text_script_bytes(w, Bytes(text.begin(), text.end()));
    finish_record_stream(w);
    Bytes bytes = record_stream_bytes(w);
    close_record_stream(w);
    delete w;
    return bytes;
  }
  static std::string Export(const Bytes& records) {
    record_stream* r = open_memory_record_stream(records);
    std::string out;
    EXPECT_TRUE(export_script_as_text(r, &out, false));
    close_record_stream(r);
    delete r;
    return out;
  }
  static bool Play(const Bytes& record) {
    const ScriptCommandDecl* decl =
        script_command_decl_of_parameter(int16_t(record[3]));  // the low byte of the flags
    EXPECT_NE(decl, nullptr);
    return decl != nullptr && decl->entries.play(record.data(), record.size(), ScriptPlayback{});
  }

  std::unique_ptr<bwtest::DataSourceLog> log;
};

TEST_F(OilControls, SlidersStartAtTheirValuesAndFollowTheVariantAsItLoads) {
  const int32_t initial[] = {22938, 13107, 16384, 65536, 16384, 32768, 32768};
  for (const OilSliderRow& row : oil_slider_rows()) {
    EXPECT_EQ(oil_slider_value(row.slider), initial[int(row.slider)]) << row.command;
    EXPECT_EQ(row.initial, initial[int(row.slider)]) << row.command;
  }
  brush_variant& v = current_brush_variant();
  v.oil_load = 0.35f;
  v.oil_bristling = 1.0f;
  v.oil_blend = 0.25f;
  v.oil_wetness = 0.0f;
  v.oil_dirty_mode = 3;
  LoadOilControlsFromVariant();
  EXPECT_EQ(oil_slider_value(OilSlider::kLoad), 22938);
  EXPECT_EQ(oil_slider_value(OilSlider::kBristling), 65536);
  EXPECT_EQ(oil_slider_value(OilSlider::kBlend), 16384);
  EXPECT_EQ(oil_slider_value(OilSlider::kWetness), 0);
  // The switches are the variant's own; loading tells nobody.
  EXPECT_EQ(v.oil_dirty_mode, 3);
  EXPECT_TRUE(log->calls.empty());
}

TEST_F(OilControls, TheLiveSetterRecordsNothingAndTheCommandRecordsTheWholeValue) {
  const SliderChangeProc live = slider_change_proc("Set Oil Load");
  ASSERT_NE(live, nullptr);
  const Bytes dragged = Recorded([&] { live(nullptr, 20000); });
  EXPECT_TRUE(dragged.empty());
  EXPECT_EQ(current_brush_variant().oil_load, float(20000 / 65536.0));
  EXPECT_EQ(log->of('c'), (std::vector<Call>{{'c', 66, 20000, true}}));

  log->clear();
  Control slider;
  slider.has_fixed = true;
  slider.fixed = 22938;
  const Bytes committed =
      Recorded([&] { EXPECT_TRUE(execute_command_by_name("Set Oil Load", &slider, 0, 0)); });
  EXPECT_EQ(committed, (Bytes{0, 5, 0, 0xA8, 0, 0, 0, 0x0C, 0, 0, 0x59, 0x9A}));
  EXPECT_EQ(log->of('c'), (std::vector<Call>{{'c', 66, 22938, false}, {'c', 66, 22938, false}}));
  EXPECT_EQ(oil_slider_value(OilSlider::kLoad), 22938);

  // A value of 0.5 and above passes whole (bristling 1.0 is 65536, not 0).
  slider.fixed = 65536;
  const Bytes bristling =
      Recorded([&] { EXPECT_TRUE(execute_command_by_name("Set Oil Bristling", &slider, 0, 0)); });
  EXPECT_EQ(bristling, (Bytes{0, 5, 0, 171, 0, 0, 0, 12, 0, 1, 0, 0}));
  EXPECT_EQ(current_brush_variant().oil_bristling, 1.0f);

  // A control without a number changes nothing and records nothing.
  Control box;
  box.has_bool = true;
  const Bytes none =
      Recorded([&] { EXPECT_FALSE(execute_command_by_name("Set Oil Wetness", &box, 0, 0)); });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(oil_slider_value(OilSlider::kWetness), 32768);

  // The binder shows an attached slider its value.
  const SliderAttachProc bind = slider_attach_proc("Set Oil Bristling");
  ASSERT_NE(bind, nullptr);
  Control attached;
  bind(&attached);
  EXPECT_EQ(attached.shown, 65536);
}

TEST_F(OilControls, ASwitchCommandSetsRecordsAndTellsItsSource) {
  Control box;
  box.has_bool = true;
  box.on = true;
  const Bytes on =
      Recorded([&] { EXPECT_TRUE(execute_command_by_name("Toggle Oil Dirty Mode", &box, 0, 0)); });
  EXPECT_EQ(on, (Bytes{0, 6, 0, 0xB1, 0, 0, 0, 0x0A, 0, 1}));
  EXPECT_EQ(current_brush_variant().oil_dirty_mode, 1);
  EXPECT_EQ(log->of('s'), (std::vector<Call>{{'s', 74, 1, false}}));

  box.on = false;
  Recorded([&] { execute_command_by_name("Toggle Subtractive Color", &box, 0, 0); });
  EXPECT_EQ(current_brush_variant().oil_subtractive, 0);
  EXPECT_EQ(log->states[73], false);
  // Neither a slider nor no control at all has a state.
  Control slider;
  slider.has_fixed = true;
  for (palette_obj* control :
       {static_cast<palette_obj*>(&slider), static_cast<palette_obj*>(nullptr)})
    EXPECT_TRUE(Recorded([&] {
                  EXPECT_FALSE(execute_command_by_name("Toggle Oil Dirty Mode", control, 0, 0));
                }).empty());
  EXPECT_EQ(current_brush_variant().oil_dirty_mode, 1);
}

TEST_F(OilControls, TextLinesReadAndPrintOnOneScale) {
  struct Case {
    const char* line;
    int16_t error;
    Bytes record;
  };
  const Case cases[] = {
      {"subtractive_color checked\n", 0, {0, 6, 0, 176, 0, 0, 0, 10, 0, 1}},
      {"dirty_mode unchecked  \n", 0, {0, 6, 0, 177, 0, 0, 0, 10, 0, 0}},
      {"subtractive_color Checked\n", 14, {}},
      {"subtractive_color\n", 14, {}},
      {"dirty_mode checked 1\n", 12, {}},
      {"oil_load_slider 22938\n", 0, {0, 5, 0, 168, 0, 0, 0, 12, 0, 0, 0x59, 0x9A}},
      {"oil_wetness_slider 0x8000\n", 0, {0, 5, 0, 174, 0, 0, 0, 12, 0, 0, 0x80, 0}},
      {"oil_blend_slider 010\n", 0, {0, 5, 0, 170, 0, 0, 0, 12, 0, 0, 0, 8}},
      {"oil_trailoff_slider -1\n", 0, {0, 5, 0, 173, 0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"oil_load_slider\n", 6, {}},
      {"oil_load_slider half\n", 7, {}},
      {"oil_load_slider 5 more\n", 12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool ok = false;
    const Bytes bytes = Import(c.line, &ok);
    EXPECT_EQ(ok, c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(last_script_import_error().code, c.error);
      EXPECT_TRUE(bytes.empty());
      continue;
    }
    EXPECT_EQ(bytes, c.record);
    // What is printed reads back as the record it came from.
    const std::string printed = Export(bytes);
    EXPECT_EQ(Import(printed, &ok), c.record) << printed;
  }
  EXPECT_EQ(Export({0, 6, 0, 177, 0, 0, 0, 10, 0, 0}), "dirty_mode unchecked\n");
  EXPECT_EQ(Export({0, 5, 0, 169, 0, 0, 0, 12, 0, 0, 0x33, 0x33}), "oil_viscosity_slider 13107\n");
}

TEST_F(OilControls, PlayingARecordSetsTheValueAndRecordsItAgain) {
  current_brush_variant().oil_subtractive = 1;
  const Bytes off = {0, 6, 0, 176, 0, 0, 0, 10, 1, 0};  // 256: only the low byte counts
  EXPECT_EQ(Recorded([&] { EXPECT_TRUE(Play(off)); }), off);
  EXPECT_EQ(current_brush_variant().oil_subtractive, 0);
  EXPECT_EQ(log->of('s'), (std::vector<Call>{{'s', 73, 0, false}}));

  const Bytes clumpy = {0, 5, 0, 172, 0, 0, 0, 12, 0, 0, 0xC0, 0};
  EXPECT_EQ(Recorded([&] { EXPECT_TRUE(Play(clumpy)); }), clumpy);
  EXPECT_EQ(oil_slider_value(OilSlider::kClumpiness), 0xC000);
  EXPECT_EQ(current_brush_variant().oil_clumpiness, 0.75f);
  // A record of another size is refused and changes nothing.
  const Bytes cut = {0, 5, 0, 172, 0, 0, 0, 10, 0, 0};
  EXPECT_FALSE(Play(cut));
  EXPECT_EQ(oil_slider_value(OilSlider::kClumpiness), 0xC000);
}

TEST_F(OilControls, TheEngineKnowsEachControlOnceByNameAndIndex) {
  for (const OilSliderRow& row : oil_slider_rows()) {
    ASSERT_NE(find_command_by_name(row.script_name), nullptr) << row.script_name;
    EXPECT_EQ(parameter_entry(row.parameter)->word & kParameter32, kParameter32);
  }
  for (const OilSwitchRow& row : oil_switch_rows()) {
    ASSERT_NE(find_command_by_name(row.script_name), nullptr) << row.script_name;
    EXPECT_EQ(parameter_entry(row.parameter)->word & kParameter32, 0);
  }
  const ScriptHandler first = parameter_entry(168)->handler;
  EXPECT_FALSE(register_parameter_command(168, find_command_by_name("cut")->handler, true));
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertScriptParameterTaken});
  EXPECT_EQ(parameter_entry(168)->handler, first);
  // The script list shows each with caption 494: a slider from 0 to 1000.0,
  // a check box.
  std::vector<FieldDescriptionItem> items;
  set_field_describer([&](const FieldDescriptionItem& item, int16_t) { items.push_back(item); });
  set_describe_depth(0);
  set_describe_depth_wanted(0, true);
  const Bytes slider = {0, 5, 0, 168, 0, 0, 0, 12, 0, 0, 0x59, 0x9A};
  const Bytes box = {0, 6, 0, 177, 0, 0, 0, 10, 0, 1};
  ASSERT_TRUE(describe_script_fields(*script_command_decl_named("oil_load_slider"), slider.data(),
                                     slider.size(), 100));
  ASSERT_TRUE(describe_script_fields(*script_command_decl_named("dirty_mode"), box.data(),
                                     box.size(), 200));
  set_field_describer(nullptr);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, kFieldKindFixedStep);
  EXPECT_EQ(items[0].position, 108);
  EXPECT_EQ(items[0].minimum, 0);
  EXPECT_EQ(items[0].maximum, 0x3E80000);
  EXPECT_EQ(items[1].kind, kFieldKindBoolean16);
  EXPECT_EQ(items[1].position, 208);
  // The scripts' place-holders never replace an owner that came first.
  install_scripts_services();
  for (const char* name : {"oil_load_slider", "dirty_mode"})
    EXPECT_NE(script_command_decl_named(name)->entries.play, nullptr) << name;
}

}  // namespace oiltest
