#include "app/menus/MaterialLibraryCommands.h"

#include <utility>

#include "app/brushes/LookList.h"
#include "app/brushes/LookText.h"
#include "app/brushes/LooksLibrary.h"
#include "app/document/model/Picture.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scripts/LookScripts.h"
#include "app/services/Alerts.h"

namespace Quarn::Brushwerk::Menus {
namespace library_commands_detail {

constexpr int16_t kConditionNever = 13;
constexpr int16_t kConditionLookCurrent = 181;

constexpr EnableRule kMakeNozzleFromGroupRule{
    .needs = {kConditionPictureOpen, kConditionPictureHasLayers},
    .not1 = {kConditionNever, kConditionGroupSelected}};

// The names below are the owners' entry points: the libraries' own
// services, the Mover dialog, the legacy palettes and the Brush Creator.
constexpr std::string_view kLibraryMover = "run_library_mover";
constexpr std::string_view kShowLegacyPalette = "show_legacy_palette";

constexpr std::string_view kEntryPointNames[] = {
    // Brush variants and the Brush Creator.
    "toggle_auto_build_brush",
    "set_brush_creator_background",
    "set_brush_creator_background_image",
    "brush_creator_background_mode",
    "brush_creator_background_image_item",
    // The libraries.
    kLibraryMover,
    "load_nozzle_file",
    "make_nozzle_from_group",
    "make_nozzle_from_movie",
    "add_nozzle_to_library",
    "check_out_nozzle",
    "get_nozzle_library",
    "get_nozzle_selector_library",
    "reload_nozzle_library",
    "run_nozzle_scale_dialog",
    "open_nozzle_library",
    "open_default_nozzle_library",
    "open_default_pattern_library",
    "restore_default_gradient_library",
    "restore_default_paper_library",
    "restore_default_weave_library",
    kShowLegacyPalette,
};

// A command that only hands its call to one entry point.
struct EntryCommand {
  const char* key;
  const char* entry;
  int32_t value;
};
constexpr EntryCommand kEntryCommands[] = {
    {"MenuOther|Load_Nozzle", "load_nozzle_file", 0},
    {"MenuOther|Make_Nozzle_From_Movie", "make_nozzle_from_movie", 0},
    {"MenuOther|Add_Nozzle_To_Library", "add_nozzle_to_library", 0},
    {"MenuOther|Check_Out_Nozzle", "check_out_nozzle", 0},
    {"MenuOther|Set_Nozzle_Scale", "run_nozzle_scale_dialog", 0},
    {"MenuUnknown|OpenNozzleLibrary", "open_nozzle_library", 0},
    {"MenuUnknown|OpenDefaultNozzleLibrary", "open_default_nozzle_library", 0},
    {"MenuUnknown|OpenDefaultPatternLib", "open_default_pattern_library", 0},
    // The legacy palettes by number: 4 gradients, 3 papers, 5 patterns, 6
    // weaves; each is shown and brought forward.
    {"MenuUnknown|LaunchGradPal", "show_legacy_palette", 4},
    {"MenuUnknown|LaunchPaperPal", "show_legacy_palette", 3},
    {"MenuUnknown|LaunchPatternPal", "show_legacy_palette", 5},
    {"MenuUnknown|LaunchWeavePal", "show_legacy_palette", 6},
};

// The default libraries that replace the open one after the question.
struct RestoreCommand {
  const char* key;
  const char* entry;
};
constexpr RestoreCommand kRestoreCommands[] = {
    {"MenuUnknown|OpenDefaultGradLibrary", "restore_default_gradient_library"},
    {"MenuUnknown|OpenDefaultPaperLibrary", "restore_default_paper_library"},
    {"MenuUnknown|OpenDefaultWeavingLib", "restore_default_weave_library"},
};

bool user_agrees_to_restore() {
  return run_caution_alert(kAlertRestoreDefaultLibrary) == 1;
}

// True when the Mover ran and changed a library.
bool mover_changed_library(int32_t kind) {
  const std::optional<int32_t> changed = run_named_entry_point(kLibraryMover, {kind});
  return changed.has_value() && *changed != 0;
}

void run_look_mover() {
  // The list reloads and keeps its selection; the user's brush changes
  // only when a look is chosen.
  if (mover_changed_library(kMoverLooks)) look_list().Refresh();
}

void run_nozzle_mover() {
  // Both nozzle libraries must be loaded before the Mover can show them.
  if (!run_named_entry_point("get_nozzle_library").has_value() ||
      !run_named_entry_point("get_nozzle_selector_library").has_value())
    return;
  if (mover_changed_library(kMoverNozzles)) run_named_entry_point("reload_nozzle_library", {1});
}

void make_nozzle_from_current_group() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  EntryArguments arguments;
  arguments.document = document;
  arguments.layer = document->current_floater;
  run_named_entry_point("make_nozzle_from_group", arguments);
}

}  // namespace library_commands_detail

namespace detail = library_commands_detail;

std::span<const std::string_view> library_entry_point_names() {
  return detail::kEntryPointNames;
}

const EnableRule& make_nozzle_from_group_rule() {
  return detail::kMakeNozzleFromGroupRule;
}

void register_library_commands() {
  declare_named_entry_points(detail::kEntryPointNames);
  // The looks: the brush library and the script layer carry them out. A
  // menu choice has nobody to tell whether something was saved or written;
  // the failures were shown where they happened.
  register_command("MenuOther|Save_Look", [](const CommandCall&) { save_look(); });
  register_command("MenuOther|Import_Look", [](const CommandCall&) { import_look(); });
  register_command("MenuOther|Export_Look", [](const CommandCall&) { export_look(); });
  register_command("MenuOther|Edit_Look", [](const CommandCall&) { edit_look(); });
  register_command("MenuOther|Look_Mover", [](const CommandCall&) { detail::run_look_mover(); });
  register_command("MenuUnknown|OpenBrushLooksLibrary",
                   [](const CommandCall&) { open_brush_looks_library(); });
  // Export and Edit work on the look played last.
  set_condition_provider(detail::kConditionLookCurrent, [] {
    return current_look_name().empty() ? kConditionFails : kConditionHolds;
  });
  // The menu's question stands for the looks library's own.
  register_command("MenuUnknown|OpenDefaultLooksLibrary", [](const CommandCall&) {
    if (detail::user_agrees_to_restore()) reopen_default_looks_library();
  });

  for (const detail::EntryCommand& c : detail::kEntryCommands)
    register_command(c.key, [c](const CommandCall&) { run_named_entry_point(c.entry, {c.value}); });
  for (const detail::RestoreCommand& c : detail::kRestoreCommands)
    register_command(c.key, [c](const CommandCall&) {
      // Nothing to restore with: no question.
      if (!named_entry_point_bound(c.entry)) {
        run_named_entry_point(c.entry);  // says it is not available
        return;
      }
      if (detail::user_agrees_to_restore()) run_named_entry_point(c.entry);
    });

  register_command(
      "MenuOther|Make_Nozzle_From_Group",
      [](const CommandCall&) { detail::make_nozzle_from_current_group(); },
      rule_enabler(detail::kMakeNozzleFromGroupRule));
  register_command("MenuOther|Nozzle_Mover",
                   [](const CommandCall&) { detail::run_nozzle_mover(); });
  // Only a real choice: a shortcut typed in the Brush Creator does nothing.
  register_command("MenuOther|Lighting_Mover", [](const CommandCall& call) {
    if (call.valid != 0) detail::mover_changed_library(kMoverLighting);
  });
}

}  // namespace Quarn::Brushwerk::Menus
