#include "app/services/DialogPopup.h"

#include <gtest/gtest.h>

#include "app/services/InterfaceState.h"
#include "app/services/services_wiring.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

int32_t popup_six_per_character(const unsigned char*, int32_t length, InterfaceFont) {
  return 6 * length;
}

constexpr uint32_t kPopupBlack = 0x000000u;
constexpr uint32_t kPopupWhite = 0xFFFFFFu;

class DialogPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_application_for_tests();
    bp::reset_menu_manager_for_tests();
    bp::reset_windows_for_tests();
    set_text_width_function(&popup_six_per_character);
    window_ = bp::NewWindow(bp::RegionRect{100, 50, 400, 250}, "Dialog", true, 0, true, false, 0);
    dialog_.window = window_;
    dialog_.port = &port_;
    menu_ = bp::NewMenu(300, "Sizes");
    for (const char* text : {"Small", "Medium", "Large"}) bp::AppendMenuItemText(menu_, text);
  }
  void TearDown() override {
    reset_application_for_tests();
    bp::reset_menu_manager_for_tests();
    bp::reset_windows_for_tests();
  }

  int16_t add_item(LegacyItemKind kind, QDRect rect) {
    LegacyDialogItem item;
    item.kind = kind;
    item.rect = rect;
    dialog_.items.push_back(item);
    return int16_t(dialog_.items.size());
  }

  DialogPopup& make(QDRect rect, int16_t label = -1) {
    const int16_t item = add_item(LegacyItemKind::kUserItem, rect);
    new_dialog_popup(&popup_, -1, &dialog_, item, label, -1, menu_, &value_, nullptr, true);
    return popup_;
  }

  bp::WindowRef window_ = nullptr;
  LegacyPort port_{300, 200};
  LegacyDialog dialog_;
  bp::MenuRef menu_ = nullptr;
  DialogPopup popup_;
  int16_t value_ = 1;
};

TEST_F(DialogPopupTest, DrawsTriangleAndTextBySize) {
  struct Case {
    QDRect box;
    bool large;
    bool text;
  };
  const Case cases[] = {
      {QDRect{10, 10, 30, 150}, true, true},   // 20 tall
      {QDRect{10, 10, 25, 150}, false, true},  // 15 tall: small
      {QDRect{10, 10, 30, 30}, true, false},   // height 20 not below width 20 - 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.bottom - c.box.top);
    port_ = LegacyPort(300, 200);
    dialog_.items.clear();
    make(c.box);
    draw_legacy_dialog(dialog_);
    const QDRect& b = c.box;
    EXPECT_EQ(port_.pixel(b.left, b.top), kPopupBlack);              // frame
    EXPECT_EQ(port_.pixel(b.right - 1, b.bottom - 1), kPopupBlack);  // shadow
    EXPECT_EQ(port_.pixel(b.left + 1, b.bottom - 1), kPopupWhite);   // shadow starts at left + 3
    EXPECT_EQ(port_.pixel(b.right - 17, b.top + 6), c.large ? kPopupBlack : kPopupWhite);
    EXPECT_EQ(port_.pixel(b.right - 13, b.top + 5), c.large ? kPopupWhite : kPopupBlack);
    ASSERT_EQ(port_.texts.size(), c.text ? 1u : 0u);
    if (c.text) {
      const LegacyPort::DrawnText& t = port_.texts[0];
      EXPECT_EQ(t.text, "Small");
      EXPECT_EQ(t.y, b.bottom - (c.large ? 6 : 4));
      EXPECT_EQ(t.x, (b.left + b.right - 14 - 30) / 2);
      if (c.large) {
        EXPECT_EQ(t.font.size, 12);
      }
    }
    EXPECT_FALSE(port_.clipped);
  }
}

TEST_F(DialogPopupTest, LongTextIsShortenedFromTheLeft) {
  bp::SetMenuItemText(menu_, 1, "A very long size name");  // 126 px
  make(QDRect{10, 10, 30, 110});
  draw_dialog_popup(&popup_);
  ASSERT_EQ(port_.texts.size(), 1u);
  EXPECT_EQ(port_.texts[0].x, 15);
  EXPECT_LE(int(port_.texts[0].text.size()) * 6, 100 - 22);
  EXPECT_EQ(uint8_t(port_.texts[0].text.back()), 0xC9);
}

TEST_F(DialogPopupTest, DisabledDrawsGreyFrameOnly) {
  make(QDRect{10, 10, 30, 150});
  dialog_popup_disable(&popup_);
  draw_dialog_popup(&popup_);
  EXPECT_EQ(port_.pixel(10, 10), kPopupBlack);
  EXPECT_EQ(port_.pixel(11, 10), kPopupWhite);  // the grey pattern
  EXPECT_EQ(port_.pixel(150 - 17, 16), kPopupWhite);
  EXPECT_TRUE(port_.texts.empty());
  bp::queue_menu_choice(300 << 16 | 2);
  EXPECT_FALSE(dialog_popup_click(&popup_));
  EXPECT_EQ(value_, 1);
}

TEST_F(DialogPopupTest, ClickMovesCheckAndPopsAtTheBox) {
  make(QDRect{10, 20, 30, 160});
  EXPECT_TRUE(bp::IsMenuItemChecked(menu_, 1));
  port_.invalid.clear();
  bp::queue_menu_choice(300 << 16 | 3);
  EXPECT_TRUE(dialog_popup_click(&popup_));
  EXPECT_EQ(value_, 3);
  EXPECT_FALSE(bp::IsMenuItemChecked(menu_, 1));
  EXPECT_TRUE(bp::IsMenuItemChecked(menu_, 3));
  ASSERT_EQ(port_.invalid.size(), 1u);
  const bp::PopUpRecord& r = bp::popped_up_menus().back();
  EXPECT_EQ(r.left, 100 + 20);
  EXPECT_EQ(r.top, 50 + 10);
  EXPECT_EQ(r.item, 1);

  // The current item again, or nothing chosen: no change.
  bp::queue_menu_choice(300 << 16 | 3);
  EXPECT_FALSE(dialog_popup_click(&popup_));
  EXPECT_FALSE(dialog_popup_click(&popup_));
  EXPECT_EQ(value_, 3);
}

TEST_F(DialogPopupTest, SquareBoxPopsRightAndKeepsChecks) {
  make(QDRect{10, 20, 30, 50});  // 20 * 3 / 2 = 30 >= 30
  bp::queue_menu_choice(300 << 16 | 2);
  EXPECT_TRUE(dialog_popup_click(&popup_));
  EXPECT_EQ(value_, 2);
  EXPECT_TRUE(bp::IsMenuItemChecked(menu_, 1));
  EXPECT_FALSE(bp::IsMenuItemChecked(menu_, 2));
  EXPECT_EQ(bp::popped_up_menus().back().left, 100 + 51);
}

TEST_F(DialogPopupTest, LabelIsInvertedOnlyWhileUp) {
  const int16_t label = add_item(LegacyItemKind::kStaticText, QDRect{10, 0, 30, 18});
  make(QDRect{10, 20, 30, 160}, label);
  EXPECT_EQ(popup_.label_box.right, 18);
  EXPECT_FALSE(dialog_popup_click(&popup_));
  EXPECT_EQ(port_.pixel(5, 15), kPopupWhite);
}

TEST_F(DialogPopupTest, ChainDrawsFindsAndDisposes) {
  clear_dialog_refcon(&dialog_);
  bp::MenuRef other = bp::NewMenu(301, "Kinds");
  bp::AppendMenuItemText(other, "One");
  DialogPopup first, second;
  int16_t v1 = 1, v2 = 1;
  const int16_t a = add_item(LegacyItemKind::kUserItem, QDRect{10, 10, 30, 150});
  const int16_t b = add_item(LegacyItemKind::kUserItem, QDRect{40, 10, 60, 150});
  new_dialog_popup(&first, -1, &dialog_, a, -1, 300, menu_, &v1, nullptr, false);
  new_dialog_popup(&second, -1, &dialog_, b, -1, 301, other, &v2, nullptr, false);
  EXPECT_EQ(bp::GetWRefCon(window_), reinterpret_cast<uintptr_t>(&second));
  EXPECT_EQ(second.next, &first);
  EXPECT_EQ(find_dialog_popup(&dialog_, a), &first);
  EXPECT_NE(bp::GetMenuHandle(300), nullptr);

  draw_legacy_dialog(dialog_);
  EXPECT_EQ(port_.texts.size(), 2u);

  dispose_dialog_popups(&dialog_);
  EXPECT_EQ(bp::GetWRefCon(window_), 0u);
  EXPECT_EQ(bp::GetMenuHandle(300), nullptr);
  EXPECT_EQ(bp::FindMenu(301), nullptr);
  EXPECT_EQ(first.menu_id, -1);
  EXPECT_EQ(second.menu, nullptr);
  // The item's procedure stays installed, but finds no pop-up any more.
  port_.texts.clear();
  draw_legacy_dialog(dialog_);
  EXPECT_TRUE(port_.texts.empty());
}

TEST_F(DialogPopupTest, NativeControlDrivesTheControl) {
  const int16_t item = add_item(LegacyItemKind::kOwnControl, QDRect{10, 10, 30, 150});
  value_ = 2;
  new_dialog_popup(&popup_, -1, &dialog_, item, -1, 300, menu_, &value_, nullptr, true);
  LegacyDialogItem& control = dialog_.items[size_t(item - 1)];
  EXPECT_EQ(popup_.flags, kPopupIsControl | kPopupControlHasMenu);
  EXPECT_EQ(control.control_menu, menu_);
  EXPECT_EQ(control.control_maximum, 3);
  EXPECT_EQ(control.control_value, 2);
  EXPECT_EQ(control.user_proc, nullptr);

  EXPECT_FALSE(dialog_popup_click(&popup_));
  control.control_value = 3;
  EXPECT_TRUE(dialog_popup_click(&popup_));
  EXPECT_EQ(value_, 3);

  dialog_popup_disable(&popup_);
  EXPECT_EQ(control.hilite, kInactiveHilite);
  dialog_popup_enable(&popup_);
  EXPECT_EQ(control.hilite, 0);

  bp::AppendMenuItemText(menu_, "Huge");
  dialog_popup_refresh(&popup_);
  EXPECT_EQ(control.control_maximum, 4);

  // The control owns the menu it was given.
  dialog_popup_release_menu(&popup_);
  EXPECT_EQ(popup_.menu, menu_);
  EXPECT_EQ(popup_.menu_id, 300);

  TVXStringUTF8 text;
  dialog_popup_item_text(&popup_, text);
  EXPECT_EQ(text, TVXStringUTF8("Large"));
}

}  // namespace
