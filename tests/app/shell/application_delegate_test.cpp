// The application delegate on its triggers here: the 'quit' Apple event
// the window manager's close sends, and the suspend and resume events of
// the display's focus, in the main loop and in a modal dialog's.
#include "app/shell/ApplicationDelegate.h"

#include <gtest/gtest.h>

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/shell/AppleEventHandlers.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/EventLoop.h"
#include "app/shell/ModalDispatch.h"
#include "app/workspace/platform/Backdrop.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"

namespace application_delegate_test {
namespace {

namespace bp = bw::platform;
namespace Shell = Quarn::Brushwerk::Shell;

int16_t g_answer = 2;  // to the save question: 2 No (closes), 3 Cancel (keeps)
int g_asked = 0;

class Delegate : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_apple_events_for_tests();
    bp::reset_events_for_tests();
    InstallAppleEventHandlers();
    g_answer = 2;
    g_asked = 0;
    bp::SetAlertRunner([](bp::Alert&) {
      ++g_asked;
      return g_answer;
    });
    loop_globals() = LoopGlobals{};
  }
  void TearDown() override {
    bp::SetAlertRunner(nullptr);
    bw::views::reset_document_windows_for_tests();
    reset_backdrop_for_tests();
    reset_application_delegate_for_tests();
    Shell::reset_application_events_for_tests();
    reset_apple_event_handlers_for_tests();
    bp::reset_apple_events_for_tests();
    bp::reset_events_for_tests();
    loop_globals() = LoopGlobals{};
  }
  static int16_t SystemQuit() {
    bp::AppleEvent quit;
    quit.event_class = kCoreEventClass;
    quit.event_id = kQuitApplicationEvent;
    bp::AppleEvent reply;
    return bp::AEDispatch(quit, &reply);
  }
  static bp::WindowRef Window(canvas* document) {
    for (const bw::views::OpenDocumentWindow& open : bw::views::document_windows_state().documents)
      if (open.document == document) return open.window;
    return nullptr;
  }
  static bp::EventRecord Focus(bool resume) {
    bp::EventRecord e;
    e.what = bp::kOSEvent;
    e.message = bp::os_event_message(bp::kSuspendResumeMessage, resume ? bp::kResumeFlag : 0);
    return e;
  }
};

TEST_F(Delegate, TheSystemsQuitRunsTheQuitRequestAndARefusalTakesTheTerminatingMarkAway) {
  canvas* changed = bw::views::create_document(NewDocumentSettings{}, 0xFFFFFF, 0, "Changed");
  ASSERT_NE(changed, nullptr);
  changed->change_marker.changed = 1;
  // Sent from outside the loop's wait (loop_waiting clear), as the close
  // is: still asked, and the cancel keeps everything running.
  g_answer = 3;
  EXPECT_EQ(SystemQuit(), bp::kUserCanceledErr);
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(Shell::cocoa_terminating());
  EXPECT_FALSE(application_delegate().quit_confirmed());
  EXPECT_FALSE(loop_globals().quit_flag);
  EXPECT_EQ(bw::views::document_windows_state().documents.size(), 1u);

  g_answer = 2;
  EXPECT_EQ(SystemQuit(), 0);
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(Shell::cocoa_terminating());  // menus are no longer brought up to date
  EXPECT_TRUE(application_delegate().quit_confirmed());
  EXPECT_TRUE(loop_globals().quit_flag && loop_globals().quit_in_progress);
  EXPECT_TRUE(bw::views::document_windows_state().documents.empty());

  // The next run starts with neither mark.
  StartCocoa(false);
  EXPECT_FALSE(Shell::cocoa_terminating());
  EXPECT_FALSE(application_delegate().quit_confirmed());
  EXPECT_EQ(backdrop_window(), nullptr);  // no backdrop unless full screen
}

TEST_F(Delegate, InFullScreenTheFrontDocumentSitsOutTheBackgroundAndComesBackInFront) {
  StartCocoa(true);
  ASSERT_TRUE(application_delegate().isFullScreen());
  bp::WindowRef backdrop = backdrop_window();
  ASSERT_NE(backdrop, nullptr);
  canvas* back = bw::views::create_document(NewDocumentSettings{}, 0xFFFFFF, 0, "Back");
  canvas* front = bw::views::create_document(NewDocumentSettings{}, 0xFFFFFF, 0, "Front");
  ASSERT_TRUE(back != nullptr && front != nullptr);
  bp::WindowRef back_window = Window(back), front_window = Window(front);
  ASSERT_EQ(bp::FrontWindow(), front_window);

  // The main loop's suspend, then its resume; then the same in a dialog's.
  struct Route {
    const char* name;
    void (*dispatch)(const bp::EventRecord&);
  };
  const Route routes[] = {
      {"main loop", [](const bp::EventRecord& e) { get_main_dispatcher().Dispatch(e, nullptr); }},
      {"modal dialog",
       [](const bp::EventRecord& e) { (void)handle_event_during_modal_dialog(e, nullptr, true); }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    route.dispatch(Focus(false));
    EXPECT_FALSE(bp::IsWindowVisible(front_window));
    EXPECT_TRUE(bp::IsWindowVisible(back_window));  // only the front one
    EXPECT_FALSE(bp::IsWindowVisible(backdrop));
    EXPECT_EQ(application_delegate().hidden_window(), front_window);
    route.dispatch(Focus(true));
    EXPECT_TRUE(bp::IsWindowVisible(front_window));
    EXPECT_EQ(bp::FrontWindow(), front_window);
    EXPECT_TRUE(bp::IsWindowVisible(backdrop));
    EXPECT_EQ(bp::WindowOrder().back(), backdrop);  // behind every other window
    EXPECT_EQ(application_delegate().hidden_window(), nullptr);
  }

  // A document closed while in the background is not shown again.
  get_main_dispatcher().Dispatch(Focus(false), nullptr);
  ASSERT_TRUE(bw::views::close_document(front, false));
  get_main_dispatcher().Dispatch(Focus(true), nullptr);
  EXPECT_EQ(application_delegate().hidden_window(), nullptr);
  EXPECT_TRUE(bp::IsWindowVisible(back_window));

  // Not full screen: the windows stay as they are.
  StartCocoa(false);
  get_main_dispatcher().Dispatch(Focus(false), nullptr);
  EXPECT_TRUE(bp::IsWindowVisible(back_window));
  EXPECT_EQ(application_delegate().hidden_window(), nullptr);
}

}  // namespace
}  // namespace application_delegate_test
