// The palettes' slider (kind 8): its record byte for byte with the stored
// rectangles kept, a drag under the virtual mouse that moves the value
// live and runs the command on release, typed numbers by value format
// (a text that is no number alerts and keeps the value), the arrow keys at
// the ends, the plain integer field, the data source and the disabled look.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/SliderObject.h"
#include "app/services/Alerts.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace slider_object_test {

constexpr int32_t kOne = 65536;
constexpr const char* kCommand = "Set Brush Size";

struct Seen {
  std::vector<int32_t> commands;
  std::vector<int32_t> changes;
  std::vector<int16_t> alerts;
};
Seen& seen() {
  static Seen s;
  return s;
}

void set_counted(uint8_t* at, const std::string& text) {
  at[0] = static_cast<uint8_t>(text.size());
  std::memcpy(at + 1, text.data(), text.size());
}

std::string rect_text(const QDRect& r) {
  return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) +
         " " + std::to_string(r.right);
}

std::vector<uint8_t> record(int32_t value, int32_t minimum, int32_t maximum, int32_t step,
                            int16_t format, const std::string& command) {
  std::vector<uint8_t> r(slider_object::kRecordSize, 0);
  bp::StoreBE32(r.data(), uint32_t(value));
  bp::StoreBE16(r.data() + 4, 0x1234);
  r[6] = 0xA1;
  r[7] = 0xB2;
  bp::StoreBE32(r.data() + 10, uint32_t(minimum));
  bp::StoreBE32(r.data() + 14, uint32_t(maximum));
  bp::StoreBE32(r.data() + 18, uint32_t(step));
  bp::StoreBE16(r.data() + 22, 0xFFFF);
  bp::StoreBE16(r.data() + 24, 9);
  bp::StoreBE16(r.data() + 26, uint16_t(format));
  bp::StoreBE16(r.data() + 28, 0x5678);
  set_counted(r.data() + 30, "Brush size");
  set_counted(r.data() + 94, command);
  set_counted(r.data() + 158, "");
  return r;
}

class SliderObject : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    seen() = Seen{};
    set_shown_message_watcher([](int16_t message) { seen().alerts.push_back(message); });
    menus::register_palette_control_case(
        kCommand, [](const menus::PaletteControlValue& v) { seen().commands.push_back(v.number); });
    menus::slider_change_table().bind(
        kCommand, [](Quarn::Brushwerk::DataBinding::PaletteValueObject*, int32_t value) {
          seen().changes.push_back(value);
        });
  }
  void TearDown() override {
    set_shown_message_watcher(nullptr);
    menus::reset_palette_control_commands_for_tests();
    menus::reset_palette_procedures_for_tests();
    reset_active_field_for_tests();
    bp::reset_events_for_tests();
  }
  // The slider over {10, 60, 22, 160}, its field {10, 170, 22, 200}: the
  // legacy slider's track runs from h 72 to 148 (76 pixels).
  void Make(slider_object& s, int32_t value, int16_t format, int32_t maximum = kOne) {
    s.bounds_ = s.frame = {10, 60, 22, 160};
    s.label_rect = {10, 170, 22, 200};
    s.name[0] = 4;
    std::memcpy(s.name + 1, "Size", 4);
    s.read_record(record(value, 0, maximum, 655, format, kCommand));
  }
  static void Press(slider_object& s, int32_t h, int32_t v, const std::vector<int32_t>& path) {
    for (size_t i = 0; i < path.size(); ++i) {
      bp::PointerEvent e;
      e.kind = i + 1 == path.size() ? bp::kMouseUp : bp::kMouseDragged;
      e.hasLocation = true;
      e.h = path[i];
      e.v = v;
      bp::PostPointerEvent(e);
    }
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    press.h = h;
    press.v = v;
    s.click(press, h, v);
  }
  static void Key(slider_object& s, uint16_t message) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = message;
    s.key_down(key);
  }
  static void Type(slider_object& s, const std::string& text) {
    bp::EventRecord press;  // into the field: its text selected
    press.what = bp::kMouseDownEvent;
    EXPECT_TRUE(s.click(press, 185, 16));
    for (char c : text) Key(s, static_cast<uint8_t>(c));
  }
};

TEST_F(SliderObject, TheRecordWritesBackByteForByteAndTheRectanglesStayAsStored) {
  slider_object s;
  s.bounds_ = s.frame = {10, 60, 22, 160};
  s.label_rect = {10, 170, 22, 200};
  const std::vector<uint8_t> stored = record(-7, -kOne, 3 * kOne, 655, 5, "Set Red");
  s.read_record(stored);
  std::vector<uint8_t> written;
  s.write_record(written);
  EXPECT_EQ(written, stored);
  // Read and packed again, the palette keeps its geometry.
  EXPECT_EQ(rect_text(s.label_rect), "10 170 22 200");
  EXPECT_EQ(rect_text(s.frame), "10 60 22 160");
  EXPECT_EQ(s.help_field(), "Brush size");
  EXPECT_EQ(s.CommandName(), "Set Red");

  // A damaged string length is cut to its field.
  std::vector<uint8_t> damaged = stored;
  damaged[94] = 200;
  slider_object t;
  t.read_record(damaged);
  EXPECT_EQ(t.CommandName().size(), 63u);
}

TEST_F(SliderObject, ADragMovesTheValueLiveAndTheCommandRunsOnRelease) {
  slider_object s;
  Make(s, 0, 7);
  ASSERT_NE(s.legacy_slider(), nullptr);
  ASSERT_EQ(s.legacy_slider()->range, 76);
  // Grab the thumb at the track's left end and drag it half way.
  Press(s, 72, 18, {90, 110});
  EXPECT_FALSE(s.tracking);
  EXPECT_EQ(s.value, kOne / 2);
  ASSERT_FALSE(seen().changes.empty());
  EXPECT_EQ(seen().changes.back(), kOne / 2);
  EXPECT_EQ(seen().commands, (std::vector<int32_t>{kOne / 2}));
  // Dragged past the end it stops at the maximum.
  Press(s, 110, 18, {400});
  EXPECT_EQ(s.value, kOne);
  EXPECT_EQ(s.field()->text(), "100%");
}

TEST_F(SliderObject, TypedNumbersConvertByFormatAndANonNumberKeepsTheValue) {
  const struct {
    int16_t format;
    const char* typed;
    int32_t maximum, expected;
  } cases[] = {
      {1, "90", 4 * kOne, 102944},   // degrees to radians
      {7, "50", kOne, 32768},        // percent
      {3, "2.5", 4 * kOne, 163840},  // plain
      {3, "99999999999", 4 * kOne, 4 * kOne},
      {8, "0", 4 * kOne, 0},  // no logarithm: the minimum
  };
  for (const auto& c : cases) {
    slider_object s;
    Make(s, kOne / 4, c.format, c.maximum);
    // Drawn between the click and the keys, the field keeps its selection.
    bp::Surface pixels{210, 30};
    PaletteDrawTarget target{&pixels, 0, 0};
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    ASSERT_TRUE(s.click(press, 185, 16));
    s.draw(target, {0, 0, 30, 210}, kPaletteDrawPhase);
    for (char ch : std::string(c.typed)) Key(s, static_cast<uint8_t>(ch));
    EXPECT_EQ(s.GetFixedValue(), c.expected) << c.typed << " format " << c.format;
    EXPECT_TRUE(seen().alerts.empty());
    reset_active_field_for_tests();
  }
  slider_object s;
  Make(s, kOne / 4, 3, 4 * kOne);
  Type(s, "12x");
  EXPECT_EQ(s.GetFixedValue(), kOne / 4);
  EXPECT_EQ(seen().alerts.size(), 1u);
}

TEST_F(SliderObject, ArrowKeysStepAndStopAtTheEnds) {
  const struct {
    int32_t start;
    uint16_t key;
    int32_t expected;
  } cases[] = {
      {kOne / 2, 0x7E1E, kOne / 2 + 655},
      {kOne / 2, 0x7D1F, kOne / 2 - 655},
      {kOne, 0x7E1E, kOne},  // up at the maximum
      {0, 0x7D1F, 0},        // down at the minimum
      {kOne - 100, 0x7E1E, kOne},
  };
  for (const auto& c : cases) {
    slider_object s;
    Make(s, c.start, 7);
    Key(s, c.key);
    EXPECT_EQ(s.value, c.expected) << c.start;
    EXPECT_EQ(s.GetFixedValue(), c.expected);
  }
}

TEST_F(SliderObject, APlainIntegerFieldIsHandledAsASliderClick) {
  slider_object s;
  Make(s, 12, -1, 100);
  Press(s, 185, 16, {185});
  // The command ran as after a slider click; nothing can be typed.
  EXPECT_EQ(seen().commands, (std::vector<int32_t>{12}));
  EXPECT_FALSE(s.field()->active());
  Key(s, '7');
  EXPECT_EQ(s.field()->text(), "12");
  EXPECT_EQ(s.GetFixedValue(), 12);
}

TEST_F(SliderObject, TheDataSourceValueShowsUnlessTheUserIsTyping) {
  slider_object s;
  Make(s, 0, 7);
  s.SetFixedValue(kOne / 4, 0);
  EXPECT_EQ(s.value, kOne / 4);
  EXPECT_EQ(s.legacy_slider()->position, 19);
  EXPECT_EQ(s.field()->text(), "25%");
  Type(s, "6");
  s.SetFixedValue(kOne / 2, 0);
  EXPECT_EQ(s.field()->text(), "6");
  // Leaving the field keeps what was typed.
  commit_active_edit_field();
  EXPECT_EQ(s.value, 3932);
  EXPECT_EQ(seen().commands.back(), 3932);
}

// The darkest channel value inside the numeric field.
int darkest_in_field(slider_object& s) {
  bp::Surface pixels{210, 30};
  std::fill_n(pixels.pixels(), 210 * 30, 0xC0C0C0u);
  PaletteDrawTarget target{&pixels, 0, 0};
  EXPECT_TRUE(s.draw(target, {0, 0, 30, 210}, kPaletteDrawPhase));
  int darkest = 255;
  for (int y = 11; y < 21; ++y)
    for (int x = 172; x < 198; ++x)
      darkest = std::min<int>(darkest, int(pixels.pixels()[y * 210 + x] & 0xFF));
  return darkest;
}

TEST_F(SliderObject, ADisabledSliderIgnoresClicksAndShowsItsNumberGrey) {
  slider_object s;
  Make(s, kOne / 2, 7);
  EXPECT_LT(darkest_in_field(s), 0x40);
  s.SetEnabled(false, false);
  EXPECT_TRUE(s.legacy_slider()->dimmed);
  const int grey = darkest_in_field(s);
  EXPECT_GT(grey, 0x60);
  EXPECT_LT(grey, 0xA0);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_FALSE(s.click(press, 110, 18));
  EXPECT_TRUE(seen().commands.empty());
  EXPECT_EQ(s.value, kOne / 2);
}

// A value told again that leaves the slider as it was last drawn asks for
// no drawing; any change does, and what shows after it is what a drawing
// of the slider gives. A slider drawn in part is not known to show its
// value: a value told then asks for its drawing.
TEST_F(SliderObject, AValueToldAgainAsItIsShownAsksForNoDrawing) {
  bp::WindowRef window = bp::NewWindow({100, 100, 320, 140}, "", true, 0, false, false, 0);
  legacy_palette palette;
  palette.window = window;
  slider_object s;
  Make(s, kOne / 4, 7);
  s.attach(&palette);
  const auto drawn = [&](const QDRect& area) {
    bp::Surface pixels{210, 30};
    std::fill_n(pixels.pixels(), 210 * 30, 0xC0C0C0u);
    PaletteDrawTarget target{&pixels, 0, 0};
    s.draw(target, area, kPaletteDrawPhase);
    return std::vector<uint32_t>(pixels.pixels(), pixels.pixels() + 210 * 30);
  };
  const QDRect all{0, 0, 30, 210};
  const std::vector<uint32_t> quarter = drawn(all);
  struct Step {
    const char* what;
    int32_t value;
    bool asks;
  };
  for (const Step& step :
       {Step{"the same value", kOne / 4, false}, Step{"another value", kOne / 2, true},
        Step{"the same again", kOne / 2, false}, Step{"back", kOne / 4, true}}) {
    window->update_region.set_empty();
    s.SetFixedValue(step.value, 0);
    EXPECT_EQ(!window->update_region.empty(), step.asks) << step.what;
    const std::vector<uint32_t> now = drawn(all);
    EXPECT_EQ(now == quarter, step.value == kOne / 4) << step.what;
  }
  EXPECT_EQ(drawn(all), quarter);
  drawn(QDRect{0, 0, 30, 120});
  window->update_region.set_empty();
  s.SetFixedValue(kOne / 4, 0);
  EXPECT_FALSE(window->update_region.empty()) << "drawn in part";
  s.attach(nullptr);
  bp::DisposeWindow(window);
}

}  // namespace slider_object_test
