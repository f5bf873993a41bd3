// The Effects menu's records (groups "MenuEffects", "MenuTonalControl",
// "MenuSurfaceControl" and "MenuFocus") and the repeat items "Last Effect"
// and "2nd Last Effect".
//
// The effects themselves (dialogs, pixel work, undo entries and script
// records) belong to the effect areas, which sit above the menus. Each owner
// registers its effects' entry points by name from its wiring; a record's
// handler calls its entry point with the arguments of the interactive mode
// (0: show the dialog) and then remembers its own key (RecordMenuCommand),
// whether the dialog was applied or cancelled. An entry point nobody
// registered logs "effect not available: <name>" and is not remembered.
//
// Each effect record is enabled by one of three rules:
//   E1 needs 3; not 17, 182; not-1 33, 25, 178;
//   E2 the same without 25 (a mask channel as current channel passes);
//   E3 needs 3; not 17, 182; not-1 33 (Fill).
//
// Brightness/Contrast with tracing paper on asks first (stop alert 81):
// only button 1 goes on, turning tracing paper off before the effect runs.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"

namespace Quarn::Brushwerk::Menus {

// The arguments a record passes to its entry point, in order; whole numbers
// are held exactly.
struct EffectArguments {
  std::array<double, 3> values{};
  uint8_t count = 0;

  constexpr EffectArguments() = default;
  constexpr EffectArguments(std::initializer_list<double> list) {
    for (double v : list)
      if (count < values.size()) values[count++] = v;
  }
  constexpr std::span<const double> view() const { return {values.data(), count}; }
};

// An effect answers whether it was done or its user cancelled it.
using EffectEntryPoint = std::function<EntryOutcome(const EffectArguments&)>;

// Binds an entry point name ("motion_blur_command") to its effect in the
// one registry of named entry points (NamedEntryPoints.h), so a menu that
// runs the name as a named entry point runs the effect too; a null entry
// point unbinds it.
void register_effect_entry_point(std::string_view name, EffectEntryPoint entry);
// Runs the named entry point (one bound as a named entry point takes the
// arguments as its numbers): done or cancelled, or not available (after
// logging "effect not available") when nothing is bound.
EntryOutcome run_effect_entry_point(std::string_view name, const EffectArguments& arguments);
// The entry point names the effect records call that nothing has bound.
std::vector<std::string> unbound_effect_entry_points();
// Whether something has bound the named entry point.
bool effect_entry_point_bound(std::string_view name);

enum class EffectRule : uint8_t { kE1, kE2, kE3 };
const EnableRule& effect_enable_rule(EffectRule rule);

struct EffectCommand {
  const char* key;
  int32_t command;
  const char* entry;
  EffectArguments arguments;
  EffectRule rule;
  bool guarded;  // does nothing on a call whose valid flag is clear
};
// The 31 effect records (the two repeat items are not among them).
std::span<const EffectCommand> effect_commands();

// Run the remembered most recent or second most recent key through
// ExecuteCommandByKey; nothing for an empty key or one without a record.
// True when the remembered command's handler ran.
bool RunLastEffect(const CommandCall& call);
bool RunSecondLastEffect(const CommandCall& call);
// The repeat items' enablers: with a remembered key that has a menu text,
// the item is enabled as the remembered command would be and shows that
// command's text; otherwise the item keeps its default text and state.
// They consult only the valid flag, never the modal lock.
void EnableLastEffect(CommandEnableRecord& record);
void EnableSecondLastEffect(CommandEnableRecord& record);

inline constexpr int16_t kTracingPaperAlert = 81;
inline constexpr int16_t kConditionTracingPaperControls = 86;

void register_effect_commands();

}  // namespace Quarn::Brushwerk::Menus
