// The strip a numeric field's arrow opens: the arrow keys (ends, the
// minimum between steps, keys it does not take), placement inside the
// display, a quick press that leaves it open, and a drag under the press
// that moves the field's value, runs its command and closes the strip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/DropDownSlider.h"
#include "app/palettes/EditTextObject.h"
#include "app/views/ScreenGeometry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace drop_down_slider_test {

constexpr int32_t kOne = 65536;
constexpr const char* kCommand = "Set Brush Opacity";

struct Seen {
  std::vector<int32_t> commands;
  std::vector<int32_t> changes;
};
Seen& seen() {
  static Seen s;
  return s;
}

class DropDownSlider : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    seen() = Seen{};
    bp::DisplayInfo main;
    main.bounds = bp::RegionRect{0, 0, 800, 600};
    main.main = true;
    bp::SetHeadlessDisplays({main});
    GetScreenGeometry().Rebuild();
    menus::register_palette_control_case(
        kCommand, [](const menus::PaletteControlValue& v) { seen().commands.push_back(v.number); });
    menus::slider_change_table().bind(
        kCommand, [](Quarn::Brushwerk::DataBinding::PaletteValueObject*, int32_t value) {
          seen().changes.push_back(value);
        });
  }
  void TearDown() override {
    palettes::reset_drop_down_window_for_tests();
    menus::reset_palette_control_commands_for_tests();
    menus::reset_palette_procedures_for_tests();
    reset_active_field_for_tests();
    bp::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
    bp::reset_events_for_tests();
  }
  // A percentage field over {20, 40, 40, 100} read from a slider
  // description: its arrow is {20, 90, 40, 100}.
  static void Make(edit_text_object& field, int32_t minimum, int32_t maximum, int32_t step) {
    std::vector<uint8_t> r(kSliderRecordSize, 0);
    bp::StoreBE32(r.data() + 10, uint32_t(minimum));
    bp::StoreBE32(r.data() + 14, uint32_t(maximum));
    bp::StoreBE32(r.data() + 18, uint32_t(step));
    bp::StoreBE16(r.data() + 26, 7);
    r[94] = uint8_t(std::strlen(kCommand));
    std::memcpy(r.data() + 95, kCommand, std::strlen(kCommand));
    field.set_flags(kObjectEditForm);
    field.bounds_ = field.frame = {20, 40, 40, 100};
    field.read_record(r);
    ASSERT_NE(field.drop_down(), nullptr);
    ASSERT_NE(field.legacy_slider(), nullptr);
  }
  static int32_t& value_of(edit_text_object& field) { return *field.legacy_slider()->value; }
  static bool Key(palettes::CDropDownSliderControl& strip, uint32_t message) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = message;
    return strip.HandleKey(key);
  }
  static void PostDrag(const std::vector<int32_t>& path, int32_t v) {
    for (size_t i = 0; i < path.size(); ++i) {
      bp::PointerEvent e;
      e.kind = i + 1 == path.size() ? bp::kMouseUp : bp::kMouseDragged;
      e.hasLocation = true;
      e.h = path[i];
      e.v = v;
      bp::PostPointerEvent(e);
    }
  }
};

TEST_F(DropDownSlider, ArrowKeysStepWithinTheRangeAndOtherKeysAreNotTaken) {
  const struct {
    int32_t minimum, maximum, step, start;
    uint32_t key;
    int32_t expected;
  } cases[] = {
      {11 * kOne / 4, 10 * kOne, kOne / 2, 3 * kOne, 0x7D1F, 11 * kOne / 4},  // 2.75, not 2.5
      {0, kOne, 655, kOne, 0x7E1E, kOne},                                     // up at the maximum
      {0, kOne, 655, 0, 0x7B1C, 0},                                           // left at the minimum
      {0, kOne, 655, kOne / 2, 0x7C1D, kOne / 2 + 655},                       // right
  };
  for (const auto& c : cases) {
    edit_text_object field(true);
    Make(field, c.minimum, c.maximum, c.step);
    value_of(field) = c.start;
    seen().changes.clear();
    EXPECT_TRUE(Key(*field.drop_down(), c.key));
    EXPECT_EQ(value_of(field), c.expected) << c.key;
    // The change procedure sees every key, even one that changed nothing;
    // only a drag runs the command.
    EXPECT_EQ(seen().changes, (std::vector<int32_t>{c.expected}));
    EXPECT_TRUE(seen().commands.empty());
  }
  edit_text_object field(true);
  Make(field, 0, kOne, 655);
  value_of(field) = kOne / 2;
  EXPECT_FALSE(Key(*field.drop_down(), 0x240D));  // Return
  EXPECT_EQ(value_of(field), kOne / 2);
}

TEST_F(DropDownSlider, AQuickPressLeavesTheStripOpenInsideTheDisplay) {
  edit_text_object field(true);
  Make(field, 0, kOne, 655);
  palettes::CDropDownSliderControl& strip = *field.drop_down();
  // Released before the strip showed: nothing pending, so it stays open.
  strip.Open(595, 790);
  ASSERT_TRUE(strip.is_showing());
  const bp::RegionRect at = palettes::drop_down_window_record().window->bounds;
  EXPECT_LE(at.right, 800);
  EXPECT_LE(at.bottom, 600);
  EXPECT_EQ(at.right - at.left, palettes::CDropDownSliderControl::kStripWidth);
  EXPECT_EQ(at.bottom - at.top, palettes::CDropDownSliderControl::kStripHeight);
  EXPECT_TRUE(seen().commands.empty());
  // A later key reaches the strip through the shared window.
  bp::EventRecord key;
  key.what = bp::kKeyDownEvent;
  key.message = 0x7E1E;
  EXPECT_TRUE(palettes::dispatch_drop_down_event(key));
  EXPECT_EQ(value_of(field), 655);
}

TEST_F(DropDownSlider, ADragUnderTheOpeningPressSetsTheFieldAndRunsItsCommand) {
  edit_text_object field(true);
  Make(field, 0, kOne, 655);
  field.SetFixedValue(0, 0);
  // The strip opens at (h 40, v 44), under the field; its slider's track
  // runs from h 9 to 91 of it (82 pixels), the thumb at 9. Each drag is
  // kept, as the pointer sends them while the button is held.
  bp::SetMouseCoalescingEnabled(false);
  PostDrag({40 + 9 + 20, 40 + 9 + 41, 40 + 9 + 41}, 50);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  press.h = 95;
  press.v = 30;
  EXPECT_TRUE(field.click(press, 95, 30));
  // The drag began after the pointer moved away from the arrow.
  EXPECT_EQ(value_of(field), kOne / 2);
  EXPECT_EQ(field.text_edit()->text(), "50%");
  EXPECT_EQ(seen().commands, (std::vector<int32_t>{kOne / 2}));
  EXPECT_FALSE(field.drop_down()->is_showing());
}

}  // namespace drop_down_slider_test
