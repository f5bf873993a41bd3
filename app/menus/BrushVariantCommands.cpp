#include "app/menus/BrushVariantCommands.h"

#include <optional>
#include <string>
#include <utility>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CaptureDab.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLibraryCommands.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/Status.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace brush_variant_commands_detail {

// The option key of the event that chose an item: every variant.
constexpr uint16_t kAllVariantsModifier = 0x0800;
constexpr uint32_t kWhitePaper = 0xFFFFFFFFu;

constexpr std::string_view kSetBackground = "set_brush_creator_background";
constexpr std::string_view kSetBackgroundImage = "set_brush_creator_background_image";
constexpr std::string_view kBackgroundMode = "brush_creator_background_mode";
constexpr std::string_view kBackgroundImageItem = "brush_creator_background_image_item";

// The Brush Creator's answer to a question; 0 while nobody answers.
int32_t brush_creator_answer(std::string_view question) {
  return ask_named_entry_point(question, {}, 0);
}

void check_item(const CommandEnableRecord& record, bool on) {
  if (record.menu_id == 0 || record.item == 0) return;
  bw::platform::CheckMenuItem(bw::platform::GetMenuHandle(record.menu_id), uint16_t(record.item),
                              on);
}

// A background item: checked while its mode is the Brush Creator's. Under
// the modal lock the mark stays as it was.
CommandEnabler background_enabler(int16_t mode) {
  return [mode](CommandEnableRecord& record) {
    if (!enabler_may_act(record)) return;
    check_item(record, brush_creator_answer(kBackgroundMode) == mode);
  };
}

void enable_background_image_item(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  check_item(record, brush_creator_answer(kBackgroundMode) == kBackgroundImage &&
                         brush_creator_answer(kBackgroundImageItem) == record.item);
}

// A factory variant has no user copy to delete.
void enable_delete_variant(CommandEnableRecord& record) {
  if (!enabler_may_act(record, true)) return;
  if (delete_variant_unavailable()) record.enable = false;
}

void enable_toggle_auto_build(CommandEnableRecord& record) {
  if (!enabler_may_act(record, true)) return;
  check_item(record, IsCommandAvailable(kConditionAutoBuildBrush) == kConditionHolds);
}

// The item keeps one text whatever the Brush Creator's state, and is never
// disabled by it.
void enable_show_brush_creator(CommandEnableRecord& record) {
  if (!enabler_may_act(record, true)) return;
  set_record_item_text(record, general_label(L"Show Brush Creator"));
}

struct BackgroundItem {
  const char* key;
  int32_t command;
  int16_t mode;  // 0: no check mark
};
constexpr BackgroundItem kBackgroundItems[] = {
    {"MenuFile|None", kBackgroundNoneCommand, kBackgroundNone},
    {"MenuFile|Color", kBackgroundColourCommand, kBackgroundColour},
    {"MenuFile|Checkerboard", kBackgroundCheckerboardCommand, kBackgroundCheckerboard},
    {"MenuFile|Pattern", kBackgroundPatternCommand, kBackgroundPattern},
    {"MenuFile|Select_Color", kBackgroundSelectColourCommand, 0},
};

void enable_build_brush(CommandEnableRecord& record) {
  apply_enable_rule(record, {.not1 = {kConditionBrushBuilt}});
}

struct VariantCommand {
  const char* key;
  void (*run)(const CommandCall& call);
  void (*enabler)(CommandEnableRecord& record);  // null: the table's
};
// A menu choice has nobody to tell whether something was saved; the
// failures were shown where they happened. The table gives Capture_Dab the
// capture rule and Hide_Brush_Creator the open-document rule.
const VariantCommand kVariantCommands[] = {
    {"MenuFile|Save_Variant", [](const CommandCall&) { save_variant_command(); }, nullptr},
    {"MenuFile|Copy_Variant", [](const CommandCall&) { copy_variant_command(); }, nullptr},
    {"MenuFile|Delete_Variant", [](const CommandCall&) { delete_variant_command(); },
     &enable_delete_variant},
    {"MenuFile|Set_Default_Variant", [](const CommandCall&) { set_default_variant_command(); },
     nullptr},
    {"MenuFile|Restore_Default_Variant",
     [](const CommandCall& call) { restore_default_variant(uint16_t(call.value)); }, nullptr},
    {"MenuFile|Restore_All_Variants",
     [](const CommandCall& call) {
       restore_default_variant(uint16_t(uint16_t(call.value) | kAllVariantsModifier));
     },
     nullptr},
    {"MenuFile|Capture_Dab",
     [](const CommandCall&) {
       const Status done = capture_dab(get_current_picture());
       if (!done.ok()) show_status(done);
     },
     nullptr},
    {"MenuFile|Import_Brush_Library", [](const CommandCall&) { import_library_command(); },
     nullptr},
    {"MenuUnkown|BuildBrush", [](const CommandCall&) { build_brush_command(); },
     &enable_build_brush},
    {"MenuUnknown|ToggleAutoBuildBrush",
     [](const CommandCall&) { run_named_entry_point("toggle_auto_build_brush"); },
     &enable_toggle_auto_build},
    {"MenuWindow|ShowHide_Brush_Creator", [](const CommandCall&) { show_brush_creator(); },
     &enable_show_brush_creator},
    {"MenuFile|Hide_Brush_Creator", [](const CommandCall&) { bw::views::close_current_document(); },
     nullptr},
};

}  // namespace brush_variant_commands_detail

canvas* show_brush_creator() {
  for (const bw::views::OpenDocumentWindow& w : bw::views::document_windows_state().documents) {
    if (!w.brush_creator) continue;
    // A tool that refuses the switch keeps the window where it is.
    canvas* document = w.document;
    return bw::views::set_current_document(document) ? document : nullptr;
  }
  enable_data_source(false, kDataSourceToggleAlignToPath, false);
  NewDocumentSettings scratch;
  scratch.width = kBrushCreatorScratchWidth;
  scratch.height = kBrushCreatorScratchHeight;
  scratch.width_unit = 1;
  scratch.height_unit = 1;
  const Result<canvas*> made = bw::views::new_document_with_window(
      scratch, brush_variant_commands_detail::kWhitePaper, 1, std::string());
  if (!made.ok()) report_failure(made.status());
  return made.ok() ? made.value() : nullptr;
}

void register_brush_variant_commands() {
  namespace detail = brush_variant_commands_detail;
  for (const detail::VariantCommand& c : detail::kVariantCommands)
    register_command(c.key, c.run,
                     c.enabler != nullptr ? CommandEnabler(c.enabler) : CommandEnabler{});

  for (const detail::BackgroundItem& b : detail::kBackgroundItems)
    register_command(
        b.key,
        [command = b.command](const CommandCall&) {
          EntryArguments arguments;
          arguments.numbers = {command};
          arguments.document = get_current_picture();
          run_named_entry_point(detail::kSetBackground, arguments);
        },
        b.mode != 0 ? detail::background_enabler(b.mode) : CommandEnabler{});
  register_command(
      "BrushLab|SetBackgroundImage",
      [](const CommandCall& call) {
        EntryArguments arguments;
        arguments.numbers = {int32_t(uint32_t(call.menu_selection) & 0xFFFF)};
        arguments.document = get_current_picture();
        run_named_entry_point(detail::kSetBackgroundImage, arguments);
      },
      &detail::enable_background_image_item);

  // The brush's own state answers these two conditions: the dab against
  // the variant it was built from, and the general preferences' byte.
  set_condition_provider(kConditionBrushBuilt,
                         [] { return brush_needs_build() ? kConditionFails : kConditionHolds; });
  set_condition_provider(kConditionAutoBuildBrush, [] {
    return general_preferences().u8(gp::kAutoBuildBrush) != 0 ? kConditionHolds : kConditionFails;
  });
}

}  // namespace Quarn::Brushwerk::Menus
