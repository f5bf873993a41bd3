#include "app/menus/CommandIds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/menus/CommandConditionTable.h"

namespace {

using namespace Quarn::Brushwerk::Menus;

TEST(CommandIds, NamesGiveTheirIds) {
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {
      {"Zoom Actual Pixels", 624},
      {"Select Layer Content", 846},
      {"16 x 16 Pixels", 0},
      {"Record Script", 266},
      {"Record Stroke", 267},
      {"Find Color", 135},
      {"Find Swatch...", 135},
      {"Find Swatch", kNoCommand},
      {"Set Brush", kNoCommand},
      {"Set Brush Size", 339},
      {"", kNoCommand},
      {"undo", kNoCommand},
      {"Undo ", kNoCommand},
      {" Undo", kNoCommand},
      {"Undo", 607},
      {"Open File", 225},
      {"2nd Last Effect", 2},
      {"\xC9", kNoCommand},
  };
  for (const auto& c : cases) EXPECT_EQ(command_name_to_id(c.name), c.id) << c.name;
  EXPECT_EQ(command_name_to_id(static_cast<const char*>(nullptr)), kNoCommand);
}

TEST(CommandIds, SweepFindsEveryIdAndTheHoles) {
  std::set<int32_t> ids;
  size_t retired = 0;
  for (size_t i = 0; i < command_name_count(); ++i) {
    const std::string name(command_name_at(i));
    const int32_t id = command_name_to_id(name);
    if (id == kNoCommand) {
      ++retired;
      continue;
    }
    ASSERT_GE(id, 0);
    ASSERT_LE(id, kHighestCommandId);
    ids.insert(id);
  }
  EXPECT_EQ(command_name_count(), 836u);
  EXPECT_EQ(retired, 6u);
  EXPECT_EQ(ids.size(), 821u);
  std::vector<int32_t> holes;
  for (int32_t id = 0; id <= kHighestCommandId; ++id)
    if (!ids.count(id)) holes.push_back(id);
  EXPECT_EQ(holes, (std::vector<int32_t>{38,  62,  89,  301, 311, 435, 443, 461, 514,
                                         520, 523, 569, 606, 629, 630, 631, 727, 740,
                                         741, 744, 765, 827, 829, 830, 831, 832}));
  for (int32_t hole : holes) EXPECT_TRUE(command_name_for_id(hole).empty());
}

TEST(CommandConditionTable, RowsCoverTheBoundCommands) {
  EXPECT_EQ(command_condition_rows().size(), 295u);
  size_t named = 0;
  for (size_t i = 0; i < command_name_count(); ++i)
    if (command_condition_row(command_name_to_id(command_name_at(i))) != nullptr) ++named;
  EXPECT_EQ(named, 298u);  // three ids have two names
  for (const CommandConditionRow& row : command_condition_rows()) {
    EXPECT_GE(row.command, 2);
    EXPECT_LE(row.command, kHighestCommandId);
    EXPECT_GE(row.count, 1);
    EXPECT_LE(row.query, kHighestCondition);
    for (const ConditionRef& use : row.uses()) {
      EXPECT_GE(use.condition, 0);
      EXPECT_LE(use.condition, kHighestCondition);
    }
  }
  const CommandConditionRow* wheel =
      command_condition_row(command_name_to_id("Toggle Color Wheel"));
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->query, 126);
  const CommandConditionRow* movie =
      command_condition_row(command_name_to_id("Apply Script To Movie"));
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->query, 84);
  EXPECT_EQ(command_condition_row(command_name_to_id("Record Script"))->query, kNoCondition);
  EXPECT_EQ(command_condition_row(0), nullptr);
  EXPECT_EQ(command_condition_row(847), nullptr);
}

}  // namespace
