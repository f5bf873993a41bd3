// The colour picker palette: swatch frames, the info box, the ring,
// triangle and bar geometry and drags, the markers, the sliders, the
// dropper and the procedures bound by name.
#include "app/colour/ColourPicker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteProcedures.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/DocEventContext.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/fonts.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "support/canvas_ptr.h"
#include "support/data_source_log.h"

namespace colour_picker_test {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

// The colour records written to the recording, as (current, rgb).
std::vector<std::pair<bool, uint32_t>> g_recorded;

std::array<int16_t, 4> sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

// A block of w x h pixels as the draw procedures get it.
struct Block {
  Block(int16_t w, int16_t h, uint32_t fill = 0x12345678u)
      : pixels(size_t(w) * size_t(h), fill), ref{QDRect{0, 0, h, w}, nullptr} {
    ref.data = reinterpret_cast<uint8_t*>(pixels.data());
  }
  uint32_t at(int r, int c) const {
    return pixels[size_t(r) * size_t(ref.bounds.right) + size_t(c)];
  }
  std::vector<uint32_t> pixels;
  PixelBlockRef ref;
};

class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    bp::reset_pointer_events_for_tests();
    bp::SetMouseCoalescingEnabled(false);
    reset_engine_host_for_tests();
    reset_current_colours_for_tests();
    reset_colour_picker_for_tests();
    g_recorded.clear();
    install_seam_member(&DocumentScriptServices::write_script_field, [](const void* data,
                                                                        int32_t size, int16_t) {
      ASSERT_EQ(size, 12);
      const auto* b = static_cast<const uint8_t*>(data);
      g_recorded.push_back({(b[3] & 1) != 0, uint32_t(b[9]) << 16 | uint32_t(b[10]) << 8 | b[11]});
    });
    reset_colors();
  }
  void TearDown() override {
    install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
    bp::reset_events_for_tests();
    bp::reset_pointer_events_for_tests();
    reset_colour_picker_for_tests();
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
  }
  static void Post(int32_t h, int32_t v, uint32_t kind = bp::kMouseDragged) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    bp::PostPointerEvent(e);
  }
  static bp::EventRecord Press(int32_t h, int32_t v, uint16_t modifiers = 0) {
    bp::EventRecord e;
    e.what = bp::kMouseDown;
    e.h = h;
    e.v = v;
    e.modifiers = modifiers;
    return e;
  }
};

// ---- Swatches and the info box ----

TEST_F(Picker, TheEditedSlotsSwatchHasATwoPixelFrameAndTheOtherOnePixel) {
  set_current_and_background_colors(0x00102030, 0x00405060);
  for (const bool background_edited : {false, true}) {
    if (background_edited) make_background_color_edited();
    Block current(8, 6), background(8, 6);
    bool dimmed = true;
    draw_current_color_swatch(current.ref, 2, &dimmed);
    draw_background_color_swatch(background.ref, 2, nullptr);
    EXPECT_FALSE(dimmed) << "a swatch is never dimmed";
    const Block& edited = background_edited ? background : current;
    const Block& other = background_edited ? current : background;
    const uint32_t edited_colour = background_edited ? 0x00405060u : 0x00102030u;
    const uint32_t other_colour = background_edited ? 0x00102030u : 0x00405060u;
    SCOPED_TRACE(background_edited ? "background edited" : "current edited");
    // Row 1 is frame for the edited swatch, colour inside the other's frame.
    EXPECT_EQ(edited.at(1, 3), 0u);
    EXPECT_EQ(other.at(1, 1), other_colour);
    EXPECT_EQ(other.at(1, 0), 0u);
    EXPECT_EQ(edited.at(2, 1), 0u);
    EXPECT_EQ(edited.at(2, 2), edited_colour);
    EXPECT_EQ(edited.at(2, 6), 0u);
    EXPECT_EQ(other.at(4, 6), other_colour);
    EXPECT_EQ(other.at(5, 3), 0u);
  }
}

TEST_F(Picker, OnlyPhaseTwoDrawsAndTheFlatSwatchIsThePaintColour) {
  set_current_color(0x00abcdef, false);
  Block block(4, 3);
  draw_flat_color_swatch(block.ref, 1, nullptr);
  EXPECT_EQ(block.at(0, 0), 0x12345678u);
  draw_flat_color_swatch(block.ref, 2, nullptr);
  for (uint32_t p : block.pixels) EXPECT_EQ(p, 0x00abcdefu);
  draw_color_info(block.ref, 2, nullptr);
  EXPECT_EQ(block.at(2, 3), 0x00ffffffu);
}

// With the engine's colour variability installed and active, the variable
// swatch shows a fresh varied colour in every pixel and the current swatch
// varied colours inside its frame; the generator strokes draw from is left
// as it was.
TEST_F(Picker, TheVariableSwatchesShowTheEnginesColourVariability) {
  static int applied;
  static bool active, works_on_hls;
  applied = 0;
  active = true;
  works_on_hls = false;
  engine_host_store().colour_variability_proc = [](int16_t op, void*, uint32_t* c) -> uint8_t {
    if (op == 2) return active ? 1 : 0;
    if (op == 1) return works_on_hls ? 1 : 0;
    ++applied;
    *c = works_on_hls ? *c : (*c & 0x00FFFF00u) | uint32_t(random16() & 0xFF);
    return 1;
  };
  set_current_color(0x00204060, false);
  random_state_a = {12345, 1};
  Block variable(4, 3);
  draw_variable_color_swatch(variable.ref, 2, nullptr);
  EXPECT_EQ(applied, 12) << "one fresh colour a pixel";
  EXPECT_EQ(random_state_a.state, 12345) << "painting's sequence is left alone";
  int differing = 0;
  for (uint32_t p : variable.pixels) {
    EXPECT_EQ(p & 0xFFFFFF00u, 0x00204000u);
    differing += p != variable.pixels[0];
  }
  EXPECT_GT(differing, 0);

  applied = 0;
  Block current(8, 6);
  draw_current_color_swatch(current.ref, 2, nullptr);
  EXPECT_EQ(applied, 2 * 4) << "the inner 4 x 2 pixels only";
  EXPECT_EQ(current.at(1, 1), 0u) << "the frame stays black";

  // Through the HLS form: the hook's answer goes back through hls_to_rgb.
  works_on_hls = true;
  applied = 0;
  draw_variable_color_swatch(variable.ref, 2, nullptr);
  EXPECT_EQ(variable.at(0, 0), hls_to_rgb(rgb_to_hls(0x00204060)) & 0x00FFFFFFu);
  active = false;
  draw_variable_color_swatch(variable.ref, 2, nullptr);
  EXPECT_EQ(applied, 12) << "inactive: the plain colour";
  EXPECT_EQ(variable.at(2, 3), 0x00204060u);
  engine_host_store().colour_variability_proc = nullptr;
  ResetRandomGenerators();
}

TEST_F(Picker, InfoBoxModesCycleAndShowTheEditedColour) {
  set_current_color(0x00ff0080, false);
  EXPECT_EQ(color_info_mode(), 0);
  const std::array<ColourInfoLine, 3> percent = color_info_lines();
  EXPECT_EQ(percent[0].v, 10);
  EXPECT_EQ(percent[2].v, 28);
  const uint32_t hls = rgb_to_hls(0x00ff0080);
  EXPECT_EQ(percent[1].value, std::to_string(((hls >> 16) & 0xFF) * 100 / 255) + "%");
  EXPECT_EQ(percent[0].value.size(), 4u);

  const bp::EventRecord plain = Press(0, 0);
  const bp::EventRecord shift = Press(0, 0, uint16_t(bp::kModifierShift));
  cycle_color_info_mode(&plain);
  EXPECT_EQ(color_info_mode(), 1);
  EXPECT_EQ(color_info_lines()[0].value, "255");
  EXPECT_EQ(color_info_lines()[1].value, "0  ");
  cycle_color_info_mode(&shift);
  EXPECT_EQ(color_info_mode(), 2);
  EXPECT_EQ(color_info_lines()[2].value, " 80");
  cycle_color_info_mode(&shift);
  EXPECT_EQ(color_info_mode(), 0) << "any click from hexadecimal returns to percentages";
  cycle_color_info_mode(&shift);
  cycle_color_info_mode(&plain);
  EXPECT_EQ(color_info_mode(), 0);
  cycle_color_info_mode(nullptr);
  cycle_color_info_mode(nullptr);
  EXPECT_EQ(color_info_mode(), 0) << "plain clicks toggle 0 and 1";
}

// The info box's lines are drawn, not only filled white: the label column
// and the value column show dark text on rows above each baseline, and the
// pixels stay opaque.
TEST_F(Picker, TheInfoBoxDrawsItsThreeLinesInBlackOnWhite) {
  if (bp::MatchFontFace(bp::FontFamilyName(bp::SystemFontFamily()), false, false) < 0)
    GTEST_SKIP() << "no theme font";
  set_current_color(0x00ff0080, false);
  const auto dark_in = [](const Block& b, int left, int right, int baseline) {
    for (int r = baseline - 8; r <= baseline; ++r)
      for (int c = left; c < right; ++c)
        if ((b.at(r, c) & 0xFF) < 0x80) return true;
    return false;
  };
  Block block(48, 32);
  draw_color_info(block.ref, 2, nullptr);
  for (const ColourInfoLine& line : color_info_lines()) {
    SCOPED_TRACE(line.v);
    EXPECT_TRUE(dark_in(block, 2, 12, line.v)) << "label";
    EXPECT_TRUE(dark_in(block, 13, 40, line.v)) << "value";
  }
  EXPECT_EQ(block.at(31, 47), 0x00ffffffu) << "below the last line";
  for (uint32_t p : block.pixels) ASSERT_EQ(p >> 24, 0u);
}

// The colours palette's menu item "Display as HSV" clicks the info box with
// the menu record's modifiers, and its text follows the mode.
TEST_F(Picker, TheDisplayAsMenuItemClicksTheInfoBox) {
  menus::reset_named_entry_points_for_tests();
  register_colour_picker_procedures();
  EXPECT_EQ(menus::ask_named_entry_point("color_square_mode", {}, -1), 0);
  menus::run_named_entry_point("toggle_hsv_rgb_square", {0});
  EXPECT_EQ(color_info_mode(), 1);
  menus::run_named_entry_point("toggle_hsv_rgb_square", {int32_t(bp::kModifierShift)});
  EXPECT_EQ(color_info_mode(), 2);
  EXPECT_EQ(menus::ask_named_entry_point("color_square_mode", {}, -1), 2);
  menus::run_named_entry_point("toggle_hsv_rgb_square", {0});
  EXPECT_EQ(color_info_mode(), 0);
  menus::reset_named_entry_points_for_tests();
  menus::reset_palette_procedures_for_tests();
}

// The items bound to command states 104 (the info box) and 171 (the
// colour values) say which form choosing them shows; the colour set's
// "Display as RGB" item switches the values through "set_hsv_display".
TEST_F(Picker, TheDisplayAsLabelsNameTheOtherForm) {
  reset_menus_for_tests();
  bp::reset_menu_manager_for_tests();
  register_colour_picker_procedures();
  bp::MenuRef m = bp::NewMenu(40, "Colours");
  bp::AppendMenuItemText(m, "info");
  bp::AppendMenuItemText(m, "values");
  bp::InsertMenu(m, 0);
  menus::bind_menu_commands(m);
  menus::CommandMenuRecord* record = menus::find_command_menu(40);
  menus::add_binding_to_condition(104, menus::new_command_binding(record, 1, 0, 0, nullptr));
  menus::add_binding_to_condition(171, menus::new_command_binding(record, 2, 0, 0, nullptr));
  auto texts = [m] {
    menus::update_all_command_states();
    return std::pair{bp::GetMenuItemText(m, 1), bp::GetMenuItemText(m, 2)};
  };
  const std::string rgb = TVXStringUTF8(menus::general_label(L"Display as RGB")).ToStdString();
  const std::string hsv = TVXStringUTF8(menus::general_label(L"Display as HSV")).ToStdString();
  EXPECT_EQ(texts(), std::pair(rgb, hsv));  // info in percent, values in RGB
  const struct {
    int32_t shift;  // Shift-click on the info box
    std::string info;
  } clicks[] = {{0, hsv}, {0, rgb}, {int32_t(bp::kModifierShift), hsv}};
  for (const auto& c : clicks) {
    menus::run_named_entry_point("toggle_hsv_rgb_square", {c.shift});
    EXPECT_EQ(texts().first, c.info) << color_info_mode();
  }
  EXPECT_EQ(menus::ask_named_entry_point("hsv_display", {}, -1), 0);
  EXPECT_EQ(menus::run_named_entry_point("set_hsv_display", {1}), 1);
  EXPECT_TRUE(is_slider_mode_hsv());
  EXPECT_EQ(menus::ask_named_entry_point("hsv_display", {}, -1), 1);
  EXPECT_EQ(texts().second, rgb);
  menus::run_named_entry_point("set_hsv_display", {0});
  EXPECT_FALSE(is_slider_mode_hsv());
  EXPECT_EQ(texts().second, hsv);
  reset_menus_for_tests();
  bp::reset_menu_manager_for_tests();
}

// ---- Geometry ----

TEST_F(Picker, RingHuesAreMeasuredClockwiseFromStraightDown) {
  EXPECT_EQ(hue_ring_hue(60, 50, 50, 50), 192) << "right";
  EXPECT_EQ(hue_ring_hue(50, 40, 50, 50), 128) << "up";
  EXPECT_EQ(hue_ring_hue(50, 60, 50, 50), 0) << "down";
  EXPECT_EQ(hue_ring_hue(40, 50, 50, 50), 64) << "left";
}

TEST_F(Picker, TriangleSamplesFollowTheGreyAxisAndTheEdges) {
  struct Case {
    int32_t x, y;
    uint8_t s, l;
  };
  const Case cases[] = {
      {100, 50, 255, 128},                       // the right corner
      {0, 0, 0, 255},      {-5, -5, 0, 255},     // white at the top
      {0, 100, 0, 0},      {-3, 120, 0, 0},      // black at the bottom
      {0, 50, 0, 128},                           // mid grey
      {50, 50, 127, 128},  {200, 50, 255, 128},  // beyond the corner
      {100, 0, 255, 153},                        // projected onto the upper edge
  };
  for (const Case& c : cases) {
    const TriangleSample s = triangle_sample(c.x, c.y, 101, 101);
    EXPECT_EQ(int(s.saturation), int(c.s)) << c.x << "," << c.y;
    EXPECT_EQ(int(s.lightness), int(c.l)) << c.x << "," << c.y;
  }
  // Too small a picture has no triangle rather than a division by zero.
  EXPECT_EQ(triangle_sample(3, 0, 5, 1).saturation, 0);
}

TEST_F(Picker, HueBarMapsItsEndsToZeroAndTwoFiftyFive) {
  const QDRect bar{10, 20, 18, 276};  // 256 wide
  EXPECT_EQ(hue_bar_hue(bar, 20, 12), 0);
  EXPECT_EQ(hue_bar_hue(bar, 275, 12), 255);
  EXPECT_EQ(hue_bar_hue(bar, 400, 12), 255) << "clamped";
  const QDRect vertical{0, 0, 101, 8};
  EXPECT_EQ(hue_bar_hue(vertical, 3, 100), 255);
  EXPECT_EQ(hue_bar_hue(QDRect{0, 0, 1, 1}, 0, 0), 0) << "a one-pixel bar";
}

// ---- Drags ----

TEST_F(Picker, ARingDragSetsTheHueLiveAndRecordsOnceOnRelease) {
  set_current_color(0x00ff0000, false);  // red, hue 85
  g_recorded.clear();
  Block ring(101, 101, 0);
  ring.pixels[0] = 0xFF000000u;  // a transparent corner
  PickerControl control{QDRect{0, 0, 101, 101}, ring.ref, {}};
  EXPECT_FALSE(track_hue_ring(control, Press(0, 0))) << "transparent pixel";
  EXPECT_FALSE(track_hue_ring(control, Press(150, 50))) << "outside";
  EXPECT_EQ(current_colour_slot().rgb, 0x00ff0000u);

  // Press right of the centre (50, 50), then drag to straight above it.
  // While it is dragged the current swatch shows the new colour left and
  // the colour the drag began from right.
  bool tracked_during_drag = false;
  Block swatch(12, 6);
  Post(50, 20);
  Post(50, 20, bp::kMouseUp);
  bwtest::DataSourceLog log;
  log.on_call = [&](const bwtest::DataSourceLog::Call&) {
    if (tracked_during_drag || !current_colour_tracking()) return;
    tracked_during_drag = true;
    draw_current_color_swatch(swatch.ref, 2, nullptr);
  };
  ASSERT_TRUE(track_hue_ring(control, Press(90, 49)));
  EXPECT_EQ(edited_colour_slot().hls >> 24, 128u);
  EXPECT_EQ(current_colour_slot().rgb, hls_to_rgb(current_colour_slot().hls));
  ASSERT_TRUE(tracked_during_drag);
  EXPECT_EQ(tracking_start_colour(), 0x00ff0000u);
  EXPECT_EQ(swatch.at(2, 9), 0x00ff0000u) << "the start colour";
  EXPECT_NE(swatch.at(2, 5), 0x00ff0000u) << "the new colour";
  EXPECT_EQ(swatch.at(2, 1), 0u);
  EXPECT_FALSE(current_colour_tracking());
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(g_recorded[0], (std::pair<bool, uint32_t>{true, current_colour_slot().rgb}));
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  EXPECT_EQ(main, current_colour_slot().rgb);
}

TEST_F(Picker, ARingPressThatKeepsTheHueNotifiesNothingLive) {
  set_current_color(hls_to_rgb(0xC0ff8000u), false);  // hue 192: right
  ASSERT_EQ(edited_colour_slot().hls >> 24, 192u);
  Block ring(101, 101, 0);
  PickerControl control{QDRect{0, 0, 101, 101}, ring.ref, {}};
  bwtest::DataSourceLog log;
  int during_drag = 0;
  log.on_call = [&](const bwtest::DataSourceLog::Call&) {
    during_drag += current_colour_tracking();
  };
  Post(96, 50);
  Post(96, 50, bp::kMouseUp);
  ASSERT_TRUE(track_hue_ring(control, Press(95, 49)));
  EXPECT_EQ(during_drag, 0);
  EXPECT_FALSE(log.calls.empty()) << "the release reports";
}

TEST_F(Picker, ATriangleDragOfTheBackgroundChangesOnlyTheBackground) {
  make_background_color_edited();
  g_recorded.clear();
  Block triangle(101, 101, 0);
  PickerControl control{QDRect{10, 10, 111, 111}, triangle.ref, {}};
  Post(111, 61);  // x 100, y 50: the full-saturation corner
  Post(111, 61, bp::kMouseUp);
  ASSERT_TRUE(track_color_triangle(control, Press(11, 11)));
  // White's hue (0) at full saturation and half lightness; the RGB sliders
  // keep the RGB and recompute the HLS from it.
  const ColourSlot bg = background_colour_slot();
  EXPECT_EQ(bg.rgb, hls_to_rgb(0x00ff8000u));
  EXPECT_EQ(bg.hls, rgb_to_hls(bg.rgb));
  EXPECT_EQ(current_colour_slot().rgb, 0u) << "the current colour stays black";
  EXPECT_FALSE(current_colour_tracking()) << "only a drag of the current colour tracks";
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_FALSE(g_recorded[0].first);
}

// ---- Triangle picture and markers ----

TEST_F(Picker, TheTriangleIsRenderedForTheEditedHueAndLeavesTheRestAlone) {
  set_current_color(0x00ff0000, false);
  Block triangle(101, 101, 0xFF000000u);
  PickerControl control{QDRect{0, 0, 101, 101}, triangle.ref, {}};
  ASSERT_TRUE(render_color_triangle(control));
  EXPECT_EQ(triangle.at(0, 0), 0x00ffffffu) << "white tip";
  EXPECT_EQ(triangle.at(100, 0), 0x00000000u) << "black tip";
  EXPECT_EQ(triangle.at(50, 100), hls_to_rgb((current_colour_slot().hls & 0xFF000000u) | 0xff7f00u))
      << "full saturation at the corner (row 50 has L 127)";
  EXPECT_EQ(triangle.at(0, 1), 0xFF000000u) << "right of the row's extent";
  EXPECT_EQ(triangle.at(25, 51), 0xFF000000u);

  Block thin(10, 2);
  PickerControl too_small{QDRect{0, 0, 2, 10}, thin.ref, {}};
  EXPECT_FALSE(render_color_triangle(too_small));
  PickerControl unloaded{QDRect{0, 0, 101, 101}, {}, {}};
  EXPECT_FALSE(render_color_triangle(unloaded));
}

TEST_F(Picker, MarkersFollowTheEditedColourAndKeepTheirSize) {
  set_current_color(hls_to_rgb(0x00ff8000u), false);  // hue 0: below the centre
  PickerControl ring{QDRect{0, 0, 100, 100}, {}, QDRect{0, 0, 6, 8}};
  place_hue_ring_marker(ring);
  // Centre (50, 50), radius 41: (49, 91), the marker centred on it.
  EXPECT_EQ(sides(ring.marker), (std::array<int16_t, 4>{88, 45, 94, 53}));

  PickerControl bar{QDRect{10, 20, 18, 276}, {}, QDRect{0, 0, 4, 6}};
  place_hue_bar_marker(bar);
  EXPECT_EQ(sides(bar.marker), (std::array<int16_t, 4>{14, 17, 18, 23}));

  Block picture(101, 101);
  set_current_color(0x00ffffff, false);  // white: the top tip
  PickerControl triangle{QDRect{5, 5, 106, 106}, picture.ref, QDRect{0, 0, 4, 4}};
  place_triangle_marker(triangle);
  EXPECT_EQ(sides(triangle.marker), (std::array<int16_t, 4>{3, 3, 7, 7}));
}

// ---- Sliders ----

TEST_F(Picker, SliderValuesRoundToTheNearestWholeNumber) {
  struct Case {
    int32_t value;
    uint32_t channel;
  };
  for (const Case c : {Case{127 * 65536 + 32768, 128}, Case{int32_t(127.49 * 65536), 127},
                       Case{255 << 16, 255}, Case{0, 0}}) {
    *color_slider_value(0) = c.value;
    *color_slider_value(1) = 0;
    *color_slider_value(2) = 0;
    apply_color_sliders();
    EXPECT_EQ(current_colour_slot().rgb, c.channel << 16) << c.value;
  }
}

TEST_F(Picker, HsvSlidersShowAndSetHueSaturationLightness) {
  bwtest::DataSourceLog log;
  set_current_color(0x00ff0000, false);
  EXPECT_EQ(*color_slider_value(0), 255 << 16) << "the RGB sliders follow every change";
  EXPECT_EQ(log.cells[107], 255 << 16);
  set_slider_mode(true);
  EXPECT_TRUE(is_slider_mode_hsv());
  EXPECT_EQ(*color_slider_value(0), 85 << 16) << "red's hue";
  *color_slider_value(0) = 170 << 16;  // green
  apply_color_sliders();
  EXPECT_EQ(current_colour_slot().hls >> 24, 170u);
  EXPECT_EQ(current_colour_slot().rgb, hls_to_rgb(current_colour_slot().hls));
  set_slider_mode(false);
  EXPECT_EQ(*color_slider_value(1), int32_t((current_colour_slot().rgb >> 8 & 0xFF) << 16));
}

// ---- Dropper ----

TEST_F(Picker, ADropperDragThatDoesNotMoveRecordsOneCommand) {
  set_current_color(0x00336699, false);
  g_recorded.clear();
  DocEventContext event;  // over no document: the colour stays
  event.where = {5, 5};
  dropper_begin(event, false);
  EXPECT_TRUE(dropper_active());
  dropper_track_sample(event, false);
  dropper_track_sample(event, false);
  dropper_finish(event, false);
  EXPECT_FALSE(dropper_active());
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(g_recorded[0], (std::pair<bool, uint32_t>{true, 0x00336699u}));

  // The brush tool's temporary dropper without "Single-Color-Picker" only
  // hands the point on and records nothing.
  struct NoSwitches : Quarn::Brushwerk::Feature {
    bool IsEnabled(const std::string&) const override { return false; }
  };
  replace_feature_set(std::make_unique<NoSwitches>());
  g_recorded.clear();
  dropper_begin(event, true);
  dropper_finish(event, true);
  EXPECT_TRUE(g_recorded.empty());
  reset_feature_set_for_tests();
  dropper_begin(event, true);
  dropper_finish(event, true);
  EXPECT_EQ(g_recorded.size(), 1u) << "with the switch on it is the dropper itself";
}

TEST_F(Picker, TheDropperTakesTheCompositeUnderTheEventIntoTheEditedSlot) {
  bwtest::CanvasPtr document(NewPicture(8, 8, nullptr, 0x00336699u, false));
  ASSERT_NE(document, nullptr);
  make_background_color_edited();
  g_recorded.clear();
  DocEventContext event;
  event.document = document.get();
  event.where = {3, 3};
  event.picture_where = {3, 3};
  dropper_begin(event, false);
  event.where = {4, 4};
  event.picture_where = {4, 4};
  dropper_track_sample(event, false);
  dropper_finish(event, false);
  EXPECT_EQ(background_colour_slot(), (ColourSlot{rgb_to_hls(0x00336699u), 0x00336699u}));
  EXPECT_EQ(current_colour_slot().rgb, 0u);
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  EXPECT_EQ(background, 0x00336699u);
  const std::vector<std::pair<bool, uint32_t>> expected = {{false, 0x00336699u}};
  EXPECT_EQ(g_recorded, expected);
}

// The tools' dropper click, as installed for them: the picture's colour,
// or the clone source's at the same point when asked, recorded once.
TEST_F(Picker, TheToolsDropperClickSamplesThePictureOrTheCloneSource) {
  bwtest::CanvasPtr document(NewPicture(8, 8, nullptr, 0x00336699u, false));
  bwtest::CanvasPtr source(NewPicture(8, 8, nullptr, 0x00AA5500u, false));
  ASSERT_NE(document, nullptr);
  ASSERT_NE(source, nullptr);
  DocEventContext event;
  event.document = document.get();
  event.picture_where = {2, 2};
  struct Case {
    bool from_clone_source;
    picture* clone_source;
    uint32_t want;
  } const cases[] = {
      {false, source.get(), 0x00336699u},
      {true, source.get(), 0x00AA5500u},
      {true, nullptr, 0x00336699u},  // no clone source: the picture itself
  };
  for (const Case& c : cases) {
    engine_host_store().clone_source = c.clone_source;
    g_recorded.clear();
    sample_colour_at_event(&event, c.from_clone_source);
    EXPECT_EQ(current_colour_slot().rgb, c.want) << c.from_clone_source;
    EXPECT_EQ(g_recorded.size(), 1u);
    EXPECT_FALSE(dropper_active());
  }
  engine_host_store().clone_source = nullptr;
  sample_colour_at_event(nullptr, false);  // no event: nothing happens
}

// An aligned clone source is sampled where the brush would paint from: the
// point mapped by the clone offsets, not the same picture point.
TEST_F(Picker, TheToolsDropperClickSamplesTheCloneSourceAtTheMappedPoint) {
  bwtest::CanvasPtr document(NewPicture(8, 8, nullptr, 0x00336699u, false));
  bwtest::CanvasPtr source(NewPicture(8, 8, nullptr, 0x00AA5500u, false));
  ASSERT_NE(document, nullptr);
  ASSERT_NE(source, nullptr);
  const uint32_t mark = 0x00102030u;
  ASSERT_TRUE(WritePictureRow(source->colour_plane.GetPicture(), 5, 6, 1, &mark));
  int16_t mode = 1, dx = 4, dy = 3;
  engine_host_globals& g = engine_state().globals;
  g.clone_mode = &mode;
  g.clone_offset_x = &dx;
  g.clone_offset_y = &dy;
  engine_host_store().clone_source = source.get();
  DocEventContext event;
  event.document = document.get();
  event.picture_where = {2, 2};  // {v, h}: mapped to h 6, v 5
  sample_colour_at_event(&event, true);
  EXPECT_EQ(current_colour_slot().rgb, 0x00102030u);
  mode = 0;
  sample_colour_at_event(&event, true);
  EXPECT_EQ(current_colour_slot().rgb, 0x00AA5500u) << "unaligned: the same point";
  g.clone_mode = nullptr;
  g.clone_offset_x = g.clone_offset_y = nullptr;
  engine_host_store().clone_source = nullptr;
}

// ---- Procedures by name ----

struct FakeItem : Quarn::Brushwerk::DataBinding::PaletteValueObject, ColourPickerItem {
  QDRect picker_item_rect() const override { return rect; }
  PixelBlockRef picker_item_pixels() override { return block->ref; }
  PixelBlockRef picker_item_picture() override { return block->ref; }
  QDRect* picker_item_marker() override { return &marker; }
  void picker_slider_value_address(int32_t* value) override { slider = value; }
  QDRect rect{0, 0, 0, 0};
  Block* block = nullptr;
  QDRect marker{0, 0, 4, 4};
  int32_t* slider = nullptr;
};

TEST_F(Picker, TheProceduresAreFoundByTheirItemsNames) {
  menus::reset_palette_procedures_for_tests();
  register_colour_picker_procedures();
  set_current_color(0x00445566, false);
  Block block(6, 6);
  FakeItem item;
  item.block = &block;
  item.rect = QDRect{0, 0, 6, 6};

  const menus::RectDrawProc flat = menus::rect_program_draw_proc("Flat Color");
  ASSERT_NE(flat, nullptr);
  flat(&item, item.rect, 2, nullptr);
  EXPECT_EQ(block.at(3, 3), 0x00445566u);
  ASSERT_NE(menus::rect_program_draw_proc("HSV Square"), nullptr);
  menus::rect_program_draw_proc("HSV Square")(&item, item.rect, 2, nullptr);
  EXPECT_EQ(block.at(3, 0), 0x00ffffffu) << "left of the labels";

  ASSERT_NE(menus::rect_program_click_proc("Set Background Color"), nullptr);
  EXPECT_TRUE(menus::rect_program_click_proc("Set Background Color")(&item, Press(1, 1)));
  EXPECT_FALSE(current_slot_edited());
  EXPECT_NE(menus::rect_program_double_click_proc("Set Current Color"), nullptr);

  const menus::SliderAttachProc attach = menus::slider_attach_proc("Set Green");
  ASSERT_NE(attach, nullptr);
  attach(&item);
  EXPECT_EQ(item.slider, color_slider_value(1));
  menus::slider_change_proc("Set Green")(&item, 200 << 16);
  EXPECT_EQ((background_colour_slot().rgb >> 8) & 0xFF, 200u);

  for (const char* name : {"Color Hue Ring", "Color Triangle", "Horizontal Hue Picker"}) {
    EXPECT_NE(menus::masked_24_bit_click_proc(name), nullptr) << name;
    EXPECT_NE(menus::masked_24_bit_refresh_proc(name), nullptr) << name;
  }
  EXPECT_NE(menus::masked_24_bit_draw_proc("Color Triangle"), nullptr);
  ASSERT_NE(menus::masked_24_bit_click_proc("Swap Colors"), nullptr);

  // An object that is no picker item is left alone.
  Quarn::Brushwerk::DataBinding::PaletteValueObject plain;
  flat(&plain, item.rect, 2, nullptr);
  EXPECT_FALSE(menus::masked_24_bit_click_proc("Color Triangle")(&plain, Press(1, 1)));
  menus::reset_palette_procedures_for_tests();
}

}  // namespace colour_picker_test
