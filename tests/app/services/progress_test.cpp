#include "app/services/Progress.h"
#include "app/services/InterfaceState.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/display/progress_window.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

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

// What a terminal reads of the progress line: every byte written to the
// pty's other end so far.
std::string ReadAll(int fd) {
  std::string out;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, size_t(n));
  }
  return out;
}

// A long operation on a terminal: one line, rewritten in place from the
// moment the dialog shows, at most every 6 ticks and only when its
// percentage changes, and cleared at the end. On anything that is not a
// terminal nothing at all is written.
TEST_F(ProgressService, ATerminalShowsOneLineRewrittenInPlaceAndNothingElseDoes) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK), 0);
  std::FILE* tty = ::fdopen(slave, "w");
  int pipe_fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK), 0);
  std::FILE* piped = ::fdopen(pipe_fds[1], "w");
  ASSERT_NE(tty, nullptr);
  ASSERT_NE(piped, nullptr);

  const auto run = [this] {
    begin_progress("Saving file");
    update_progress(0.1f);  // before the dialog's delay: nothing
    Advance(91);
    update_progress(0.2f);
    Advance(2);
    update_progress(0.3f);  // within 6 ticks
    Advance(7);
    update_progress(0.3f);
    update_progress(0.305f);  // the same percentage
    update_progress(0.5f);    // within 6 ticks again
    Advance(7);
    update_progress(0.5f);
    begin_progress("Inner");  // never shown: the outer line stays
    end_progress();
    end_progress();
  };
  set_progress_terminal(tty);
  run();
  set_progress_terminal(nullptr);
  EXPECT_EQ(ReadAll(master),
            "\rSaving file 20%\rSaving file 30%\rSaving file 50%\rSaving file 100%"
            "\r                \r");

  set_progress_terminal(piped);
  run();
  set_progress_terminal(nullptr);
  std::fflush(piped);
  EXPECT_EQ(ReadAll(pipe_fds[0]), "") << "a pipe is no terminal";
  std::fclose(piped);
  ::close(pipe_fds[0]);
  std::fclose(tty);
  ::close(master);
}

// The dialog is a panel of the desktop while it shows: above the documents
// but never their front window, its marker where the service put it, and
// gone with its level; a nested level shows in it and hands it back.
TEST_F(ProgressService, TheDialogIsAPanelOfTheDesktop) {
  namespace pf = bw::platform;
  pf::reset_windows_for_tests();
  pf::WindowRef document = pf::NewWindow({100, 100, 700, 500}, "Untitled", true, 0, true, true, 0);
  begin_progress("Opening");
  Advance(91);
  update_progress(0.5f);
  const pf::WindowRef panel = pf::progress_window();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(pf::FrontWindow(), document);
  EXPECT_EQ(pf::stacked_windows().back(), panel) << "drawn in front of the document";
  const int32_t marker = current_progress().marker_position;
  EXPECT_EQ(pf::progress_marker_x(), marker);
  EXPECT_EQ(marker, pf::kProgressBarRect.left + int(0.5f * 201) + 5);

  // The desktop shows it: the marker's middle is black, the band of the
  // part done runs up to it and the track beyond it is not done, and a
  // dark pixel of the message lies in its first line.
  pf::Surface desk = pf::compose_desktop();
  const auto at = [&](int32_t x, int32_t y) {
    return desk.pixels()[size_t(panel->bounds.top + y) * size_t(desk.width()) +
                         size_t(panel->bounds.left + x)] &
           0xFFFFFF;
  };
  const int32_t middle = pf::kProgressBarRect.bottom - 4;
  EXPECT_EQ(at(marker, middle), 0u);
  EXPECT_EQ(at(marker - 20, middle), at(pf::kProgressBarRect.left + 6, middle));
  EXPECT_NE(at(marker - 20, middle), at(marker + 20, middle));
  EXPECT_NE(at(marker + 20, middle), 0u);
  bool text = false;
  for (int32_t y = 16; y < 30 && !text; ++y)
    for (int32_t x = 16; x < 80 && !text; ++x) text = at(x, y) < 0x404040;
  EXPECT_TRUE(text);
  if (::testing::Test::HasFailure()) desk.WritePng(::testing::TempDir() + "progress_desktop.png");

  begin_progress_ex("Inner", false);
  EXPECT_EQ(pf::progress_window(), panel);
  end_progress();
  EXPECT_EQ(pf::progress_window(), panel) << "the outer level's dialog again";
  EXPECT_EQ(pf::progress_marker_x(), marker);
  end_progress();
  EXPECT_EQ(pf::progress_window(), nullptr);
  EXPECT_EQ(pf::WindowOrder().size(), 1u);
  pf::reset_windows_for_tests();
}

}  // namespace
