#include "app/menus/CommandTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/menus/MenuModel.h"
#include "support/menu_data_records.h"

namespace {

using namespace Quarn::Brushwerk::Menus;

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_command_table_for_tests(); }
  void TearDown() override { reset_command_table_for_tests(); }
};

TEST_F(CommandTableTest, CensusOfTheTable) {
  const auto records = command_records();
  ASSERT_EQ(records.size(), kCommandTableSize);
  std::set<std::string> keys, groups;
  std::set<int32_t> ids;
  std::set<uint16_t> handlers;
  std::map<int8_t, int> enablers;
  size_t without_id = 0, shortest = 99, longest = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const CommandRecord& r = *records[i];
    EXPECT_EQ(r.number, i + 1) << r.key;
    EXPECT_EQ(find_command_record(r.key), &r) << r.key;
    EXPECT_EQ(find_command_record_by_number(r.number), &r) << r.key;
    EXPECT_TRUE(r.handler && r.enabler) << r.key;
    keys.emplace(r.key);
    groups.emplace(r.key.substr(0, r.key.find('|')));
    shortest = std::min(shortest, r.key.size());
    longest = std::max(longest, r.key.size());
    if (r.command == kNoCommandId) {
      ++without_id;
    } else {
      EXPECT_GE(r.command, 0);
      EXPECT_LE(r.command, 855);
      ids.insert(r.command);
    }
    handlers.insert(r.handler_slot);
    ++enablers[r.enabler_class];
  }
  EXPECT_EQ(keys.size(), 572u);
  EXPECT_EQ(groups.size(), 49u);
  EXPECT_EQ(shortest, 11u);
  EXPECT_EQ(longest, 36u);
  EXPECT_EQ(without_id, 156u);
  EXPECT_EQ(ids.size(), 412u);
  // 557 shared or own slots, and kNoHandlerSlot for Hide_Brush_Creator.
  EXPECT_EQ(handlers.size(), 558u + 1u);
  EXPECT_EQ(enablers[kDefaultEnabler], 199);
  EXPECT_EQ(enablers[kOwnEnabler], 193);
  const int shared[29] = {0, 57, 17, 15, 13, 9, 8, 7, 4, 4, 4, 4, 3, 3, 3,
                          3, 2,  2,  2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2};
  for (int8_t c = 1; c <= 28; ++c) EXPECT_EQ(enablers[c], shared[c]) << "e" << int(c);
}

TEST_F(CommandTableTest, LookupsByIdTakeTableOrderAndKeysMatchExactly) {
  const struct {
    int32_t id;
    const char* key;
  } by_id[] = {
      {265, "MenuFile|Quit"},
      {63, "MenuFile|Close"},
      {143, "MenuPreferences|General"},
      {618, "MenuPreferences|Operating_System"},
      {0, "MenuColorSize|16_x_16_Pixels"},
      {855, "MenuOrientation|ScaleDlg"},
      {kNoCommandId, ""},
      {-1, ""},
  };
  for (const auto& c : by_id) EXPECT_EQ(command_key_for_id(c.id), c.key) << c.id;

  const struct {
    const char* key;
    int32_t id;  // -2: not found
  } by_key[] = {
      {"MenuFile|Exit", 265},
      {"menufile|quit", -2},
      {"MenuFile |Quit", -2},
      {"MenuFile| Quit", -2},
      {"MenuFile|Quit ", -2},
      {"MenuUnkown|BuildBrush", 37},
      {"MenuUnknown|BuildBrush", -2},
      {"MenuOther|Set_Opacity_to_100%", kNoCommandId},
      {"MenuWindow|ShowHide_Artists'_Oils", kNoCommandId},
  };
  for (const auto& c : by_key) {
    const CommandRecord* r = find_command_record(c.key);
    EXPECT_EQ(r != nullptr ? r->command : -2, c.id) << c.key;
  }
  EXPECT_EQ(find_command_record("MenuFile|Exit")->handler_slot,
            find_command_record("MenuFile|Quit")->handler_slot);
}

TEST_F(CommandTableTest, RegistrationFillsTheRecordAndItsHandlerPartners) {
  int ran = 0;
  // An unowned command only logs.
  EXPECT_FALSE(execute_command_by_name("MenuFile|Exit", nullptr, 0, 0));
  register_command_record({"MenuFile|Quit", 1, [&](const CommandCall&) { ++ran; }, nullptr});
  const CommandRecord* quit = find_command_record("MenuFile|Quit");
  EXPECT_EQ(quit->command, 265);
  EXPECT_EQ(quit->number, find_command_record_by_id(265)->number);
  EXPECT_TRUE(quit->enabler);
  EXPECT_TRUE(execute_command_by_name("MenuFile|Exit", nullptr, 0, 0));
  EXPECT_EQ(ran, 1);

  // Hide_Brush_Creator shares Close's id but not its handler.
  register_command_record({"MenuFile|Close", 1, [&](const CommandCall&) { ++ran; }, nullptr});
  EXPECT_FALSE(find_command_record("MenuFile|Hide_Brush_Creator")->available);
  EXPECT_FALSE(execute_command_by_name("MenuFile|Hide_Brush_Creator", nullptr, 0, 0));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(find_command_record("MenuFile|Hide_Brush_Creator")->number, 405u);
  EXPECT_TRUE(execute_command_by_name("MenuFile|Close", nullptr, 0, 0));
  EXPECT_EQ(ran, 2);

  register_command_record({"MenuTest|Extra", 900, nullptr, nullptr});
  const CommandRecord* extra = find_command_record("MenuTest|Extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->number, kCommandTableSize + 1);
  EXPECT_EQ(find_command_record_by_number(extra->number), extra);
  EXPECT_EQ(find_command_record_by_number(0), nullptr);
}

// A handler given to any record of a shared slot reaches every record of
// that slot, and no other.
TEST_F(CommandTableTest, AHandlerReachesExactlyTheRecordsOfItsSlot) {
  std::map<uint16_t, std::vector<std::string>> slots;
  for (const CommandRecord* r : command_records())
    if (r->handler_slot != kNoHandlerSlot) slots[r->handler_slot].emplace_back(r->key);
  size_t shared = 0;
  for (const auto& [slot, keys] : slots) {
    if (keys.size() < 2) continue;
    ++shared;
    reset_command_table_for_tests();
    register_command(keys.back(), [](const CommandCall&) {});
    size_t available = 0;
    for (const CommandRecord* r : command_records()) available += r->available;
    EXPECT_EQ(available, keys.size()) << keys.back();
    for (const std::string& key : keys) EXPECT_TRUE(find_command_record(key)->available) << key;
  }
  EXPECT_EQ(shared, 13u);
}

// A key off the table is added once, with the id of its first registration;
// later ones fill its handler and enabler only.
TEST_F(CommandTableTest, AKeyOffTheTableKeepsItsFirstIdAndNumber) {
  int ran = 0;
  register_command("MenuTest|Added", 901, {});
  const CommandRecord* added = find_command_record("MenuTest|Added");
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->available);
  register_command("MenuTest|Added", 902, [&](const CommandCall&) { ++ran; });
  EXPECT_EQ(find_command_record("MenuTest|Added"), added);
  EXPECT_EQ(added->command, 901);
  EXPECT_EQ(added->number, kCommandTableSize + 1);
  EXPECT_TRUE(added->available);
  EXPECT_EQ(command_records().size(), kCommandTableSize + 1);
  // A table key registered with an id keeps the table's.
  register_command("MenuFile|Quit", 3, [&](const CommandCall&) { ++ran; });
  EXPECT_EQ(find_command_record("MenuFile|Quit")->command, 265);
  EXPECT_EQ(command_records().size(), kCommandTableSize + 1);
  EXPECT_TRUE(ExecuteCommandByKey("MenuTest|Added"));
  EXPECT_EQ(ran, 1);
}

TEST_F(CommandTableTest, TheModalLockDisablesEveryEnabler) {
  bwtest::give_table_keys_menu_data();
  register_command_record(
      {"MenuFile|Save", 282, nullptr, [](CommandEnableRecord& r) { r.enable = true; }});
  EXPECT_TRUE(IsCommandKeyEnabled("MenuFile|Save"));
  EXPECT_TRUE(IsCommandKeyEnabled("MenuFile|Open"));
  menu_flags().menus_disabled = true;
  EXPECT_FALSE(IsCommandKeyEnabled("MenuFile|Save"));
  EXPECT_FALSE(IsCommandKeyEnabled("MenuFile|Open"));
  EXPECT_TRUE(IsCommandKeyEnabled("MenuFile|Nothing")) << "a key the table lacks";
  reset_menu_model_for_tests();
}

}  // namespace
