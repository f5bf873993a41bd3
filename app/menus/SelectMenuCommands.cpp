#include "app/menus/SelectMenuCommands.h"

#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/MenuLabels.h"

namespace Quarn::Brushwerk::Menus {
namespace {

// Transform Selection also waits for a selection (16) and for condition
// 119 of the binding rows; Select All Layers for layers.
constexpr int16_t kConditionTransformSelection = 119;

}  // namespace

void marquee_menu_label(std::wstring& label) {
  const canvas* document = get_current_picture();
  if (document == nullptr) return;
  label = general_label(document->marquee_shown != 0 ? L"Hide Marquee" : L"Show Marquee");
}

void EnableReselect(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (!reselect_available(get_current_picture())) record.enable = false;
}

void EnableMarqueeItem(CommandEnableRecord& record) {
  if (!enabler_may_act(record, true)) return;
  if (get_current_picture() == nullptr) record.enable = false;
  std::wstring label;
  marquee_menu_label(label);
  if (!label.empty()) set_record_item_text(record, label);
}

void register_select_menu_commands() {
  register_command_record(
      {"MenuSelect|All", 298, [](const CommandCall& call) { select_all(call.valid == 0); }, {}});
  register_command_record({"MenuSelect|Invert",
                           169,
                           [](const CommandCall& call) {
                             if (call.valid != 0) invert_selection_mask(true);
                           },
                           {}});
  register_command_record(
      {"MenuSelect|None", 103, [](const CommandCall&) { select_none(get_current_picture()); }, {}});
  register_command_record({"MenuSelect|Reselect", 271,
                           [](const CommandCall&) { reselect_selection(get_current_picture()); },
                           &EnableReselect});
  register_command_record(
      {"MenuSelect|Transform_Selection", 74,
       [](const CommandCall&) { start_selection_transform(current_edit_area()); },
       rule_enabler({.needs = {kConditionPictureOpen, kConditionSelectionActive,
                               kConditionTransformSelection}})});
  register_command_record({"MenuSelect|ShowHide_Marquee", 582,
                           [](const CommandCall&) {
                             const canvas* document = get_current_picture();
                             if (document != nullptr)
                               set_marquee_visibility_recorded(current_edit_area(),
                                                               document->marquee_shown == 0);
                           },
                           &EnableMarqueeItem});
  register_command_record(
      {"MenuOther|Select_All_Layers", 299,
       [](const CommandCall& call) {
         if (call.valid != 0) select_all_layers_or_points();
       },
       rule_enabler({.needs = {kConditionPictureOpen, kConditionPictureHasLayers}})});
}

}  // namespace Quarn::Brushwerk::Menus
