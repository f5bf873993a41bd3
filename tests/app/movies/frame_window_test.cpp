// The frame window and moving through a movie: labels and thumbnails,
// stepping with the clone-source movie in step, Go To Frame, and Play timed
// on the virtual clock.
#include "app/movies/FrameWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/MovieCloneSource.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/movies/FramePlayback.h"
#include "app/palettes/WindowList.h"
#include "app/services/LegacyDialog.h"
#include "app/services/LegacyPort.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace frame_window_test {

namespace pf = bw::platform;
using namespace movies;

// Answers for Go To Frame: the number typed, then OK or Cancel.
std::deque<std::pair<std::string, pf::ModalDialogResult>>& go_to_answers() {
  static std::deque<std::pair<std::string, pf::ModalDialogResult>> a;
  return a;
}

pf::ModalDialogResult Answer(pf::ModalDialog& dialog) {
  if (go_to_answers().empty()) return pf::ModalDialogResult::kCancelled;
  auto [text, result] = go_to_answers().front();
  go_to_answers().pop_front();
  if (pf::DialogItem* field = dialog.Find(3)) field->text = text;
  return result;
}

class FrameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(resources_, 0);
    folder_ = bwtest::FreshDir("movies");
    pf::SetModalDialogRunner(&Answer);
  }
  void TearDown() override {
    set_play_observer(nullptr);
    reset_frame_window_for_tests();
    reset_frame_playback_for_tests();
    set_current_picture(nullptr);
    for (canvas* c : made_) {
      close_frame_stack_document(c);
      release_picture(c);
    }
    reset_frame_stacks_for_tests();
    reset_movie_clone_source_for_tests();
    picture_globals().clone_source = nullptr;
    pf::SetModalDialogRunner(nullptr);
    pf::ClearVirtualTickCount();
    go_to_answers().clear();
    if (resources_ > 0) CloseResFile(resources_);
  }
  // A movie of `frames` frames showing `shown` (the current one last):
  // frame 0 white, the others the paper colour.
  canvas* Movie(const char* name, int32_t frames, int16_t shown) {
    canvas* c = NewPicture(12, 16, "", 0xFFFFFFFFu, false);
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return nullptr;
    c->paper_colour = 0x00336699;
    EXPECT_TRUE(make_movie_of_document(c, (folder_ / name).string(), frames, shown, 1).ok());
    made_.push_back(c);
    return c;
  }
  static uint32_t PortPixel(int16_t item, int dx = 2, int dy = 2) {
    const LegacyDialogItem* i = find_dialog_item(*frame_window_dialog(), item);
    return frame_window_port()->pixel(i->rect.left + dx, i->rect.top + dy);
  }
  ResFileRefNum resources_ = 0;
  std::filesystem::path folder_;
  std::vector<canvas*> made_;
};

TEST_F(FrameWindow, LabelsShowTheFramesAroundTheCurrentOneAndTheNewFrameAfterTheLast) {
  canvas* c = Movie("labels.frm", 3, 3);
  set_current_picture(c);
  frame_window_follow_document(c);
  ASSERT_NE(frame_window_dialog(), nullptr);
  EXPECT_EQ(frame_window_dialog()->items.size(), 18u);
  EXPECT_EQ(c->frame_stack->current_slot, 2);
  const std::vector<std::string> first = {frame_window_item_text(slot_number_item(0)),
                                          frame_window_item_text(slot_number_item(1)),
                                          frame_window_item_text(slot_number_item(2))};
  EXPECT_EQ(first, (std::vector<std::string>{"---", "---", "1"}));
  EXPECT_EQ(frame_window_item_text(kItemCurrentFrame), "1");
  EXPECT_EQ(frame_window_item_text(kItemFrameCount), "3");
  EXPECT_EQ(PortPixel(slot_picture_item(0)), 0xFFFFFFu) << "outside the movie: erased";

  last_frame();
  EXPECT_EQ(PortPixel(slot_picture_item(1)), 0x336699u) << "frame 2's thumbnail";
  EXPECT_TRUE(frame_stack_next_frame(true));
  EXPECT_EQ(c->frame_stack->current_frame, 3);
  EXPECT_EQ(frame_window_item_text(kItemFrameCount), "4") << "the pending new frame counts";
  EXPECT_EQ(frame_window_item_text(slot_number_item(2)), "4");
  EXPECT_EQ(PortPixel(slot_picture_item(2)), 0xFFFFFFu) << "the new frame has no thumbnail";
  EXPECT_NE(PortPixel(slot_marker_item(2), 7, 1), 0xFFFFFFu) << "the current slot is marked";
  EXPECT_EQ(PortPixel(slot_marker_item(1), 7, 1), 0xFFFFFFu);
  // The desktop shows the window through its surface, which holds the port.
  const pf::Surface* shown = frame_window_dialog()->window->surface;
  ASSERT_NE(shown, nullptr);
  const LegacyDialogItem* marker = find_dialog_item(*frame_window_dialog(), slot_marker_item(2));
  EXPECT_EQ(shown->pixels()[size_t(marker->rect.top + 1) * size_t(shown->width()) +
                            size_t(marker->rect.left + 7)] &
                0xFFFFFFu,
            PortPixel(slot_marker_item(2), 7, 1));
  // The labels reach the desktop: dark glyphs in the count's item and the
  // slots' numbers, drawn into the port rather than kept as records that a
  // later change would draw again over the new text.
  const auto dark_in = [&](int16_t item) {
    const LegacyDialogItem* i = find_dialog_item(*frame_window_dialog(), item);
    int dark = 0;
    for (int32_t y = i->rect.top; y < i->rect.bottom; ++y)
      for (int32_t x = i->rect.left; x < i->rect.right; ++x)
        if ((shown->pixels()[size_t(y) * size_t(shown->width()) + size_t(x)] & 0xFF) < 0x80) ++dark;
    return dark;
  };
  EXPECT_GT(dark_in(kItemFrameCount), 3);
  EXPECT_GT(dark_in(slot_number_item(2)), 3);
  EXPECT_TRUE(frame_window_port()->texts.empty()) << "texts left as records only";

  // A document that is no movie closes the window; the next movie of
  // another count gets its own layout.
  frame_window_follow_document(nullptr);
  EXPECT_EQ(frame_window_dialog(), nullptr);
  canvas* two = Movie("two.frm", 2, 2);
  set_current_picture(two);
  frame_window_follow_document(two);
  ASSERT_NE(frame_window_dialog(), nullptr);
  EXPECT_EQ(frame_window_dialog()->items.size(), 15u);
}

// The rate slider's title ("Rate") and value ("30 fps") lie beside its
// ends: every layout leaves them room inside the window, where they were
// once cut off and not shown at all.
TEST_F(FrameWindow, TheRateSlidersTitleAndValueShowInsideTheWindow) {
  for (int16_t shown = 2; shown <= 5; ++shown) {
    SCOPED_TRACE(shown);
    canvas* c = Movie(("rate" + std::to_string(shown) + ".frm").c_str(), shown, shown);
    set_current_picture(c);
    frame_window_follow_document(c);
    ASSERT_NE(frame_window_dialog(), nullptr);
    const pf::Surface* surface = frame_window_dialog()->window->surface;
    ASSERT_NE(surface, nullptr);
    const LegacyDialogItem* rate = find_dialog_item(*frame_window_dialog(), kItemRate);
    ASSERT_NE(rate, nullptr);
    const auto dark_between = [&](int32_t left, int32_t right) {
      int dark = 0;
      for (int32_t y = rate->rect.top; y < rate->rect.bottom; ++y)
        for (int32_t x = std::max(left, 0); x < std::min(right, surface->width()); ++x)
          if ((surface->pixels()[size_t(y) * size_t(surface->width()) + size_t(x)] & 0xFF) < 0x80)
            ++dark;
      return dark;
    };
    EXPECT_GT(dark_between(0, rate->rect.left), 3) << "the title";
    EXPECT_GT(dark_between(rate->rect.right + 3, surface->width()), 3) << "the value";
    frame_window_follow_document(nullptr);
  }
}

TEST_F(FrameWindow, AShortClickOnNextStepsOnceAndASlotClickGoesToItsFrame) {
  canvas* c = Movie("click.frm", 4, 3);
  set_current_picture(c);
  frame_window_follow_document(c);
  ASSERT_NE(frame_window_dialog(), nullptr);
  // The press was on the button.
  const LegacyDialogItem* next = find_dialog_item(*frame_window_dialog(), kItemNext);
  int32_t h = next->rect.left + 3, v = next->rect.top + 3;
  pf::LocalToGlobal(frame_window_dialog()->window, &h, &v);
  pf::set_last_mouse_location(h, v);
  frame_window_click(kItemNext);
  EXPECT_EQ(c->frame_stack->current_frame, 1);
  frame_window_click(kItemNext);
  EXPECT_EQ(c->frame_stack->current_frame, 2);
  frame_window_click(slot_picture_item(0));  // frame 0
  EXPECT_EQ(c->frame_stack->current_frame, 0);
  EXPECT_EQ(c->frame_stack->current_slot, 0);
  EXPECT_EQ(frame_window_item_text(slot_number_item(0)), "1");
  EXPECT_EQ(frame_window_item_text(slot_number_item(2)), "3");
}

// A press reaches the window's object as the event loop hands it on: in the
// window's own coordinates.
TEST_F(FrameWindow, APressOnNextThroughTheWindowsObjectSteps) {
  set_frame_window_position(300, 200);
  canvas* c = Movie("routed.frm", 4, 3);
  set_current_picture(c);
  frame_window_follow_document(c);
  ASSERT_NE(frame_window_dialog(), nullptr);
  window_object* object = get_window_object(frame_window_dialog()->window);
  ASSERT_NE(object, nullptr);
  const LegacyDialogItem* next = find_dialog_item(*frame_window_dialog(), kItemNext);
  int32_t h = next->rect.left + 3, v = next->rect.top + 3;
  pf::LocalToGlobal(frame_window_dialog()->window, &h, &v);
  pf::set_last_mouse_location(h, v);
  pf::EventRecord press;
  press.what = pf::kMouseDownEvent;
  press.h = next->rect.left + 3;
  press.v = next->rect.top + 3;
  object->click(object, press);
  EXPECT_EQ(c->frame_stack->current_frame, 1);
}

TEST_F(FrameWindow, TheCloneSourceMovieFollowsAndNeverLeavesItsFrames) {
  bwtest::AppAlerts alerts;
  canvas* source = Movie("source.frm", 5, 2);
  canvas* destination = Movie("destination.frm", 4, 2);
  set_current_picture(source);
  ASSERT_TRUE(go_to_frame(2));
  set_movie_clone_source();
  EXPECT_TRUE(movie_clone_source());
  set_current_picture(destination);

  EXPECT_TRUE(frame_stack_next_frame(true));
  EXPECT_EQ(source->frame_stack->current_frame, 3) << "offset 2 from the first change";
  last_frame();  // 2 + 3 = 5: the source has no frame 5
  EXPECT_EQ(destination->frame_stack->current_frame, 3);
  EXPECT_EQ(source->frame_stack->current_frame, 3);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertNoSourceFrame});
  first_frame();
  EXPECT_EQ(source->frame_stack->current_frame, 2);

  // Chosen on its frame 0 with the destination on frame 2: going back
  // before frame 2 would send the source before its first frame.
  ASSERT_TRUE(go_to_frame(2));
  set_current_picture(source);
  ASSERT_TRUE(go_to_frame(0));
  set_movie_clone_source();
  set_current_picture(destination);
  alerts.messages.clear();
  previous_frame();
  EXPECT_EQ(destination->frame_stack->current_frame, 1);
  EXPECT_EQ(source->frame_stack->current_frame, 0);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertNoSourceFrame});
}

TEST_F(FrameWindow, GoToFrameTakesANumberInTheMovieAndBeepsAtOthers) {
  canvas* c = Movie("goto.frm", 3, 2);
  set_current_picture(c);
  go_to_answers() = {{"3", pf::ModalDialogResult::kConfirmed}};
  go_to_frame_dialog();
  EXPECT_EQ(c->frame_stack->current_frame, 2);
  const uint32_t beeps = BeepCount();
  go_to_answers() = {{"4", pf::ModalDialogResult::kConfirmed},
                     {"0", pf::ModalDialogResult::kConfirmed},
                     {"1", pf::ModalDialogResult::kCancelled}};
  go_to_frame_dialog();
  EXPECT_EQ(BeepCount(), beeps + 2) << "each number outside the movie beeps";
  EXPECT_TRUE(go_to_answers().empty()) << "the dialog stayed open until cancelled";
  EXPECT_EQ(c->frame_stack->current_frame, 2);
}

struct Shown {
  int32_t frame;
  uint32_t tick;
};

TEST_F(FrameWindow, PlayShowsEachFrameOnItsTickAndStopsAsAsked) {
  canvas* c = Movie("play.frm", 3, 2);
  set_current_picture(c);
  frame_window_follow_document(c);
  ASSERT_TRUE(go_to_frame(1));
  pf::SetVirtualTickCount(1000);
  std::vector<Shown> shown;
  set_play_observer([&shown](int32_t frame, uint32_t tick) {
    shown.push_back({frame, tick});
    if (shown.size() == 4) {  // the second pass began: Command-period
      pf::EventRecord stop;
      stop.what = pf::kKeyDownEvent;
      stop.message = '.';
      stop.modifiers = pf::kModifierCommand;
      pf::PostEvent(stop);
    }
  });
  ASSERT_EQ(playback_rate(), 0x190000);
  play_movie();
  ASSERT_EQ(shown.size(), 4u);
  for (int32_t g = 0; g < 3; ++g) {
    EXPECT_EQ(shown[size_t(g)].frame, g);
    EXPECT_EQ(shown[size_t(g)].tick, uint32_t((g * 60 + 12) / 25)) << "frame " << g;
  }
  EXPECT_EQ(shown[3].frame, 0);
  EXPECT_EQ(shown[3].tick, 0u) << "a new pass measures from its own start";
  EXPECT_EQ(c->frame_stack->current_frame, 1) << "Command-period returns to the frame before";
  EXPECT_FALSE(movie_playing());

  // Option-click on Stop keeps the frame shown.
  const LegacyDialogItem* stop = find_dialog_item(*frame_window_dialog(), kItemStop);
  int32_t h = stop->rect.left + 5, v = stop->rect.top + 5;
  pf::LocalToGlobal(frame_window_dialog()->window, &h, &v);
  shown.clear();
  set_play_observer([&shown, h, v](int32_t frame, uint32_t tick) {
    shown.push_back({frame, tick});
    if (frame != 2) return;
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = h;
    down.v = v;
    down.modifiers = pf::kModifierOption;
    pf::PostEvent(down);
    pf::EventRecord up = down;
    up.what = pf::kMouseUpEvent;
    pf::PostEvent(up);
  });
  play_movie();
  EXPECT_EQ(c->frame_stack->current_frame, 2);
}

// The mouse as a person moves it: an event at a global point, `tick`
// ticks after the virtual clock's start.
void PostMouse(uint32_t kind, int32_t h, int32_t v, uint32_t tick) {
  pf::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  e.timeSeconds = tick / 60.0;
  pf::PostPointerEvent(e);
}

// A global point inside an item of the frame window.
void ItemPoint(int16_t item, int32_t* h, int32_t* v) {
  const LegacyDialogItem* i = find_dialog_item(*frame_window_dialog(), item);
  *h = (i->rect.left + i->rect.right) / 2;
  *v = (i->rect.top + i->rect.bottom) / 2;
  pf::LocalToGlobal(frame_window_dialog()->window, h, v);
}

// Held down, even without moving, Next steps once a tick after 12 ticks
// have passed (ticks 13 to 19 of a hold released at tick 20: seven frames);
// a hold that never stepped steps once on its release inside the button,
// and not at all outside it.
TEST_F(FrameWindow, HoldingNextStepsEveryTickAfterTwelveAndAShortHoldStepsOnce) {
  canvas* c = Movie("hold.frm", 24, 3);
  set_current_picture(c);
  frame_window_follow_document(c);
  ASSERT_NE(frame_window_dialog(), nullptr);
  int32_t h = 0, v = 0;
  ItemPoint(kItemNext, &h, &v);
  struct Case {
    uint32_t held;
    bool released_inside;
    int32_t steps;
  };
  for (const Case& k : {Case{20, true, 7}, Case{12, true, 1}, Case{5, false, 0}, Case{14, true, 1},
                        Case{15, true, 2}}) {
    pf::reset_pointer_events_for_tests();
    pf::SetVirtualTickCount(6000);
    pf::set_last_mouse_location(h, v);
    PostMouse(pf::kMouseUp, k.released_inside ? h : h + 500, v, 6000 + k.held);
    const int32_t before = c->frame_stack->current_frame;
    frame_window_click(kItemNext);
    EXPECT_EQ(c->frame_stack->current_frame - before, k.steps) << "held " << k.held;
    EXPECT_EQ(pf::TickCount(), 6000 + k.held) << "the hold ends at the release";
  }
  EXPECT_EQ(frame_window_item_text(kItemCurrentFrame),
            std::to_string(c->frame_stack->current_frame + 1));

  // Previous the same way back.
  pf::reset_pointer_events_for_tests();
  pf::SetVirtualTickCount(9000);
  ItemPoint(kItemPrevious, &h, &v);
  pf::set_last_mouse_location(h, v);
  PostMouse(pf::kMouseUp, h, v, 9000 + 16);
  const int32_t before = c->frame_stack->current_frame;
  frame_window_click(kItemPrevious);
  EXPECT_EQ(before - c->frame_stack->current_frame, 3);
}

// Dragging the rate slider sets the rate the movie plays at, held to 1 to
// 40 frames a second, and its label follows.
TEST_F(FrameWindow, DraggingTheRateSliderSetsThePlaybackRateWithinItsRange) {
  canvas* c = Movie("rate.frm", 3, 2);
  set_current_picture(c);
  frame_window_follow_document(c);
  ASSERT_NE(frame_window_dialog(), nullptr);
  int32_t h = 0, v = 0;
  ItemPoint(kItemRate, &h, &v);
  pf::reset_pointer_events_for_tests();
  pf::set_last_mouse_location(h, v);
  PostMouse(pf::kMouseDragged, h + 2000, v, 0);
  PostMouse(pf::kMouseUp, h + 2000, v, 0);
  frame_window_click(kItemRate);
  EXPECT_EQ(playback_rate(), kMaximumRate);
  const int32_t at_end = playback_rate();

  pf::reset_pointer_events_for_tests();
  pf::set_last_mouse_location(h, v);
  PostMouse(pf::kMouseDragged, h - 2000, v, 0);
  PostMouse(pf::kMouseUp, h - 2000, v, 0);
  frame_window_click(kItemRate);
  EXPECT_EQ(playback_rate(), kMinimumRate);
  EXPECT_NE(playback_rate(), at_end);

  // A click in the middle of the track lands between the ends.
  pf::reset_pointer_events_for_tests();
  pf::set_last_mouse_location(h, v);
  PostMouse(pf::kMouseUp, h, v, 0);
  frame_window_click(kItemRate);
  EXPECT_GT(playback_rate(), kMinimumRate);
  EXPECT_LT(playback_rate(), kMaximumRate);
}

TEST_F(FrameWindow, TheRateLabelRoundsToWholeFramesASecond) {
  std::string text;
  frame_rate_label(0x190000, &text);
  EXPECT_EQ(text, "25 fps");
  frame_rate_label(0x188000 - 1, &text);
  EXPECT_EQ(text, "24 fps");
  frame_rate_label(0x188000, &text);
  EXPECT_EQ(text, "25 fps");
  EXPECT_EQ(frame_window_dialog_id(2), 167);
  EXPECT_EQ(frame_window_dialog_id(5), 164);
  EXPECT_EQ(frame_window_dialog_id(6), 0);
}

}  // namespace frame_window_test
