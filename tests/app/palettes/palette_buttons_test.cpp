// Check boxes, two-state buttons and mini buttons: press tracking (a
// release inside toggles once and runs the command once, one outside does
// nothing), their values, their records written back byte for byte with
// their pictures, and the look of a missing, disabled or pressed picture.
#include "app/palettes/PaletteButtons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/Shading.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "support/app_alerts.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace palette_buttons_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using palettes::button_2_state_object;
using palettes::check_box_object;
using palettes::mini_btn_object;

constexpr const char* kCommand = "ButtonTest|Pressed";

std::string be16(int v) {
  return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}
// A 'Z7PC' as stored: the big-endian header, then `count` big-endian pixels
// of `pixel` (count = h x w unless a short block is wanted).
std::string picture(int h, int w, uint32_t pixel, int count = -1) {
  std::string s = be16(0) + be16(0) + be16(h) + be16(w);
  for (int i = 0; i < (count < 0 ? h * w : count); ++i)
    s += std::string{char(pixel >> 24), char(pixel >> 16), char(pixel >> 8), char(pixel)};
  return s;
}
template <size_t N>
void set_text(uint8_t (&field)[N], const std::string& text) {
  field[0] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), field + 1);
}

class PaletteButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallResourceFlippers();  // as start-up does: pictures arrive in native order
    path_ = (bwtest::FreshDir("palette_buttons") / "pictures.rsrc").string();
    bwtest::MakeRawResourceFile(path_, {{"Z7PC", 20, picture(4, 6, 0x00000000)},
                                        {"Z7PC", 21, picture(4, 6, 0x000000FF)},
                                        {"Z7PC", 22, picture(4, 6, 0x00FF0000)},
                                        {"Z7PC", 30, picture(40, 40, 0, 3)}});
    file_ = OpenResFileAtPath(TVXStringUTF8(path_.c_str()), kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    UseResFile(file_);
    menus::reset_command_table_for_tests();
    menus::register_command_record(
        {kCommand, 9002, [this](const menus::CommandCall&) { ++runs; }, {}});
    bp::SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    bp::reset_events_for_tests();
    menus::reset_command_table_for_tests();
    CloseResFile(file_);
    palettes::reset_shading_for_tests();
    ResetResourceFlippers();
  }
  static void pointer(uint32_t kind, int32_t x, int32_t y) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = x;
    e.v = y;
    bp::PostPointerEvent(e);
  }
  // A press at (x, y) dragged through `path` and released at its end.
  static bool press(palette_obj_base& o, int32_t x, int32_t y,
                    std::vector<std::pair<int32_t, int32_t>> path = {}) {
    for (const auto& [px, py] : path) pointer(bp::kMouseDragged, px, py);
    const auto end = path.empty() ? std::pair{x, y} : path.back();
    pointer(bp::kMouseUp, end.first, end.second);
    bp::EventRecord down;
    down.what = bp::kMouseDownEvent;
    down.h = x;
    down.v = y;
    return o.click(down, x, y);
  }
  template <class Kind>
  static void place(Kind& o, QDRect r) {
    o.bounds_ = r;
    o.frame = r;
  }

  std::string path_;
  int16_t file_ = 0;
  int runs = 0;
};

TEST_F(PaletteButtons, ACheckBoxTogglesOnceOnAReleaseInsideAndNotOutside) {
  check_box_object box;
  place(box, {10, 10, 30, 90});
  set_text(box.command_, kCommand);
  EXPECT_TRUE(press(box, 15, 20, {{40, 20}, {16, 20}}));
  EXPECT_TRUE(box.check_state);
  EXPECT_FALSE(box.pressed);
  EXPECT_EQ(runs, 1);

  EXPECT_FALSE(press(box, 15, 20, {{200, 20}}));
  EXPECT_TRUE(box.check_state) << "dragged out: unchanged";
  EXPECT_FALSE(box.pressed);
  EXPECT_EQ(runs, 1);

  box.SetEnabled(false, false);
  EXPECT_FALSE(press(box, 15, 20));
  EXPECT_EQ(runs, 1);

  box.SetShortValue(5, false);
  EXPECT_TRUE(box.GetBoolValue());
  box.SetShortValue(0, false);
  EXPECT_FALSE(box.GetBoolValue());
  EXPECT_EQ(box.GetShortValue(), 0);
}

TEST_F(PaletteButtons, ATwoStateButtonTogglesAndLightsItsState) {
  button_2_state_object b;
  place(b, {0, 0, 20, 20});
  set_text(b.command_, kCommand);
  EXPECT_TRUE(press(b, 5, 5));
  EXPECT_TRUE(b.on_state);
  EXPECT_TRUE(b.on_lit);
  EXPECT_FALSE(b.off_lit);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(press(b, 5, 5, {{50, 50}})) << "taken, though released outside";
  EXPECT_TRUE(b.on_state);
  EXPECT_EQ(runs, 1);
  b.SetBoolValue(false, false);
  EXPECT_FALSE(b.GetBoolValue());
  EXPECT_TRUE(b.off_lit);
  b.SetEnabled(false, false);
  EXPECT_TRUE(press(b, 5, 5)) << "a disabled two-state button takes the press";
  EXPECT_FALSE(b.on_state);
  EXPECT_EQ(runs, 1);
}

// Each record read and written back is the same bytes; the pictures it
// names are stored again under their ids.
TEST_F(PaletteButtons, RecordsComeBackByteForByte) {
  std::vector<uint8_t> box(check_box_object::kRecordSize, 0);
  box[0] = 1;
  box[3] = 0x5A;
  box[5] = 7;
  box[10] = 3;
  box[11] = 'H';
  box[74] = 2;
  box[75] = 'C';
  std::vector<uint8_t> two(button_2_state_object::kRecordSize, 0);
  for (int i = 0; i < 6; ++i) two[2 * i] = two[2 * i + 1] = 0xFF;
  two[4] = 0;
  two[5] = 20;  // slot 3
  two[6] = 0;
  two[7] = 21;  // slot 4
  two[12] = 1;
  two[14] = 1;
  two[19] = 1;
  two[22] = 1;
  two[23] = 'h';
  std::vector<uint8_t> mini(mini_btn_object::kRecordSize, 0);
  mini[1] = 22;
  mini[4] = mini[5] = 0xFF;
  mini[134] = 1;
  mini[135] = 'D';

  check_box_object c;
  button_2_state_object t;
  mini_btn_object m;
  struct Case {
    palette_obj_base* object;
    const std::vector<uint8_t>* record;
  } cases[] = {{&c, &box}, {&t, &two}, {&m, &mini}};
  for (const Case& k : cases) {
    k.object->read_record(*k.record);
    std::vector<uint8_t> out;
    k.object->write_record(out);
    EXPECT_EQ(out, *k.record) << k.object->record_size();
    EXPECT_EQ(int32_t(out.size()), k.object->record_size());
  }
  EXPECT_TRUE(bool(t.pictures[2]));
  EXPECT_TRUE(bool(t.pictures[3]));
  EXPECT_FALSE(bool(t.pictures[0]));
}

TEST_F(PaletteButtons, ANewPictureIsStoredUnderAnIdTheFileDoesNotHold) {
  mini_btn_object m;
  std::vector<uint8_t> record(mini_btn_object::kRecordSize, 0);
  record[1] = 22;
  m.read_record(record);
  m.picture.adopt(palettes::new_picture_handle(2, 2, 4, 0x123456), -1);
  std::vector<uint8_t> out;
  m.write_record(out);
  const int16_t id = int16_t((out[0] << 8) | out[1]);
  EXPECT_NE(id, -1);
  for (int16_t taken : {20, 21, 22, 30}) EXPECT_NE(id, taken);
  // The next session reads it back from the saved file.
  CloseResFile(file_);
  file_ = OpenResFileAtPath(TVXStringUTF8(path_.c_str()), kResPermReadWrite, true);
  ASSERT_GT(file_, 0);
  mini_btn_object again;
  again.read_record(out);
  ASSERT_TRUE(bool(again.picture));
  EXPECT_EQ(again.picture.block(4).bounds.right, 2);
}

TEST_F(PaletteButtons, AMissingOrShortPictureIsReportedAndDrawsNothing) {
  bwtest::AlertLog log;
  for (int16_t id : {int16_t{12}, int16_t{30}}) {
    log.Clear();
    mini_btn_object m;
    std::vector<uint8_t> record(mini_btn_object::kRecordSize, 0);
    record[0] = uint8_t(id >> 8);
    record[1] = uint8_t(id);
    record[4] = record[5] = 0xFF;
    m.read_record(record);
    EXPECT_NE(log.Text().find("Z7PC loaded failed, id = " + std::to_string(id)), std::string::npos)
        << log.Text();
    place(m, {0, 0, 4, 6});
    m.pressed = true;
    bp::Surface s(10, 10);
    PaletteDrawTarget target{&s, 0, 0};
    EXPECT_FALSE(m.draw(target, {0, 0, 10, 10}, kPalettePixelPhase));
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(s.pixel(x, y), 0xFFFFFFu);
  }
}

TEST_F(PaletteButtons, AMiniButtonDrawsInThePixelPhaseHalfWhenDisabledShadedWhenPressed) {
  mini_btn_object m;
  std::vector<uint8_t> record(mini_btn_object::kRecordSize, 0);
  record[1] = 20;  // black, 4 x 6
  record[4] = record[5] = 0xFF;
  m.read_record(record);
  place(m, {2, 2, 6, 8});
  bp::Surface s(10, 10);
  PaletteDrawTarget target{&s, 0, 0};
  EXPECT_FALSE(m.draw(target, {0, 0, 10, 10}, kPaletteDrawPhase));
  EXPECT_EQ(s.pixel(4, 4), 0xFFFFFFu);
  EXPECT_TRUE(m.draw(target, {0, 0, 10, 10}, kPalettePixelPhase));
  EXPECT_EQ(s.pixel(4, 4), 0x000000u);
  EXPECT_EQ(s.pixel(1, 1), 0xFFFFFFu);

  bp::Surface dim(10, 10);
  PaletteDrawTarget dim_target{&dim, 0, 0};
  m.SetEnabled(false, false);
  EXPECT_TRUE(m.draw(dim_target, {0, 0, 10, 10}, kPalettePixelPhase));
  const uint32_t half = dim.pixel(4, 4) & 0xFF;
  EXPECT_GE(half, 126u);
  EXPECT_LE(half, 129u);
  EXPECT_FALSE(press(m, 4, 4)) << "a disabled mini button leaves the press";

  mini_btn_object red;
  record[1] = 22;
  red.read_record(record);
  place(red, {2, 2, 6, 8});
  red.pressed = true;
  bp::Surface pressed(10, 10);
  PaletteDrawTarget pressed_target{&pressed, 0, 0};
  EXPECT_TRUE(red.draw(pressed_target, {0, 0, 10, 10}, kPalettePixelPhase));
  EXPECT_LT((pressed.pixel(2, 2) >> 16) & 0xFF, (pressed.pixel(7, 5) >> 16) & 0xFF)
      << "the pressed bands darken the top left";
}

// The button looks pressed while its command runs (a run of the
// auto-painting plays inside the command) and comes up after it; a command
// that disposes of the button leaves it alone afterwards.
TEST_F(PaletteButtons, AMiniButtonRunsItsCommandOnAReleaseInsidePressedUntilItReturns) {
  mini_btn_object m;
  place(m, {0, 0, 10, 10});
  set_text(m.command_, kCommand);
  static bool pressed_while_running = false;
  static mini_btn_object* running = nullptr;
  running = &m;
  menus::register_command_record(
      {"ButtonTest|Watched",
       9003,
       [](const menus::CommandCall&) { pressed_while_running = running->pressed; },
       {}});
  EXPECT_TRUE(press(m, 5, 5, {{30, 30}}));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(press(m, 5, 5));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(m.pressed);
  set_text(m.command_, "ButtonTest|Watched");
  EXPECT_TRUE(press(m, 5, 5));
  EXPECT_TRUE(pressed_while_running);
  EXPECT_FALSE(m.pressed);

  running = new mini_btn_object;
  place(*running, {0, 0, 10, 10});
  set_text(running->command_, "ButtonTest|Gone");
  menus::register_command_record({"ButtonTest|Gone",
                                  9004,
                                  [](const menus::CommandCall&) {
                                    delete running;
                                    running = nullptr;
                                  },
                                  {}});
  EXPECT_TRUE(press(*running, 5, 5));
  EXPECT_EQ(running, nullptr);
}

TEST_F(PaletteButtons, ATwoStateButtonShowsSlotFourWhileOnAndOnlyItsBevelWithoutIt) {
  button_2_state_object b;
  std::vector<uint8_t> record(button_2_state_object::kRecordSize, 0xFF);
  std::fill(record.begin() + 12, record.end(), 0);
  record[4] = 0;
  record[5] = 20;  // off: black
  b.read_record(record);
  place(b, {0, 0, 4, 6});
  bp::Surface off(10, 10);
  PaletteDrawTarget t1{&off, 0, 0};
  EXPECT_TRUE(b.draw(t1, {0, 0, 10, 10}, kPaletteDrawPhase));
  EXPECT_EQ(off.pixel(3, 2), 0x000000u);
  b.SetBoolValue(true, false);
  bp::Surface on(10, 10);
  PaletteDrawTarget t2{&on, 0, 0};
  EXPECT_TRUE(b.draw(t2, {0, 0, 10, 10}, kPaletteDrawPhase));
  EXPECT_NE(on.pixel(3, 2), 0x000000u) << "slot 4 is empty: the bevel alone";
  EXPECT_EQ(on.pixel(8, 8), 0xFFFFFFu);
}

TEST_F(PaletteButtons, ACheckBoxDrawsItsBoxAndLabelInTheLastPhase) {
  check_box_object box;
  place(box, {0, 0, 20, 80});
  box.name[0] = 4;
  std::copy_n("Grid", 4, box.name + 1);
  box.layout();
  EXPECT_EQ(box.bounds_.bottom, 20);
  EXPECT_GT(box.bounds_.right, 20);
  bp::Surface s(100, 20);
  PaletteDrawTarget t{&s, 0, 0};
  EXPECT_FALSE(box.draw(t, {0, 0, 20, 100}, kPalettePixelPhase));
  EXPECT_TRUE(box.draw(t, {0, 0, 20, 100}, kPaletteDrawPhase));
  EXPECT_NE(s.pixel(0, 10), 0xFFFFFFu) << "the box's outline";
  bool label = false;
  for (int32_t x = 17; x < box.bounds_.right && !label; ++x)
    for (int32_t y = 0; y < 20 && !label; ++y) label = s.pixel(x, y) != 0xFFFFFFu;
  EXPECT_TRUE(label);
}

}  // namespace
}  // namespace palette_buttons_test
