#include "app/menus/SelectMenuCommands.h"

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/FrisketSmoothing.h"
#include "app/document/selectionops/FrisketWidening.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/services/Status.h"
#include "app/tools/StrokeSelection.h"
#include "rip/Lists.h"

namespace Quarn::Brushwerk::Menus {
namespace select_menu_commands_detail {

constexpr const char* kAutoSelectEntry = "auto_select_command";
constexpr const char* kColorSelectEntry = "color_select_command";
constexpr const char* kFeatherEntry = "feather_command";
constexpr const char* kConvertToShapeEntry = "convert_selection_to_shape";
constexpr const char* kGroupContentEntry = "select_layer_content";
constexpr const char* kEntryNames[] = {kAutoSelectEntry, kColorSelectEntry, kFeatherEntry,
                                       kConvertToShapeEntry, kGroupContentEntry};

// A flag of the current view that Convert To Shape must not have; nothing
// here answers it, so it never blocks.
constexpr int16_t kConditionViewFlag = 109;

constexpr EnableRule kNeedsSelection{.needs = {kConditionSelectionActive}};
constexpr EnableRule kDocumentNotTransforming{.needs = {kConditionPictureOpen},
                                              .not_ = {kConditionTransformTool}};
constexpr EnableRule kModify{.needs = {kConditionPictureOpen, kConditionSelectedPathSelection},
                             .not_ = {kConditionTransformTool}};

bool pixel_type(const cruiser* layer) {
  return layer != nullptr && (layer->kind == kFloaterPixel || layer->kind == kFloaterWaterColour ||
                              layer->kind == kFloaterLiquidInk);
}

// The selected layer's content as the selection: a pixel layer's
// transparency here, a group's (or any other kind's) by its owner.
void select_layer_content_command() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  cruiser* current = document->current_floater;
  if (layer* l = dynamic_cast<layer*>(current); l != nullptr && pixel_type(current)) {
    report_unless_cancelled(load_selection_from_layer_transparency(document, l, 0));
    return;
  }
  run_effect_entry_point(kGroupContentEntry, {0});
}

void register_conditions() {
  for (int16_t c : {kConditionSelectedPathSelection, kConditionReselectAvailable,
                    kConditionNoSelectedPathSelection, kConditionLoadSelectionSource})
    set_condition_provider(c, [c] { return select_menu_condition(c); });
}

}  // namespace select_menu_commands_detail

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
  // The marquee can be shown or hidden while a dialog holds the menus.
  if (get_current_picture() == nullptr)
    record.enable = false;
  else
    record.usable_under_lock = true;
  std::wstring label;
  marquee_menu_label(label);
  // Without a document the item offers to show the marquee.
  set_record_item_text(record, label.empty() ? general_label(L"Show Marquee") : label);
}

void float_current_selection(const CommandCall& call) {
  canvas* document = get_current_picture();
  bool rectangle = false;
  if (document == nullptr || !has_active_selection(document, &rectangle)) return;
  picture* source = dynamic_cast<picture*>(document->current_floater);
  if (source == nullptr) source = document;
  const Status floated = float_selection_to_layer(
      document, source, rectangle, (call.value & kOptionKeyModifier) != 0, true, true);
  if (!floated.ok()) {
    report_unless_cancelled(floated);
    return;
  }
  invalidate_layer(document, document->current_floater);
  deselect_document(document);
}

void convert_selection_to_shape_if_any(EditArea* view) {
  const canvas* document = view != nullptr ? view->document : nullptr;
  if (document == nullptr) return;
  if (list_is_empty(&document->friskets) && document->has_marquee == 0) return;
  run_effect_entry_point(select_menu_commands_detail::kConvertToShapeEntry, {});
}

int16_t select_menu_condition(int16_t condition) {
  canvas* document = get_current_picture();
  if (document == nullptr)
    return condition == kConditionReselectAvailable ? kConditionFails : kConditionLeave;
  const bool active = has_active_selection(document, nullptr);
  const bool path = has_selected_frisket(document);
  switch (condition) {
    case kConditionSelectedPathSelection:
      return (active || document->has_marquee != 0) && path ? kConditionHolds : kConditionFails;
    case kConditionReselectAvailable:
      return reselect_available(document) ? kConditionHolds : kConditionFails;
    case kConditionNoSelectedPathSelection:
      return active && path ? kConditionFails : kConditionHolds;
    case kConditionLoadSelectionSource:
      return select_menu_commands_detail::pixel_type(document->current_floater) ||
                     !list_is_empty(&document->channels)
                 ? kConditionHolds
                 : kConditionFails;
    default:
      return kConditionLeave;
  }
}

std::span<const char* const> selection_entry_point_names() {
  return select_menu_commands_detail::kEntryNames;
}

void register_select_menu_commands() {
  using namespace select_menu_commands_detail;
  register_conditions();
  register_command("MenuSelect|All", 298,
                   [](const CommandCall& call) { select_all(call.valid == 0); }, {});
  register_command(
      "MenuSelect|Invert", 169,
      [](const CommandCall& call) {
        if (call.valid != 0) invert_selection_mask(true);
      },
      rule_enabler(kNeedsSelection));
  register_command(
      "MenuSelect|None", 103, [](const CommandCall&) { select_none(get_current_picture()); },
      rule_enabler(kNeedsSelection));
  register_command(
      "MenuSelect|Reselect", 271,
      [](const CommandCall&) { reselect_selection(get_current_picture()); }, &EnableReselect);
  // Its enabler is the shared float rule of the table.
  register_command("MenuSelect|Float", 138, &float_current_selection, {});
  register_command(
      "MenuSelect|Load_Selection", 183,
      [](const CommandCall& call) {
        if (call.valid == 0) return;
        if (canvas* document = get_current_picture()) run_load_selection_dialog(document);
      },
      rule_enabler({.needs = {kConditionPictureOpen, kConditionLoadSelectionSource}}));
  register_command(
      "MenuSelect|Save_Selection", 290,
      [](const CommandCall&) {
        if (canvas* document = get_current_picture()) run_save_selection_dialog(document);
      },
      rule_enabler({.needs = {kConditionPictureOpen, kConditionSelectionActive}}));
  register_command(
      "MenuSelect|Auto_Select", 25,
      [](const CommandCall&) { run_effect_entry_point(kAutoSelectEntry, {0}); },
      rule_enabler(kDocumentNotTransforming));
  register_command(
      "MenuSelect|Color_Select", 69,
      [](const CommandCall&) {
        run_effect_entry_point(kColorSelectEntry, {0, 1});
      },
      rule_enabler(kDocumentNotTransforming));
  // Both run one operation (the table gives them one handler).
  register_command(
      "MenuSelect|Select_Layer_Content", 846,
      [](const CommandCall&) { select_layer_content_command(); },
      rule_enabler({.needs = {kConditionCurrentLayer, kConditionSelectedLayersUnlocked},
                    .not_ = {kConditionGroupSelected, kConditionTransformTool}}));
  register_command("MenuSelect|Select_Group_Content", 845, {},
                   rule_enabler({.needs = {kConditionCurrentLayer, kConditionGroupSelected,
                                           kConditionSelectedLayersUnlocked},
                                 .not_ = {kConditionTransformTool}}));
  register_command(
      "MenuSelect|Feather", 133,
      [](const CommandCall&) {
        run_effect_entry_point(kFeatherEntry, {0, 1});
      },
      rule_enabler({.needs = {kConditionSelectionActive}, .not_ = {kConditionTransformTool}}));
  // The stroke modes give it its handler.
  register_command(Tools::kStrokeSelectionCommand, Tools::kCommandStrokeSelection, {},
                   rule_enabler({.needs = {kConditionChannelEditable, kConditionSelectionOnOneLayer,
                                           kConditionSelectedPathSelection},
                                 .not_ = {kConditionTransformTool}}));
  register_command(
      "MenuSelect|Transform_Selection", 74,
      [](const CommandCall&) {
        if (EditArea* view = current_edit_area()) report_failure(start_selection_transform(view));
      },
      rule_enabler({.needs = {kConditionSelectionActive, kConditionNoSelectedPathSelection}}));
  register_command(
      "MenuSelect|Convert_To_Shape", 75,
      [](const CommandCall&) { convert_selection_to_shape_if_any(current_edit_area()); },
      rule_enabler({.needs = {kConditionSelectionActive},
                    .not_ = {kConditionTransformTool},
                    .not1 = {kConditionViewFlag}}));
  register_command(
      "MenuSelect|ShowHide_Marquee", 582,
      [](const CommandCall&) {
        const canvas* document = get_current_picture();
        EditArea* view = current_edit_area();
        if (document != nullptr && view != nullptr)
          set_marquee_visibility_recorded(view, document->marquee_shown == 0);
      },
      &EnableMarqueeItem);
  register_command(
      "MenuModify|Widen", 617, [](const CommandCall&) { modify_selection(WidenMode::kWiden); },
      rule_enabler(kModify));
  register_command(
      "MenuModify|Contract", 73, [](const CommandCall&) { modify_selection(WidenMode::kShrink); },
      rule_enabler(kModify));
  register_command(
      "MenuModify|Border", 31, [](const CommandCall&) { modify_selection(WidenMode::kBorder); },
      rule_enabler(kModify));
  register_command(
      "MenuModify|Smooth", 508, [](const CommandCall&) { smooth_selection(); },
      rule_enabler(kModify));
  register_command(
      "MenuOther|Select_All_Layers", 299,
      [](const CommandCall& call) {
        if (call.valid != 0 && get_current_picture() != nullptr) select_all_layers_or_points();
      },
      rule_enabler({.needs = {kConditionPictureOpen, kConditionPictureHasLayers},
                    .not1 = {kConditionTransformTool}}));
  // The selection tools' combine buttons: the chosen index is the mode.
  register_palette_control_case("Set Selection Mode",
                                [](const PaletteControlValue& v) { set_selection_mode(v.index); });
}

}  // namespace Quarn::Brushwerk::Menus
