// Radio buttons: group membership as a palette is read, choosing a member
// by a click (the group's command runs only for a new choice) or by value,
// the group-wide enabling, and the stored record.
#include "app/palettes/RadioButtons.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/menus/CommandTable.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/toolbox/tablet.h"

namespace radio_buttons_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace pf = bw::platform;

int g_runs = 0;

struct RadioButtons : ::testing::Test {
  std::vector<palette_radio_group> groups{1};
  std::vector<std::unique_ptr<palette_obj_base>> objects;
  void SetUp() override {
    reset_palettes_for_tests();
    g_runs = 0;
    menus::register_command(
        "MenuEdit|Undo", [](const menus::CommandCall&) { ++g_runs; },
        [](menus::CommandEnableRecord& r) { r.enable = true; });
    palette_radio_group& g = groups[0];
    g.first_id = 5;
    g.count = 3;
    g.value = 0;
    g.group_flags = 0x8000;
    const char command[] = "MenuEdit|Undo";
    g.command_name[0] = uint8_t(sizeof command - 1);
    std::memcpy(g.command_name + 1, command, sizeof command - 1);
    for (int16_t n = 0; n < 4; ++n) {
      auto b = std::make_unique<radio_btn_object>();
      // The fourth lies outside the group's ids.
      b->id = int16_t(5 + n);
      b->kind = kRadioButtonKind;
      b->group_index = n;
      b->bounds_ = b->frame = QDRect{int16_t(20 * n), 0, int16_t(20 * n + 18), 80};
      objects.push_back(std::move(b));
    }
    for (const auto& o : objects) o->join_groups(groups);
  }
  void TearDown() override {
    objects.clear();
    menus::reset_command_table_for_tests();
    reset_palettes_for_tests();
  }
  radio_btn_object* button(size_t n) { return static_cast<radio_btn_object*>(objects[n].get()); }
  // Press inside member n and release at (h, v) (no window: global points).
  bool click(size_t n, int32_t release_h, int32_t release_v) {
    pf::PointerEvent up;
    up.kind = pf::kMouseUp;
    up.hasLocation = true;
    up.h = release_h;
    up.v = release_v;
    pf::PostPointerEvent(up);
    const QDRect b = button(n)->bounds();
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = b.left + 4;
    down.v = b.top + 4;
    return button(n)->click(down, down.h, down.v);
  }
};

TEST_F(RadioButtons, MembersJoinTheGroupOfTheirIds) {
  EXPECT_EQ(button(0)->group, &groups[0]);
  EXPECT_EQ(button(2)->group, &groups[0]);
  EXPECT_EQ(button(3)->group, nullptr);
  EXPECT_EQ(groups[0].selected, button(0));
  EXPECT_EQ(groups[0].members.size(), 3u);
}

TEST_F(RadioButtons, OnlyANewChoiceRunsTheGroupsCommand) {
  // Member 0 is the group's value: clicking it turns it on and runs nothing.
  EXPECT_TRUE(click(0, 4, 4));
  EXPECT_TRUE(button(0)->is_on);
  EXPECT_EQ(g_runs, 0);
  // Member 2 becomes the choice.
  const QDRect b2 = button(2)->bounds();
  EXPECT_TRUE(click(2, b2.left + 5, b2.top + 5));
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(groups[0].value, 2);
  EXPECT_EQ(groups[0].selected, button(2));
  EXPECT_TRUE(button(2)->is_on);
  EXPECT_FALSE(button(0)->is_on);
  // Released outside: nothing changes.
  EXPECT_FALSE(click(1, 300, 300));
  EXPECT_FALSE(button(1)->is_on);
  EXPECT_FALSE(button(1)->pressed);
  EXPECT_EQ(groups[0].value, 2);
  EXPECT_EQ(g_runs, 1);
}

TEST_F(RadioButtons, AValueSelectsItsMemberWithoutTheCommand) {
  button(0)->SetShortValue(1, 0);
  EXPECT_EQ(groups[0].value, 1);
  EXPECT_TRUE(button(1)->is_on);
  EXPECT_FALSE(button(0)->is_on);
  EXPECT_EQ(button(1)->GetShortValue(), 1);
  // No member has index 7: nothing changes.
  button(0)->SetShortValue(7, 0);
  EXPECT_EQ(groups[0].value, 1);
  EXPECT_EQ(g_runs, 0);
}

TEST_F(RadioButtons, DisablingOneMemberDisablesTheGroup) {
  button(1)->SetEnabled(false, false);
  for (size_t n : {0, 1, 2}) EXPECT_TRUE(button(n)->IsDisabled()) << n;
  EXPECT_FALSE(button(3)->IsDisabled());
  // A disabled member takes no click.
  EXPECT_FALSE(click(2, 4, 44));
  EXPECT_EQ(g_runs, 0);
  button(2)->SetEnabled(true, false);
  for (size_t n : {0, 1, 2}) EXPECT_FALSE(button(n)->IsDisabled()) << n;
}

TEST_F(RadioButtons, TheRecordKeepsItsWordsAndTexts) {
  radio_btn_object* b = button(1);
  b->mark = 7;
  b->word_b = 0x1234;
  b->word_c = -2;
  b->help_text[0] = 3;
  std::memcpy(b->help_text + 1, "Tip", 3);
  std::vector<uint8_t> stored;
  b->write_record(stored);
  ASSERT_EQ(stored.size(), size_t(radio_btn_object::kRecordSize));
  EXPECT_EQ(stored[4], 0);  // group index, big-endian
  EXPECT_EQ(stored[5], 1);
  radio_btn_object copy;
  copy.read_record(stored);
  std::vector<uint8_t> again;
  copy.write_record(again);
  EXPECT_EQ(again, stored);
  EXPECT_EQ(copy.help_field(), "Tip");
}

}  // namespace
}  // namespace radio_buttons_test
