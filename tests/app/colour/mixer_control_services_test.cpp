// The pad operations the framework's mixer control reaches the pad by, and
// what the control's habit of storing a white background at every draw
// leaves in the pad file.
#include "app/colour/MixerControlServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/colour/MixerFiles.h"
#include "app/colour/MixerPad.h"
#include "app/colour/MixerPalette.h"
#include "app/databinding/DataSource.h"
#include "app/framework/widgets/ColorMixerControl.h"

namespace fw = Quarn::Brushwerk::Framework;

namespace mixer_control_services_test {

class MixerControlServices : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_mixer_pad_for_tests();
    install_mixer_data_sources();
    install_mixer_control_operations();
  }
  void TearDown() override {
    fw::SetMixerPadOperations(nullptr);
    reset_mixer_pad_for_tests();
  }
  const fw::MixerPadOperations& ops = fw::GetMixerPadOperations();
};

TEST_F(MixerControlServices, TheOperationsReachTheOnePad) {
  ASSERT_NE(ops.ensure_loaded, nullptr);
  ops.ensure_loaded();
  int32_t w = 0, h = 0;
  ASSERT_EQ(ops.pixels(&w, &h), mixer_pad().GetPixels());
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1600);

  mixer_pad().SetChangedRect({10, 20, 40, 60});
  ASSERT_TRUE(mixer_needs_update_source()->GetValue());
  int32_t r[4] = {};
  ops.take_changed_rect(r);
  EXPECT_EQ((std::array<int32_t, 4>{r[0], r[1], r[2], r[3]}),
            (std::array<int32_t, 4>{10, 20, 30, 40}));
  EXPECT_FALSE(mixer_needs_update_source()->GetValue());

  struct Case {
    int32_t mode, cursor;
  } cases[] = {{kMixerPaint, 206},
               {kMixerSmear, 215},
               {kMixerSampleColour, 204},
               {kMixerSampleArea, 255},
               {kMixerPan, 205}};
  for (const Case& c : cases) {
    mixer_pad().SetMode(c.mode);
    EXPECT_EQ(ops.tool_cursor(), c.cursor) << c.mode;
  }

  mixer_pad().SetMode(kMixerPaint);
  EXPECT_EQ(ops.mouse_down(300, 300, 0), 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(ops.mouse_drag(300 + 5 * i, 300, 0), 1);
  EXPECT_EQ(ops.mouse_up(350, 300, 0), 1);
  const uint32_t* px = mixer_pad().GetPixels();
  size_t painted = 0;
  for (size_t i = 0; i < size_t(1600) * 1600; ++i) painted += px[i] != 0;
  EXPECT_GT(painted, 100u) << "the stroke reached the pad";
}

TEST_F(MixerControlServices, TheWhiteBackgroundADrawStoresSurvivesThePadFile) {
  ops.ensure_loaded();
  mixer_pad().SetBackground(0xFF102030u);
  ops.set_background(0xFFFFFFFFu);
  EXPECT_EQ(mixer_pad().GetBackground(), 0xFFFFFFFFu);
  char name[] = "/tmp/mixer_control_XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string path = std::string(name) + "/pad";
  ASSERT_TRUE(WriteMixerPad(path));
  mixer_pad().SetBackground(0);
  ASSERT_TRUE(ReadMixerPad(path));
  EXPECT_EQ(mixer_pad().GetBackground(), 0xFFFFFFFFu);
  std::remove(path.c_str());
  std::remove(name);
}

}  // namespace mixer_control_services_test
