// The enablers of the command records, written as rules over the command
// conditions (CommandConditions.h), and the enablers several records share.
//
// A rule lists conditions in three ways:
//   needs n   the item needs condition n: only the answer 0 blocks (2, "no
//             answer here", passes);
//   not n     the item needs condition n to fail: 1 and 2 both block;
//   not-1 n   the item must not have condition n: only 1 blocks.
// An item is enabled when no clause blocks. Condition 13 never holds, so
// "needs 13" keeps an item disabled for good and "not-1 13" never blocks.
//
// Every enabler follows one skeleton: with the record's valid flag clear it
// does nothing at all; under the modal lock (menu_flags().menus_disabled)
// an enabler that enables or disables stops too, since the default enabler
// (UpdateMenuItemState, which runs after it) leaves the item disabled, but
// an enabler that only sets a check mark or a text goes on. The rule's
// answer is ANDed into `record.enable`.
//
// The shared enablers are the table's enabler classes (CommandTableData.inc)
// whose rule is common to several records; register_shared_enablers gives
// every record of such a class its enabler, and the few records off a class
// that share one (Save) by key.
//
// Main thread only.
#pragma once

#include <string>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"

namespace Quarn::Brushwerk::Menus {

// Up to eight condition ids, kept inline so that rules are constant data.
struct ConditionList {
  std::array<int16_t, 8> ids{};
  uint8_t count = 0;

  constexpr ConditionList() = default;
  constexpr ConditionList(std::initializer_list<int16_t> list) {
    for (int16_t c : list)
      if (count < ids.size()) ids[count++] = c;
  }
  constexpr std::span<const int16_t> view() const { return {ids.data(), count}; }
};

struct EnableRule {
  ConditionList needs{};
  ConditionList not_{};
  ConditionList not1{};
  // Check-mark and text enablers run under the modal lock too.
  bool ignores_menus_disabled = false;
};

// An answer source: IsCommandAvailable, or a fixed grid in the tests.
using ConditionAnswer = int16_t (*)(int16_t condition);

// Whether the rule lets the item be enabled for these answers.
bool rule_allows(const EnableRule& rule, ConditionAnswer answer = &IsCommandAvailable);
// The skeleton's first steps: false when the enabler must stop before its
// rule (valid flag clear; the modal lock, unless `ignores_menus_disabled`).
bool enabler_may_act(const CommandEnableRecord& record, bool ignores_menus_disabled = false);
// Applies the rule to the record after the skeleton's first steps.
void apply_enable_rule(CommandEnableRecord& record, const EnableRule& rule);
// An enabler of one rule.
CommandEnabler rule_enabler(const EnableRule& rule);

// ---- The shared enablers ----
void EnableWhenDocumentOpen(CommandEnableRecord& record);
void EnableWhenDocumentOpenForOutput(CommandEnableRecord& record);
void EnableWhenDocumentChanged(CommandEnableRecord& record);
void EnableCopy(CommandEnableRecord& record);
void EnablePaste(CommandEnableRecord& record);
void EnableCapture(CommandEnableRecord& record);
// Also disabled while the current layer is a watercolour or liquid-ink
// layer, whose pixels do not float.
void EnableFloat(CommandEnableRecord& record);
void EnableLayerMaskCommand(CommandEnableRecord& record);
void EnableTransformCommand(CommandEnableRecord& record);
void EnableWhenTransformPending(CommandEnableRecord& record);
void EnableMovieCommand(CommandEnableRecord& record);
void EnableLookCommand(CommandEnableRecord& record);

// The shared enabler of a table enabler class; null for the default class,
// an own enabler, or a class whose owner gives its records their enablers.
using SharedEnabler = void (*)(CommandEnableRecord&);
SharedEnabler shared_enabler_for_class(int8_t enabler_class);
// Gives the records of the shared classes (and Save) their enablers.
void register_shared_enablers();
// Sets the text of the record's menu item (in the system encoding); the
// enabling test's scratch item keeps its blank text.
void set_record_item_text(const CommandEnableRecord& record, const std::wstring& text);

}  // namespace Quarn::Brushwerk::Menus
