#include "app/services/DialogHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/NumberFormat.h"
#include "app/services/ServiceSeams.h"
#include "app/services/services_wiring.h"
#include "platform/os/clock.h"
#include "platform/os/locale.h"
#include "platform/toolbox/events.h"

namespace bp = bw::platform;

namespace {

constexpr int16_t kEditItem = 3;

LegacyDialogItem make_item(LegacyItemKind kind, QDRect rect, std::string text = {}) {
  LegacyDialogItem i;
  i.kind = kind;
  i.rect = rect;
  i.text = std::move(text);
  return i;
}

// OK, Cancel, an edit text, then whatever the test adds.
std::unique_ptr<LegacyDialog> make_dialog(std::vector<LegacyDialogItem> more = {}) {
  auto d = std::make_unique<LegacyDialog>();
  d->window =
      bp::NewWindow(bp::RegionRect{200, 150, 560, 450}, "", false, 0, true, false, uintptr_t(0));
  d->items = {make_item(LegacyItemKind::kPushButton, QDRect{100, 270, 120, 340}, "OK"),
              make_item(LegacyItemKind::kPushButton, QDRect{100, 180, 120, 250}, "Cancel"),
              make_item(LegacyItemKind::kEditText, QDRect{50, 20, 66, 340}, "")};
  for (LegacyDialogItem& i : more) d->items.push_back(std::move(i));
  d->text_edit.item = kEditItem;
  return d;
}

struct Handler : CDialogHandler {
  explicit Handler(std::unique_ptr<LegacyDialog> d) : CDialogHandler(700, std::move(d), nullptr) {}
  int16_t HandleEvent(const bp::EventRecord&) override { return 0; }
  bool Accept() override {
    ++accepts;
    return accept_answer;
  }
  void Cancel() override { ++cancels; }
  // The first null event comes once the posted keys are used up: it ends a
  // loop that the keys left running.
  void Idle(const bp::EventRecord&) override {
    if (!escaped) post_key(27);
    escaped = true;
  }
  bool FilterKey(char c, const bp::EventRecord&) override { return c == filtered; }
  void Notify(uint32_t code, int16_t item, void*) override {
    notes.push_back(code);
    noted_items.push_back(item);
  }
  void SetValue(int16_t, float v) override { value = v; }
  float GetValue(int16_t) override { return value; }

  static void post_key(char c) {
    bp::EventRecord e;
    e.what = bp::kKeyDownEvent;
    e.message = uint8_t(c);
    bp::PostEvent(e);
  }

  int accepts = 0;
  int cancels = 0;
  bool accept_answer = true;
  bool escaped = false;
  char filtered = 0;
  float value = 0.0f;
  std::vector<uint32_t> notes;
  std::vector<int16_t> noted_items;
};

int disable_calls = 0;
void count_disable(bool) {
  ++disable_calls;
}

int32_t ten_per_byte(const unsigned char*, int32_t length, InterfaceFont) {
  return 10 * length;
}

class DialogHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_application_for_tests();
    bp::reset_events_for_tests();
    disable_calls = 0;
    ServicesMenuServices menus;
    menus.disable_menus = &count_disable;
    bw::seams::install(menus);
  }
  void TearDown() override {
    bw::seams::install(ServicesMenuServices{});
    bp::override_user_decimal_point_for_tests(0);
    bp::ClearVirtualTickCount();
    reset_application_for_tests();
    bp::reset_events_for_tests();
  }
};

TEST_F(DialogHandlerTest, OkRulesOfTheModalLoop) {
  {
    // OK disabled: Return and Enter do nothing; Escape still cancels.
    Handler h(make_dialog());
    ASSERT_NE(h.dialog(), nullptr);
    h.DisableOK();
    EXPECT_EQ(h.dialog()->items[0].hilite, kInactiveHilite);
    Handler::post_key(13);
    Handler::post_key(3);
    EXPECT_FALSE(h.RunModal(false));
    EXPECT_EQ(h.accepts, 0);
    EXPECT_EQ(h.cancels, 1);
    EXPECT_EQ(disable_calls, 2);  // off, then on again
  }
  {
    // Accept answering false keeps the dialog open; the menus kept.
    Handler h(make_dialog());
    h.accept_answer = false;
    Handler::post_key(13);
    EXPECT_FALSE(h.RunModal(true));
    EXPECT_EQ(h.accepts, 1);
    EXPECT_EQ(h.cancels, 1);
    EXPECT_EQ(disable_calls, 2);
  }
  {
    // Without Return-accepts Return reaches the dialog; Enter accepts.
    Handler h(make_dialog());
    h.SetReturnAccepts(false);
    Handler::post_key(13);
    Handler::post_key(3);
    EXPECT_TRUE(h.RunModal(true));
    EXPECT_EQ(h.accepts, 1);
    EXPECT_EQ(h.cancels, 0);
  }
}

TEST_F(DialogHandlerTest, FilteredKeysNeverReachTheTextItem) {
  Handler h(make_dialog());
  h.filtered = 'x';
  Handler::post_key('x');
  Handler::post_key('y');
  Handler::post_key(127);  // Delete is dropped
  EXPECT_FALSE(h.RunModal(true));
  EXPECT_EQ(h.GetItemText(kEditItem), "y");
}

TEST_F(DialogHandlerTest, ItemOperations) {
  Handler h(make_dialog());
  int32_t v = -1;
  h.SetItemText(kEditItem, " 42 ");
  EXPECT_TRUE(h.GetItemInt(kEditItem, &v));
  EXPECT_EQ(v, 42);
  for (const char* bad : {"", "4x", "x", "99999999999"}) {
    h.SetItemText(kEditItem, bad);
    EXPECT_FALSE(h.GetItemInt(kEditItem, &v)) << bad;
    EXPECT_EQ(v, 0) << bad;
  }
  h.SetItemLong(kEditItem, -7);
  EXPECT_EQ(h.GetItemText(kEditItem), "-7");
  h.HideItem(kEditItem);
  EXPECT_GE(h.dialog()->items[2].rect.left, kHiddenItemOffset);
  h.HideItem(kEditItem);  // twice stays hidden once
  h.ShowItem(kEditItem);
  EXPECT_EQ(h.dialog()->items[2].rect.left, 20);
  EXPECT_EQ(h.FindEntry(99), nullptr);
}

TEST_F(DialogHandlerTest, NumberFieldsFormatParseAndClamp) {
  Handler h(make_dialog({make_item(LegacyItemKind::kEditText, QDRect{10, 10, 26, 60}),
                         make_item(LegacyItemKind::kEditText, QDRect{30, 10, 46, 60})}));
  NumberPair percent;
  percent.value = 0x8000;  // 0.5
  h.AddNumberField(4, &percent, 0.0, 1.0);
  EXPECT_TRUE(h.IsPercentField(4));
  EXPECT_EQ(h.GetItemText(4), "50.0");
  percent.value = int32_t(0.05 * 65536 + 0.5);
  h.FormatNumberField(4);
  EXPECT_EQ(h.GetItemText(4), " 5.0");
  float v = 0;
  h.SetItemText(4, "75");
  ASSERT_TRUE(h.ParseNumberField(4, &v));
  EXPECT_FLOAT_EQ(v, 0.75f);

  NumberPair plain;
  h.AddNumberField(5, &plain, 0.0, 100.0);
  EXPECT_FALSE(h.IsPercentField(5));
  struct Case {
    const char* text;
    bool valid;
    float value;
  };
  const Case cases[] = {{"12.5", true, 12.5f}, {" -3 ", true, -3.0f}, {"\t7.", true, 7.0f},
                        {"1.2.3", false, 0},   {"5x", false, 0},      {".5", false, 0},
                        {"", false, 0},        {"-", false, 0}};
  for (const Case& k : cases) {
    h.SetItemText(5, k.text);
    EXPECT_EQ(h.ParseNumberField(5, &v), k.valid) << k.text;
    if (k.valid) {
      EXPECT_FLOAT_EQ(v, k.value) << k.text;
    }
  }
  // The user's comma separator is read as well.
  bp::override_user_decimal_point_for_tests(',');
  reset_number_format_for_tests();
  h.SetItemText(5, "12,5");
  ASSERT_TRUE(h.ParseNumberField(5, &v));
  EXPECT_FLOAT_EQ(v, 12.5f);

  // An invalid text leaves the value; one above the maximum is stored as
  // the maximum and rewritten when the user clicks another item.
  h.value = 40.0f;
  h.SetItemText(5, "5x");
  bp::EventRecord click;
  click.what = bp::kMouseDownEvent;
  h.ItemHit(5, click);
  h.ItemHit(kEditItem, click);
  EXPECT_FLOAT_EQ(h.value, 40.0f);
  h.SetItemText(5, "250");
  h.ItemHit(5, click);
  h.ItemHit(kEditItem, click);
  EXPECT_FLOAT_EQ(h.value, 100.0f);
  EXPECT_EQ(h.GetItemText(5), "100,0");
}

TEST_F(DialogHandlerTest, RadioGroupsAndPictureDoubleClicks) {
  Handler h(make_dialog({make_item(LegacyItemKind::kRadioButton, QDRect{10, 10, 26, 60}),
                         make_item(LegacyItemKind::kRadioButton, QDRect{30, 10, 46, 60}),
                         make_item(LegacyItemKind::kUserItem, QDRect{50, 10, 82, 42})}));
  RadioGroup group;
  h.AddRadioControl(4);
  h.AddRadioControl(5);
  h.AddPictureButton(6, 300);
  for (int16_t i : {4, 5, 6}) h.SetEntryData(i, &group);
  bp::EventRecord click;
  click.what = bp::kMouseDownEvent;
  h.ItemHit(4, click);
  h.ItemHit(5, click);
  EXPECT_EQ(h.dialog()->items[3].control_value, 0);
  EXPECT_EQ(h.dialog()->items[4].control_value, 1);
  h.ItemHit(5, click);  // the current member again: no notification
  EXPECT_EQ(h.notes, (std::vector<uint32_t>{kNotifyRadioChanged, kNotifyRadioChanged}));

  // A quick second click is a double-click, a quick third a new first one.
  h.notes.clear();
  bp::SetVirtualTickCount(1000);
  h.ItemHit(6, click);
  bp::SetVirtualTickCount(1005);
  h.ItemHit(6, click);
  bp::SetVirtualTickCount(1010);
  h.ItemHit(6, click);
  EXPECT_EQ(h.notes, (std::vector<uint32_t>{kNotifyRadioChanged, kNotifyDoubleClick}));
  EXPECT_EQ(group.current, 6);
}

TEST_F(DialogHandlerTest, TabStripsShareTheSparePixelsAndSwitchPages) {
  set_text_width_function(&ten_per_byte);
  // Three pages: items 4-5 (strip 5, label 6 "abc"), 7-8 ("abcd"),
  // 10-11 ("abcde"); the strip items are 300 wide.
  std::vector<LegacyDialogItem> more;
  const char* labels[] = {"abc", "abcd", "abcde"};
  for (int page = 0; page < 3; ++page) {
    const int16_t top = int16_t(10 + 100 * page);
    more.push_back(make_item(LegacyItemKind::kStaticText,
                             QDRect{int16_t(top + 30), 10, int16_t(top + 46), 60}));
    more.push_back(make_item(LegacyItemKind::kUserItem, QDRect{top, 10, int16_t(top + 20), 310}));
    more.push_back(make_item(LegacyItemKind::kStaticText, QDRect{0, 0, 10, 10}, labels[page]));
  }
  Handler h(make_dialog(std::move(more)));
  TabStrip strip;
  h.InitTabStrip(&strip);
  strip.tab_height = 20;
  strip.current_left_width = strip.current_right_width = 5;
  strip.other_left_width = strip.other_right_width = 5;
  h.AddTab(&strip, 4, 5);
  h.AddTab(&strip, 7, 8);
  h.AddTab(&strip, 10, 11);
  ASSERT_EQ(strip.tabs.size(), 3u);
  EXPECT_EQ(h.GetCurrentTab(&strip), 5);
  // 300 - (10 + 20 + 120) = 150 spare: 50 each.
  EXPECT_EQ(strip.tabs[0].width, 90);
  EXPECT_EQ(strip.tabs[1].width, 100);
  EXPECT_EQ(strip.tabs[2].left, 190);
  EXPECT_EQ(strip.tabs[2].width, 110);
  // Later pages lie on the first, hidden; the labels are hidden.
  const auto& items = h.dialog()->items;
  EXPECT_LT(items[4].rect.left, kHiddenItemOffset);
  EXPECT_GE(items[7].rect.left, kHiddenItemOffset);
  EXPECT_EQ(items[7].rect.top, 10);
  EXPECT_GE(items[5].rect.left, kHiddenItemOffset);

  // A click on the third tab switches the page once.
  h.ClickTabStrip(&strip, QDPoint{15, int16_t(10 + 200)});
  EXPECT_EQ(h.GetCurrentTab(&strip), 11);
  EXPECT_GE(items[4].rect.left, kHiddenItemOffset);
  EXPECT_LT(items[10].rect.left, kHiddenItemOffset);
  EXPECT_FALSE(h.SelectTab(&strip, 11));
  h.ClickTabStrip(&strip, QDPoint{40, 20});  // below the tabs: ignored
  EXPECT_EQ(h.notes, (std::vector<uint32_t>{kNotifyTabChanged}));
}

}  // namespace
