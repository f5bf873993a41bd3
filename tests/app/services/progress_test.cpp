#include "app/services/Progress.h"
#include "app/services/InterfaceState.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Every case runs on the virtual clock from tick 1000.
class ProgressService : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_progress_for_tests();
    reset_interface_state_for_tests();
    bw::platform::SetVirtualTickCount(now_);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    reset_progress_for_tests();
    reset_interface_state_for_tests();
  }
  void Advance(uint32_t ticks) {
    now_ += ticks;
    bw::platform::SetVirtualTickCount(now_);
  }
  uint32_t now_ = 1000;
};

TEST_F(ProgressService, ShortOperationsShowOnlyTheCursor) {
  begin_progress("Reading");
  EXPECT_EQ(progress_depth(), 1);
  EXPECT_EQ(current_progress().dialog, ProgressDialogState::kPending);
  EXPECT_EQ(current_progress().cursor_frame, 0);
  EXPECT_EQ(current_progress().message, "Reading");
  Advance(7);
  EXPECT_FALSE(update_progress(0.2f));
  EXPECT_EQ(current_progress().cursor_frame, 1);  // turned after more than 6 ticks
  Advance(80);
  EXPECT_FALSE(update_progress(0.9f));
  end_progress();
  EXPECT_EQ(progress_depth(), 0);
  EXPECT_EQ(progress_draw_count(), 0u);
}

TEST_F(ProgressService, TheDialogComesLateAndOnlyBelowThreeQuarters) {
  begin_progress("Late");
  Advance(91);
  EXPECT_FALSE(update_progress(0.8f));  // nearly done: never shown
  EXPECT_EQ(current_progress().dialog, ProgressDialogState::kPending);
  EXPECT_FALSE(update_progress(0.4f));
  EXPECT_EQ(current_progress().dialog, ProgressDialogState::kShown);
  const int16_t left = current_progress().bar.left;
  EXPECT_EQ(current_progress().marker_position, left + int(0.4f * 201) + 5);
  const uint32_t draws = progress_draw_count();
  EXPECT_FALSE(update_progress(1.5f));
  EXPECT_EQ(current_progress().marker_position, left + 206);
  EXPECT_FALSE(update_progress(0.3f));  // backwards: nothing drawn
  EXPECT_EQ(current_progress().marker_position, left + 206);
  EXPECT_EQ(progress_draw_count(), draws + 1);
  end_progress();
}

TEST_F(ProgressService, FixedFractionsAndImmediateDialogs) {
  begin_progress_ex("Movie", false);
  EXPECT_EQ(current_progress().dialog, ProgressDialogState::kShown);
  EXPECT_FALSE(update_progress_fixed(65535));
  EXPECT_EQ(current_progress().last_fraction, 1.0f);
  end_progress();
  begin_progress_ex("Movie", false);
  EXPECT_FALSE(update_progress_fixed(0));
  EXPECT_NEAR(current_progress().last_fraction, 0.5 / 65535, 1e-9);
  end_progress();
}

TEST_F(ProgressService, ACancelIsStickyUntilTheNextBegin) {
  begin_progress("Cancel me");
  post_user_cancel();
  EXPECT_TRUE(update_progress(0.1f));
  EXPECT_TRUE(update_progress(0.2f));
  EXPECT_FALSE(update_progress(0.2f, false));  // the caller does not allow cancelling
  set_progress_cancel_checking(false);
  EXPECT_FALSE(update_progress(0.3f));
  set_progress_cancel_checking(true);
  end_progress();
  begin_progress("Again");
  EXPECT_FALSE(update_progress(0.1f));
  end_progress();
}

TEST_F(ProgressService, NestingGivesTheOuterLevelBack) {
  begin_progress_ex("Outer", false);
  update_progress(0.5f);
  const int16_t outer_marker = current_progress().marker_position;
  begin_progress("Inner");
  EXPECT_EQ(progress_depth(), 2);
  EXPECT_EQ(current_progress().message, "Inner");
  EXPECT_EQ(current_progress().last_fraction, 0.0f);
  end_progress();
  EXPECT_EQ(current_progress().message, "Outer");
  EXPECT_EQ(current_progress().marker_position, outer_marker);
  EXPECT_EQ(current_progress().dialog, ProgressDialogState::kShown);
  end_progress();
  EXPECT_EQ(progress_depth(), 0);
  end_progress();  // one end too many changes nothing
  EXPECT_EQ(progress_depth(), 0);
}

TEST_F(ProgressService, EveryBeginIsMatchedByItsOwnEnd) {
  // Sixteen levels: the sixteenth saves nothing and its end pops nothing.
  for (int i = 0; i < 16; ++i) begin_progress("level " + std::to_string(i));
  EXPECT_EQ(progress_depth(), 15);
  EXPECT_EQ(current_progress().message, "level 14");
  end_progress();
  EXPECT_EQ(progress_depth(), 15);
  for (int i = 0; i < 15; ++i) end_progress();
  EXPECT_EQ(progress_depth(), 0);

  // Suppression turned on or off between a begin and its end.
  begin_progress("real");
  set_progress_suppressed(true);
  begin_progress("ignored");
  EXPECT_EQ(progress_depth(), 1);
  EXPECT_FALSE(update_progress(0.5f));
  EXPECT_EQ(current_progress().last_fraction, 0.0f);
  end_progress();  // the ignored begin's end
  EXPECT_EQ(progress_depth(), 1);
  end_progress();  // the real begin's end still pops its level
  EXPECT_EQ(progress_depth(), 0);
  begin_progress("while suppressed");
  set_progress_suppressed(false);
  end_progress();
  EXPECT_EQ(progress_depth(), 0);
  begin_progress("after");
  EXPECT_EQ(progress_depth(), 1);
  end_progress();
}

TEST_F(ProgressService, TextLinesAreThrottled) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  set_progress_text_stream(out);
  begin_progress_ex("Saving", false);
  update_progress(0.1f);
  update_progress(0.2f);  // within 30 ticks: no line
  Advance(31);
  update_progress(0.5f);
  end_progress();  // 100 % is always written
  set_progress_text_stream(nullptr);
  std::rewind(out);
  char buffer[256] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, n), "progress: 0%\nprogress: 50%\nprogress: 100%\n");
}

}  // namespace
