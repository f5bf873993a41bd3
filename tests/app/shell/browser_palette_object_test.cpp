// The browser palette object's handlers: keys typed in the web view reach
// the application's dispatcher (a Tab release as a press), activation keeps
// the document window active, and the pointer entering brings the browser
// window forward only once it has a web view.
#include "app/shell/BrowserPaletteObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/palettes_wiring.h"
#include "app/shell/Dispatcher.h"
#include "app/shell/LegacyPalettes.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/keyboard_events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/web_view.h"
#include "platform/toolbox/window.h"

namespace browser_palette_object_test {
namespace {

namespace shell = Quarn::Brushwerk::Shell;
namespace pf = bw::platform;

class RecordingDispatcher : public Dispatcher {
 public:
  int Dispatch(const pf::EventRecord& event, LoopState*) override {
    records.push_back(event);
    return 0;
  }
  std::vector<pf::EventRecord> records;
};

pf::EventRef key_event(uint32_t kind, char character) {
  pf::EventRef event = nullptr;
  pf::CreateEvent(pf::kEventClassKeyboard, kind, &event);
  pf::SetEventParameter(event, pf::kEventParamKeyMacCharCodes, pf::typeChar, character);
  pf::SetEventParameter(event, pf::kEventParamKeyCode, pf::typeUInt32, uint32_t(48));
  return event;
}

class BrowserPaletteObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::set_browser_key_dispatcher_for_tests(&dispatcher_); }
  void TearDown() override { shell::set_browser_key_dispatcher_for_tests(nullptr); }
  pf::OSStatus Key(uint32_t kind, char character) {
    pf::EventRef event = key_event(kind, character);
    const pf::OSStatus status = shell::BrowserWindowKeyHandler(nullptr, event, nullptr);
    pf::ReleaseEvent(event);
    return status;
  }
  RecordingDispatcher dispatcher_;
};

TEST_F(BrowserPaletteObjectTest, KeysGoToTheApplicationAndATabReleaseArrivesAsAPress) {
  EXPECT_EQ(Key(pf::kEventRawKeyUp, '\t'), 0);
  EXPECT_EQ(Key(pf::kEventRawKeyDown, '\t'), 0);
  EXPECT_EQ(Key(pf::kEventRawKeyUp, 'a'), 0);
  ASSERT_EQ(dispatcher_.records.size(), 3u);
  EXPECT_EQ(dispatcher_.records[0].what, pf::kKeyDownEvent);
  EXPECT_EQ(dispatcher_.records[0].message, uintptr_t(9 | (48 << 8)));
  EXPECT_EQ(dispatcher_.records[1].what, pf::kKeyDownEvent);
  EXPECT_EQ(dispatcher_.records[2].what, pf::kKeyUpEvent);

  // Another class goes on; a key event without a character is taken and
  // dropped.
  pf::EventRef other = nullptr;
  pf::CreateEvent(pf::kEventClassMouse, pf::kEventMouseEntered, &other);
  EXPECT_EQ(shell::BrowserWindowKeyHandler(nullptr, other, nullptr), pf::kEventNotHandledErr);
  pf::ReleaseEvent(other);
  pf::EventRef empty = nullptr;
  pf::CreateEvent(pf::kEventClassKeyboard, pf::kEventRawKeyDown, &empty);
  EXPECT_EQ(shell::BrowserWindowKeyHandler(nullptr, empty, nullptr), 0);
  pf::ReleaseEvent(empty);
  EXPECT_EQ(dispatcher_.records.size(), 3u);
}

TEST_F(BrowserPaletteObjectTest, WindowEventsAnswerAsTheirKindsSay) {
  shell::browser_object browser;
  EXPECT_EQ(browser.address[0], 0);
  struct Case {
    uint32_t event_class;
    uint32_t kind;
    pf::OSStatus answer;
  };
  // No document open: activation does nothing and is handled; the pointer
  // entering before the web view exists goes on and selects nothing.
  const pf::WindowRef front = pf::FrontWindow();
  for (const Case& c :
       {Case{pf::kEventClassWindow, pf::kEventWindowActivated, 0},
        Case{pf::kEventClassWindow, pf::kEventWindowFocusAcquired, 0},
        Case{pf::kEventClassWindow, pf::kEventWindowDeactivated, pf::kEventNotHandledErr},
        Case{pf::kEventClassMouse, pf::kEventMouseEntered, pf::kEventNotHandledErr}}) {
    pf::EventRef event = nullptr;
    pf::CreateEvent(c.event_class, c.kind, &event);
    EXPECT_EQ(shell::BrowserWindowEventHandler(nullptr, event, &browser), c.answer) << c.kind;
    pf::ReleaseEvent(event);
  }
  EXPECT_EQ(pf::FrontWindow(), front);
}

TEST_F(BrowserPaletteObjectTest, ThePointerEnteringBringsTheBrowserWindowForward) {
  pf::WindowRef web = pf::NewWindow(pf::RegionRect{10, 10, 110, 110}, "", true, 0, true, true, 0);
  pf::WindowRef other = pf::NewWindow(pf::RegionRect{20, 20, 120, 120}, "", true, 0, true, true, 0);
  ASSERT_EQ(pf::FrontWindow(), other);
  pf::ControlRef control = nullptr;
  const QDRect bounds{0, 0, 50, 50};
  const std::wstring title = L"web";
  ASSERT_EQ(pf::CreatePushButtonControl(web, &bounds, &title, &control), 0);
  {
    shell::browser_object browser;
    browser.webControl = control;
    browser.webWindow = web;
    pf::EventRef entered = nullptr;
    pf::CreateEvent(pf::kEventClassMouse, pf::kEventMouseEntered, &entered);
    shell::BrowserWindowEventHandler(nullptr, entered, &browser);
    pf::ReleaseEvent(entered);
    EXPECT_EQ(pf::FrontWindow(), web);
    // The web view's keys reach the dispatcher through its own handler.
    pf::EventRef key = key_event(pf::kEventRawKeyUp, '\t');
    shell::BrowserWindowKeyHandler(nullptr, key, nullptr);
    pf::ReleaseEvent(key);
    ASSERT_EQ(dispatcher_.records.size(), 1u);
    EXPECT_EQ(dispatcher_.records[0].what, pf::kKeyDownEvent);
  }
  pf::DisposeControl(control);
  pf::DisposeWindow(other);
  pf::DisposeWindow(web);
}

class BrowserViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_palettes_for_tests();
    pf::reset_web_views_for_tests();
    shell::register_browser_object_kind();
    Result<legacy_palette*> made =
        find_or_add_palette("Web", PaletteItem{{100, 200, 300, 500}, "Web", 300, 200}, 45, 0, 0, 0);
    ASSERT_TRUE(made.ok());
    palette_ = made.value();
    Result<palette_obj_base*> object =
        new_palette_object(palette_, nullptr, 31, 1, PaletteItem{{10, 20, 110, 400}, "web", 0, 0});
    ASSERT_TRUE(object.ok());
    browser_ = dynamic_cast<shell::browser_object*>(object.value());
    ASSERT_NE(browser_, nullptr);
  }
  void TearDown() override {
    reset_palettes_for_tests();
    pf::reset_web_views_for_tests();
    pf::reset_windows_for_tests();
  }
  bool Draw() {
    pf::Surface buffer(1, 1);
    PaletteDrawTarget target{&buffer, 0, 0};
    return browser_->draw(target, {0, 0, 1, 1}, kPaletteDrawPhase);
  }
  legacy_palette* palette_ = nullptr;
  shell::browser_object* browser_ = nullptr;
};

TEST_F(BrowserViewTest, AViewIsMadeOnlyOverAShownPaletteAndLoadsItsAddress) {
  EXPECT_TRUE(Draw()) << "drawn while the palette is hidden";
  EXPECT_EQ(browser_->view, nullptr);
  set_palette_record_visible(palette_, true, false, false);
  pf::Surface buffer(1, 1);
  PaletteDrawTarget target{&buffer, 0, 0};
  EXPECT_FALSE(browser_->draw(target, {0, 0, 1, 1}, kPalettePixelPhase));
  ASSERT_NE(browser_->view, nullptr) << "showing the palette makes the view";
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(pf::IsWindowVisible(browser_->webWindow));
  EXPECT_EQ(browser_->view->loads(), std::vector<std::string>{""}) << "read with no address";
  EXPECT_EQ(active_legacy_text_field(), browser_);
  EXPECT_NE(browser_->webControl, nullptr);

  browser_->set_url("https://example.org/start");
  EXPECT_EQ(pf::web_view_load_log().back(), "https://example.org/start");
  browser_->set_url(std::string(2000, 'a'));
  EXPECT_EQ(browser_->url().size(), 1023u);

  browser_->set_shown(false);
  EXPECT_EQ(browser_->view, nullptr);
  EXPECT_EQ(active_legacy_text_field(), nullptr);
}

TEST_F(BrowserViewTest, SwitchingOffHidesAtOnceAndOnShowsAtTheNextDraw) {
  set_palette_record_visible(palette_, true, false, false);
  ASSERT_TRUE(Draw());
  ASSERT_NE(browser_->webWindow, nullptr);
  browser_->SetEnabled(false, false);
  EXPECT_FALSE(pf::IsWindowVisible(browser_->webWindow));
  browser_->SetEnabled(true, false);
  EXPECT_FALSE(pf::IsWindowVisible(browser_->webWindow));
  EXPECT_TRUE(browser_->showPending);
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(pf::IsWindowVisible(browser_->webWindow));
  EXPECT_FALSE(browser_->showPending);
}

TEST_F(BrowserViewTest, TheViewFollowsTheObjectInsideThePalettesContent) {
  set_palette_record_visible(palette_, true, false, false);
  ASSERT_TRUE(Draw());
  ASSERT_NE(browser_->view, nullptr);
  const pf::RegionRect content = palette_->window->bounds;
  const QDRect placed = browser_->view->window_bounds();
  EXPECT_EQ(placed.left, content.left + 20);
  EXPECT_EQ(placed.top, content.top + 10);
  EXPECT_LE(placed.right, content.right) << "clipped to the content";
  EXPECT_EQ(browser_->view->view_bounds().left, 3);
  EXPECT_EQ(browser_->view->view_bounds().right, placed.right - placed.left - 3);
  browser_->offset(15, 5);
  EXPECT_EQ(browser_->view->window_bounds().left, content.left + 35);
  EXPECT_EQ(browser_->view->window_bounds().top, content.top + 15);
  // Hiding the palette takes the view away; showing it and drawing makes
  // it again.
  set_palette_record_visible(palette_, false, false, false);
  EXPECT_EQ(browser_->view, nullptr);
  set_palette_record_visible(palette_, true, false, false);
  EXPECT_NE(browser_->view, nullptr);
}

}  // namespace
}  // namespace browser_palette_object_test
