// Which command conditions act on the elements bound to a command.
//
// Each bound command has one row: the conditions that disable, check or
// label its menu items and palette controls, and the one condition a caller
// asks when it wants to know whether the command is available (its query
// condition). Commands without a row are never disabled, checked or
// labelled by a condition.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Quarn::Brushwerk::Menus {

// Condition ids run 0 to kHighestCondition.
inline constexpr int16_t kConditionCount = 185;
inline constexpr int16_t kHighestCondition = kConditionCount - 1;
inline constexpr int16_t kNoCondition = -1;

enum class ConditionUse : uint8_t {
  kNeeds,  // disabled while the condition does not hold
  kNot,    // disabled while it holds
  kLabel,  // the condition sets the element's text
  kCheck,  // check-marked while it holds
};

struct ConditionRef {
  int16_t condition = 0;
  ConditionUse use = ConditionUse::kNeeds;
};

struct CommandConditionRow {
  int16_t command = 0;
  int16_t query = kNoCondition;
  uint8_t count = 0;
  std::array<ConditionRef, 8> conditions{};

  std::span<const ConditionRef> uses() const { return {conditions.data(), count}; }
};

// The row of a command id, or null.
const CommandConditionRow* command_condition_row(int32_t command);
// Every row, in command id order.
std::span<const CommandConditionRow> command_condition_rows();

}  // namespace Quarn::Brushwerk::Menus
