// The key-event record the main dispatcher fills, and the dispatcher base.
#include "app/shell/Dispatcher.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "app/shell/EventLoop.h"
#include "app/text/FontMenu.h"
#include "app/text/text_wiring.h"
#include "platform/os/script.h"
#include "platform/toolbox/menus.h"

namespace pf = bw::platform;

namespace {

static_assert(std::is_base_of_v<Dispatcher, MainDispatcher>);
static_assert(std::is_abstract_v<Dispatcher>);

TEST(KeyEventInfo, FillsModifiersMessageAndAutoRepeat) {
  pf::EventRecord e;
  e.what = pf::kAutoKeyEvent;
  e.message = 0x7A10;
  e.modifiers = 0xFFFF;
  KeyEventInfo info;
  EXPECT_TRUE(info.Init(e));
  EXPECT_TRUE(info.auto_repeat);
  EXPECT_EQ(info.message, 0x7A10u);
  EXPECT_EQ(info.modifiers, 0xFFFFu);
  EXPECT_EQ(info.modifiers >> 16, 0u);
  e.what = pf::kKeyDownEvent;
  e.modifiers = 0x0100;
  EXPECT_TRUE(info.Init(e));
  EXPECT_FALSE(info.auto_repeat);
  EXPECT_EQ(info.modifiers, 0x0100u);
}

// After any event the dispatcher builds the text tool's font menu again
// when the keyboard script is not the one it was built for.
TEST(MainDispatcherFontMenu, FollowsTheKeyboardScriptAfterAnEvent) {
  namespace text = Quarn::Brushwerk::Text;
  pf::EventRecord e;
  e.what = pf::kNullEvent;
  MainDispatcher dispatcher;
  EXPECT_TRUE(text::font_menu_script_changed());
  dispatcher.Dispatch(e, nullptr);
  EXPECT_FALSE(text::font_menu_script_changed());
  EXPECT_NE(pf::FindMenu(text::kFontMenuId), nullptr);
  reset_text_for_tests();
  pf::reset_menu_manager_for_tests();
  pf::reset_script_for_tests();
}

}  // namespace
