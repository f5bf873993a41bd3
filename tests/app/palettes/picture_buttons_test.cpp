// Picture buttons: a press that leaves and comes back runs the command
// once, a release outside runs nothing, a disabled button refuses the
// click; the bevel only for a button that takes clicks; the record comes
// back byte for byte and the palette reader makes the kind.
#include "app/palettes/PictureButtons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"

namespace picture_buttons_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

class PictureButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    menus::reset_command_table_for_tests();
    for (int32_t id = menus::kHighestCommandId; id > 0 && legacy.empty(); --id)
      if (!menus::command_name_for_id(id).empty() &&
          menus::find_command_record_by_id(id) == nullptr)
        legacy = std::string(menus::command_name_for_id(id)), legacy_id = id;
    ASSERT_FALSE(legacy.empty());
    menus::register_command_record({"PictureButtonTest|Run",
                                    legacy_id,
                                    [](const menus::CommandCall&) {
                                      ++runs;
                                      pressed_in_run = (shown->flags() & kObjectPressed) != 0;
                                    },
                                    {}});
    runs = 0;
    shown = &button_;
    button_.bounds_ = button_.frame = QDRect{0, 0, 20, 20};
    button_.read_record(record(legacy));
  }
  void TearDown() override {
    menus::reset_command_table_for_tests();
    bp::reset_events_for_tests();
  }
  static std::vector<uint8_t> record(const std::string& command) {
    std::vector<uint8_t> r(rect_picture_object::kRecordSize, 0);
    r[0] = r[1] = 0xFF;
    const std::string help = "Runs it";
    r[2] = uint8_t(help.size());
    std::copy(help.begin(), help.end(), r.begin() + 3);
    r[66] = uint8_t(command.size());
    std::copy(command.begin(), command.end(), r.begin() + 67);
    return r;
  }
  // Moves through `path` with the button down, then releases at its end.
  bool press(std::vector<LongPoint> path) {
    for (size_t i = 0; i < path.size(); ++i) {
      bp::PointerEvent p;
      p.kind = i + 1 < path.size() ? bp::kMouseDragged : bp::kMouseUp;
      p.hasLocation = true;
      p.h = path[i].x;
      p.v = path[i].y;
      bp::PostPointerEvent(p);
    }
    return button_.click(bp::EventRecord{}, 5, 5);
  }

  static inline std::string legacy;
  static inline int32_t legacy_id = -1;
  static inline int runs = 0;
  static inline bool pressed_in_run = false;
  static inline const rect_picture_object* shown = nullptr;
  rect_picture_object button_;
};

TEST_F(PictureButtons, APressRunsTheCommandOnlyWhenReleasedInside) {
  EXPECT_TRUE(press({{30, 30}, {8, 8}, {9, 9}}));
  EXPECT_EQ(runs, 1) << "out and back in: one run";
  EXPECT_TRUE(pressed_in_run) << "pressed while its command runs";
  EXPECT_EQ(button_.flags() & kObjectPressed, 0u) << "and up after it";
  EXPECT_TRUE(press({{8, 8}, {40, 40}}));
  EXPECT_EQ(runs, 1) << "released outside";
  EXPECT_EQ(button_.flags() & kObjectPressed, 0u);
  button_.SetEnabled(false, false);
  EXPECT_FALSE(press({{8, 8}}));
  EXPECT_EQ(runs, 1);
  button_.SetEnabled(true, false);
  EXPECT_EQ(button_.help_field(), "Runs it");
  EXPECT_EQ(button_.CommandName(), legacy);
}

TEST_F(PictureButtons, TheBevelIsDrawnOnlyForAButtonThatTakesClicks) {
  // A red 4 x 4 picture in the top-left corner of a 20 x 20 button.
  button_.picture.adopt(palettes::new_picture_handle(4, 4, 4, 0x00FF0000), -1);
  for (bool takes : {false, true}) {
    button_.set_flags(takes ? kObjectTakesClicks : 0);
    bp::Surface s(30, 30);
    PaletteDrawTarget t{&s, 0, 0};
    EXPECT_FALSE(button_.draw(t, {0, 0, 30, 30}, kPalettePixelPhase));
    ASSERT_TRUE(button_.draw(t, {0, 0, 30, 30}, kPaletteDrawPhase));
    EXPECT_EQ(s.pixel(1, 1), 0xFF0000u) << takes;
    EXPECT_EQ(s.pixel(12, 12) != 0xFFFFFFu, takes) << "the bevel under the picture";
  }
}

TEST_F(PictureButtons, TheRecordComesBackAndThePaletteReaderMakesTheKind) {
  std::vector<uint8_t> out;
  button_.write_record(out);
  EXPECT_EQ(out, record(legacy));
  // A picture id the resource files do not hold leaves no picture; -1 the
  // same; the current id changes nothing.
  button_.set_picture(31999, false);
  EXPECT_FALSE(button_.picture);
  EXPECT_EQ(button_.picture.id(), 31999);
  button_.set_picture(-1, false);
  EXPECT_EQ(button_.picture.id(), -1);
  install_palettes_services();
  EXPECT_NE(dynamic_cast<rect_picture_object*>(
                new_palette_object_of_kind(kPictureButtonKind, kObjectTakesClicks).get()),
            nullptr);
}

}  // namespace
}  // namespace picture_buttons_test
