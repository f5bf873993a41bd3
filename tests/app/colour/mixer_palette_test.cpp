// The mixer palette: presses and drags by mode, the modifier switches and
// cursors, the framework widget's entry points, the menu entry points and
// the brush-size script command.
#include "app/colour/MixerPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/CBrush.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerPad.h"
#include "app/document/palettes/PaletteRectHooks.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "app/tools/StrokeInput.h"
#include "foundation/VXTablet.h"
#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/data_source_log.h"
#include "support/script_engine.h"

using namespace bw::scriptcore;

namespace mixer_palette_test {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using Bytes = std::vector<uint8_t>;

struct Feeds : CColorMixOilPaint {
  std::vector<MixerPoint> fed;
  uint8_t FeedPoint(MixerPad& pad, const MixerPoint& p, int ch) override {
    fed.push_back(p);
    return CColorMixOilPaint::FeedPoint(pad, p, ch);
  }
};

// A window system that sends the scripted events one at a time, as the
// loops read its input: the stream then holds what a real pen has sent by
// each sample.
struct PacedDriver {
  static std::vector<bp::PointerEvent>& events() {
    static std::vector<bp::PointerEvent> e;
    return e;
  }
  static void read() {
    if (events().empty()) return;
    bp::PostPointerEvent(events().front());
    events().erase(events().begin());
  }
  static constexpr bp::DisplayDriver kDriver{&read, [](uint32_t) { read(); }, [] {},
                                             [] { return true; }};
};

class Palette : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    bp::reset_pointer_events_for_tests();
    reset_mixer_pad_for_tests();
    reset_mixer_palette_for_tests();
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
    Quarn::Brushwerk::Tools::reset_stroke_input_for_tests();
    ASSERT_EQ(mixer_pad().EnsureReady(), 0);
    // Every drag sample reaches the stroke, as from a fast pointer.
    bp::SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    bp::reset_events_for_tests();
    bp::reset_pointer_events_for_tests();
    reset_mixer_pad_for_tests();
    reset_mixer_palette_for_tests();
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
    Quarn::Brushwerk::Tools::reset_stroke_input_for_tests();
    bp::SetDisplayDriver(nullptr);
    PacedDriver::events().clear();
  }
  static void Drag(int32_t h, int32_t v, uint32_t kind = bp::kMouseDragged) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    bp::PostPointerEvent(e);
  }
  static size_t Painted() {
    const uint32_t* px = mixer_pad().GetPixels();
    size_t n = 0;
    for (size_t i = 0; i < size_t(kMixerPadSize) * kMixerPadSize; ++i) n += px[i] != 0;
    return n;
  }
  // A 200 x 200 palette rectangle at the window's origin: at scale 1 and
  // the middle pan its corner shows pad pixel (700, 700).
  palette_rect_item palette{nullptr, nullptr, QDRect{0, 0, 200, 200}};
};

TEST_F(Palette, TheLeadInFeedsUpToSixPointsAlongTheLastFivePixels) {
  const struct {
    float distance;
    size_t fed;
    float first_x;
  } cases[] = {{3.7f, 4, 400.0f}, {20.0f, 6, 415.0f}, {0.5f, 0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Feeds tool;
    ASSERT_EQ(mixer_lead_in(tool, {400.0f + c.distance, 400}, 0), 0);
    ASSERT_EQ(tool.fed.size(), c.fed);
    if (c.fed == 0) continue;
    EXPECT_NEAR(tool.fed.front().x, c.first_x, 1e-4);
    EXPECT_NEAR(tool.fed.back().x, 400.0f + c.distance, 1e-4);
  }
}

TEST_F(Palette, ModifierKeysSwitchTheToolWhileTheyAreHeld) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.GetMode(), kMixerPaint);
  const uint16_t option = bp::kModifierOption, command = bp::kModifierCommand;
  const struct {
    uint16_t modifiers;
    bool space;
    int32_t cursor;
    int32_t mode;
  } steps[] = {
      {option, false, 204, kMixerSampleColour},
      {0, false, 206, kMixerPaint},
      {command, false, 215, kMixerSmear},
      {0, false, 206, kMixerPaint},
      {uint16_t(command), true, 208, kMixerZoom},
      {uint16_t(command | option), true, 209, kMixerZoom},
      {0, true, 205, kMixerPan},
      {0, false, 206, kMixerPaint},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.cursor);
    EXPECT_EQ(mixer_adjust_cursor(s.modifiers, s.space), s.cursor);
    EXPECT_EQ(pad.GetMode(), s.mode);
  }
  EXPECT_EQ(mixer_saved_mode(), kMixerNoMode);
  // From the smear tool, Command gives the paint tool.
  pad.SetMode(kMixerSmear);
  EXPECT_EQ(mixer_adjust_cursor(command, false), 206);
  EXPECT_EQ(mixer_adjust_cursor(0, false), 215);
}

TEST_F(Palette, APaintPressStrokesThePadWhereThePointerGoes) {
  Drag(80, 60);
  Drag(110, 70);
  Drag(150, 80);
  Drag(150, 80, bp::kMouseUp);
  ASSERT_EQ(mixer_mouse_down(&palette, QDPoint{50, 50}, 0, 0), 0);
  EXPECT_GT(Painted(), 200u);
  const uint32_t* px = mixer_pad().GetPixels();
  EXPECT_NE(px[size_t(765) * kMixerPadSize + 800], 0u) << "between the samples";
  EXPECT_EQ(px[size_t(700) * kMixerPadSize + 700], 0u);
  EXPECT_TRUE(mixer_modified_flag());
  EXPECT_EQ(mixer_mouse_down(nullptr, QDPoint{50, 50}, 0, 0), 6);
}

TEST_F(Palette, PaintInvalidatesWhatChangedInThePalettesWindow) {
  bp::WindowRef window = bp::NewWindow({100, 100, 400, 400}, "Mixer", true, 0, true, false, 0);
  palette.window = window;
  ASSERT_TRUE(window->update_region.empty());
  Drag(60, 50, bp::kMouseUp);
  ASSERT_EQ(mixer_mouse_down(&palette, QDPoint{50, 50}, 0, 0), 0);
  EXPECT_FALSE(window->update_region.empty());
  EXPECT_EQ(mixer_pad().View(), &palette);
  mixer_pad().SetView(nullptr);
  bp::DisposeWindow(window);
}

// A pen press takes its samples from the one stream of pen samples, and
// their pressure through the stroke input's curve (the square, until the
// brush-tracking settings say otherwise): half pressure paints a quarter.
// A mouse press on the same palette keeps to the mouse.
TEST_F(Palette, PenSamplesReachTheStrokeThroughThePressureCurve) {
  namespace tools = Quarn::Brushwerk::Tools;
  reset_tablet_for_tests();
  std::unique_ptr<TVXTablet> tablet(CreateTablet());
  tools::set_stroke_input_tablet(tablet.get());
  const auto pen = [](uint32_t kind, int32_t h, double t) {
    bp::PointerEvent e;
    e.eventClass = bp::PointerEventClass::Mouse;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = 50;
    e.timeSeconds = t;
    e.hasSubPixelLocation = true;
    e.x = float(h) + 0.5f;
    e.y = 50.25f;
    e.tabletEventType = bp::kTabletPoint;
    e.hasPoint = true;
    e.point.pressure = 0.5f;
    e.point.deviceID = 3;
    return e;
  };
  bp::PointerEvent near;
  near.eventClass = bp::PointerEventClass::Tablet;
  near.kind = bp::kTabletProximity;
  near.tabletEventType = bp::kTabletProximity;
  near.hasProximity = true;
  near.proximity.deviceID = 3;
  near.proximity.pointerType = 1;
  near.proximity.capabilityMask = 0x400;  // pressure
  near.proximity.enterProximity = 1;
  bp::PostPointerEvent(near);
  // The event loop has dispatched the press that reaches the palette.
  bp::PostPointerEvent(pen(bp::kMouseDown, 50, 1.0));
  while (bp::DispatchNextPointerEvent()) {
  }
  for (int i = 1; i <= 6; ++i)
    PacedDriver::events().push_back(pen(bp::kMouseDragged, 50 + 10 * i, 1.0 + i / 60.0));
  PacedDriver::events().push_back(pen(bp::kMouseUp, 110, 1.2));
  bp::SetDisplayDriver(&PacedDriver::kDriver);
  MixerPress press;
  press.when = bp::EventTimeTicks(1.0);
  press.where = QDPoint{50, 50};
  ASSERT_EQ(mixer_palette_click(&palette, press), 1);
  const CColorMixToolBase::Channel& c = mixer_pad().Oil().channel(0);
  EXPECT_GT(c.steps, 3);
  EXPECT_NEAR(c.last.pressure, 0.25f, 0.001f);
  EXPECT_NEAR(c.last.x, 700.0f + 110.5f, 0.01f) << "the release's place between pixels";
  EXPECT_EQ(bp::PendingPointerEventCount(), 0u);
  bp::SetDisplayDriver(nullptr);

  // A mouse press, paired with the stream or not: the mouse's places, no
  // pressure.
  for (const bool paired : {true, false}) {
    SCOPED_TRACE(paired);
    bp::PointerEvent down;
    down.kind = bp::kMouseDown;
    down.hasLocation = true;
    down.h = down.v = 50;
    down.timeSeconds = paired ? 2.0 : 3.0;
    bp::PostPointerEvent(down);
    while (bp::DispatchNextPointerEvent()) {
    }
    Drag(80, 60);
    Drag(90, 60, bp::kMouseUp);
    press.when = paired ? bp::EventTimeTicks(2.0) : 999;
    ASSERT_EQ(mixer_palette_click(&palette, press), 1);
    EXPECT_EQ(c.last.pressure, 0.0f);
    EXPECT_NEAR(c.last.x, 790.0f, 0.01f);
    EXPECT_EQ(bp::PendingPointerEventCount(), 0u);
  }
  tools::reset_stroke_input_for_tests();
  tablet.reset();
  reset_tablet_for_tests();
}

TEST_F(Palette, ZoomAndSampleModesActOnThePress) {
  MixerPad& pad = mixer_pad();
  pad.SetMode(kMixerZoom);
  ASSERT_EQ(mixer_mouse_down(&palette, QDPoint{5, 5}, 0, 0), 0);
  EXPECT_EQ(pad.GetScale(), 2.0f);
  ASSERT_EQ(mixer_mouse_down(&palette, QDPoint{5, 5}, bp::kModifierControl, 0), 0);
  EXPECT_EQ(pad.GetScale(), 1.0f) << "Control zooms out";

  pad.GetPixels()[size_t(710) * kMixerPadSize + 720] = 0xFF102030u;
  pad.SetMode(kMixerSampleColour);
  Drag(20, 10, bp::kMouseUp);
  ASSERT_EQ(mixer_mouse_down(&palette, QDPoint{10, 20}, 0, 0), 0);
  EXPECT_EQ(current_colour_slot().rgb, 0x102030u);
}

TEST_F(Palette, SpaceBarClicksZoomAndPan) {
  MixerPad& pad = mixer_pad();
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  MixerPress press;
  press.where = {20, 20};
  press.modifiers = bp::kModifierCommand;
  EXPECT_EQ(mixer_palette_click(&palette, press), 1);
  EXPECT_EQ(pad.GetScale(), 2.0f);
  press.modifiers = bp::kModifierCommand | bp::kModifierOption;
  EXPECT_EQ(mixer_palette_click(&palette, press), 1);
  EXPECT_EQ(pad.GetScale(), 1.0f);
  // A pan drag to the left moves the view right.
  press.modifiers = 0;
  Drag(10, 20);
  Drag(10, 20, bp::kMouseUp);
  bp::EventRecord key;
  key.what = bp::kAutoKeyEvent;
  key.message = ' ';
  bp::PostEvent(key);
  EXPECT_EQ(mixer_palette_click(&palette, press), 1);
  EXPECT_EQ(bp::PendingEventCount(), 0u) << "the repeating space bar was dropped";
  EXPECT_GT(pad.GetPan().x, 0.5f);
  EXPECT_EQ(pad.GetPan().y, 0.5f);
  EXPECT_EQ(pad.Panning(), 0);
}

TEST_F(Palette, TheFrameworkWidgetPaintsOnlyWithThePaintTool) {
  MixerPad& pad = mixer_pad();
  pad.SetMode(kMixerSmear);
  EXPECT_EQ(mixer_control_press(300, 300, 2), 1);
  EXPECT_EQ(mixer_control_drag(340, 300, 2), 1);
  EXPECT_EQ(mixer_control_release(340, 300, 2), 1);
  EXPECT_EQ(Painted(), 0u);
  EXPECT_FALSE(mixer_modified_flag());

  pad.SetMode(kMixerPaint);
  EXPECT_EQ(mixer_control_press(300, 300, 2), 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(mixer_control_drag(300.0f + 5 * i, 300, 2), 1);
  EXPECT_EQ(mixer_control_release(350, 300, 2), 1);
  EXPECT_GT(Painted(), 100u);
  EXPECT_TRUE(mixer_modified_flag());
  EXPECT_EQ(pad.Oil().channel(0).strokes, 0) << "the widget's own channel";
  EXPECT_EQ(mixer_control_press(-1, 300, 2), 1) << "outside the pad: nothing";
}

class Commands : public Palette {
 protected:
  void SetUp() override {
    Palette::SetUp();
    reset_menus_for_tests();
    bwtest::InstallScriptEngine();
    register_mixer_commands();
    ASSERT_TRUE(InitScriptEngine());
  }
  void TearDown() override {
    reset_menus_for_tests();
    Palette::TearDown();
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
};

TEST_F(Commands, ReplayingTheBrushSizeSetsBothTools) {
  set_mixer_brush_size_value(10 << 16);
  mixer_set_brush_size();
  ASSERT_EQ(mixer_pad().Smear().GetSize(), 10.0f);
  bool ok = false;
  const Bytes record = Import("mixer_brush_size_slider 0x180000\n", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(record, (Bytes{0, 5, 0, 165, 0, 0, 0, 12, 0, 0x18, 0, 0}));
  EXPECT_EQ(Export(record), "mixer_brush_size_slider 1572864\n");
  const ScriptCommandDecl* decl = script_command_decl_of_parameter(165);
  ASSERT_NE(decl, nullptr);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(mixer_pad().Oil().GetSize(), 24.0f);
  EXPECT_EQ(mixer_pad().Smear().GetSize(), 24.0f);
  EXPECT_EQ(mixer_brush_size(), 0x180000);
  // A cut record, and sizes below a pixel or beyond the pad, are refused.
  const Bytes refused[] = {{0, 5, 0, 165, 0, 0, 0, 10, 0, 0},
                           {0, 5, 0, 165, 0, 0, 0, 12, 0, 0, 0x80, 0},
                           {0, 5, 0, 165, 0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xFF},
                           {0, 5, 0, 165, 0, 0, 0, 12, 0x7F, 0xFF, 0, 0}};
  for (const Bytes& r : refused)
    EXPECT_FALSE(decl->entries.play(r.data(), r.size(), ScriptPlayback{}));
  EXPECT_EQ(mixer_pad().Oil().GetSize(), 24.0f);
  EXPECT_FALSE(Import("mixer_brush_size_slider big\n", &ok).size() > 0 && ok);
}

TEST_F(Commands, TheMenuEntryPointsChangeThePadAndMarkItChanged) {
  MixerPad& pad = mixer_pad();
  pad.GetPixels()[5] = 0xFF000000u;
  mixer_swatches().SetSwatch(0, 0x123456);
  ASSERT_TRUE(menus::run_named_entry_point("clear_mixer_pad").has_value());
  EXPECT_EQ(pad.GetPixels()[5], 0u);
  EXPECT_TRUE(mixer_modified_flag());
  menus::run_named_entry_point("reset_mixer_colors");
  EXPECT_EQ(mixer_swatches().GetSwatch(0), 0xE01D2Du);

  EXPECT_EQ(menus::ask_named_entry_point("subtractive_mixing", {}, -1), 0);
  menus::run_named_entry_point("toggle_subtractive_mixing");
  EXPECT_EQ(menus::ask_named_entry_point("subtractive_mixing", {}, -1), 1);
  EXPECT_TRUE(pad.Smear().IsSubtractive());
  EXPECT_EQ(menus::ask_named_entry_point("dirty_brush_mode", {}, -1), 0);
  menus::run_named_entry_point("toggle_dirty_brush_mode");
  EXPECT_EQ(menus::ask_named_entry_point("dirty_brush_mode", {}, -1), 1);
}

// The current brush model of a brush-model variant takes up each of the
// mixer's two switches; other variants' models are left alone.
struct CountingModel : CBrush {
  explicit CountingModel(engine_context* c) : CBrush(7, c) {}
  void Reset() override { ++resets; }
  void Attach(PaintTarget*, PaintTarget*, stroke_settings*) override {}
  void PaintSegment(const stroke_point*, const stroke_point*, uint8_t, uint8_t, uint8_t) override {}
  void EndStroke(IntRect*) override {}
  EnginePixel GetPaintColor() override { return 0; }
  void ReloadColor() override {}
  int resets = 0;
};

TEST_F(Commands, MixerSwitchesResetTheCurrentBrushModel) {
  ASSERT_TRUE(register_engine_globals());
  BuildBrushTable();
  engine_context* context = current_engine_context();
  ASSERT_NE(context, nullptr);
  brush_variant* variant = engine_current_variant();
  ASSERT_NE(variant, nullptr);
  CountingModel model(context);
  context->current_brush = &model;
  variant->dab_type = 7;
  menus::run_named_entry_point("toggle_dirty_brush_mode");
  menus::run_named_entry_point("toggle_subtractive_mixing");
  EXPECT_EQ(model.resets, 2);
  variant->dab_type = 3;
  menus::run_named_entry_point("toggle_dirty_brush_mode");
  EXPECT_EQ(model.resets, 2);
  context->current_brush = nullptr;
}

}  // namespace mixer_palette_test
