#include "app/menus/LayerMenuCommands.h"

#include <string>
#include <utility>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/LayerAttributesDialogs.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DialogPopup.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorNewLayer.h"
#include "platform/toolbox/menus.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Menus {
namespace {

// Conditions the condition table does not name.
constexpr int16_t kConditionLayerNested = 29;        // a pixel layer inside another
constexpr int16_t kConditionLayerNotPlain = 40;      // not a plain, settled pixel layer
constexpr int16_t kConditionPluginOption = 41;       // the plug-in layer's option bit 0
constexpr int16_t kConditionCollapsible = 118;       // no watercolour, groups collapsible
constexpr int16_t kConditionTextEffectActive = 108;  // the text layer has an effect

struct LayerRule {
  const char* key;
  EnableRule rule;
};

constexpr EnableRule kStacking{.needs = {kConditionCurrentLayer, kConditionSelectedLayersUnlocked}};
constexpr EnableRule kDelete{
    .needs = {kConditionCurrentLayer, kConditionNoGroupOpen, kConditionSelectedLayersUnlocked}};
constexpr EnableRule kDrop{
    .needs = {kConditionCurrentLayer, kConditionNoGroupOpen, kConditionSelectedLayersUnlocked},
    .not_ = {kConditionTransformTool}};

const LayerRule kLayerRules[] = {
    {"MenuLayers|Move_to_Top", kStacking},
    {"MenuLayers|Move_to_Bottom", kStacking},
    {"MenuLayers|Move_Up_One_Layer", kStacking},
    {"MenuLayers|Move_Down_One_Layer", kStacking},
    {"MenuLayers|Group",
     {.needs = {kConditionCurrentLayer, kConditionNoGroupOpen, kConditionSelectedLayersUnlocked},
      .not_ = {kConditionLayerNested, kConditionTransformTool}}},
    {"MenuLayers|Ungroup",
     {.needs = {kConditionCurrentLayer, kConditionNoGroupOpen, kConditionGroupSelected,
                kConditionSelectedLayersUnlocked}}},
    {"MenuLayers|Drop", kDrop},
    {"MenuLayers|Drop_and_Select", kDrop},
    {"MenuLayers|Drop_All",
     {.needs = {kConditionPictureOpen, kConditionPictureHasLayers, kConditionNoLayerLocked},
      .not_ = {kConditionTransformTool}}},
    {"MenuLayers|Delete_Layer", kDelete},
    {"MenuLayers|Duplicate_Layer",
     {.needs = {kConditionCurrentLayer}, .not_ = {kConditionTransformTool}}},
    {"MenuLayers|Deselect", {.needs = {kConditionCurrentLayer}, .not_ = {kConditionTransformTool}}},
    {"MenuLayers|Collapse",
     {.needs = {kConditionCurrentLayer, kConditionCollapsible, kConditionSelectedLayersUnlocked,
                kConditionLayersGroupable}}},
    {"MenuLayers|Layer_Attributes",
     {.needs = {kConditionCurrentLayer, kConditionChannelEditable},
      .not_ = {kConditionSeveralLayersSelected}}},
    {"MenuLayers|Options",
     {.needs = {kConditionPictureOpen, kConditionCurrentLayer, kConditionLayerHasOptions}}},
    {"MenuLayers|Revert_to_Original",
     {.needs = {kConditionPictureOpen, kConditionCurrentLayer, kConditionPluginFloaterListed,
                kConditionPluginLayer, kConditionPluginOption}}},
    {"MenuLayers|Convert_To_Default_Layer",
     {.needs = {kConditionPictureOpen, kConditionChannelEditable, kConditionLayerNotPlain},
      .not_ = {kConditionSeveralLayersSelected}}},
    {"MenuLayers|Convert_Text_to_Shapes",
     {.needs = {kConditionPictureOpen, kConditionChannelEditable, kConditionTextLayer},
      .not_ = {kConditionSeveralLayersSelected},
      .not1 = {kConditionTextEffectActive}}},
};

// The options of a layer belong to its kind's owner: a shape's are its
// attributes dialog (the shapes sit above the menus), a plug-in layer's its
// plug-in's, a liquid-ink layer's its attributes dialog
// (LayerAttributesDialogs.h).
constexpr std::string_view kShapeLayerOptions = "shape_layer_options";
constexpr std::string_view kPluginLayerOptions = "plugin_layer_options";
constexpr std::string_view kLiquidInkLayerOptions = "liquid_ink_layer_options";
constexpr std::string_view kLayerOptionsEntryPoints[] = {kShapeLayerOptions, kPluginLayerOptions,
                                                         kLiquidInkLayerOptions};

void run_layer_options() {
  canvas* document = get_current_picture();
  cruiser* layer = document != nullptr ? document->current_floater : nullptr;
  if (layer == nullptr) return;
  std::string_view name;
  switch (layer->kind) {
    case kFloaterShape:
      name = kShapeLayerOptions;
      break;
    case kFloaterPlugin:
      name = kPluginLayerOptions;
      break;
    case kFloaterLiquidInk:
      name = kLiquidInkLayerOptions;
      break;
    default:
      return;
  }
  EntryArguments arguments;
  arguments.document = document;
  arguments.layer = layer;
  run_named_entry_point(name, arguments);
}

// Drop as Drop and Select does it, without keeping the masks: with undo
// unless the document keeps none, then the drop's script record.
void drop_selected_layers_command() {
  canvas* document = get_current_picture();
  if (document == nullptr || !has_current_layer(document)) return;
  const Status dropped = drop_selected_layers(document, document->undo_disabled == 0);
  report_failure(dropped);
  // A drop that failed is not recorded: played, it would fail again.
  if (dropped.ok()) write_script_record_header(kRecordDropAndSelect, 0, 8);
}

void duplicate_selected_layers_command() {
  if (canvas* document = get_current_picture()) duplicate_selected_layers(document);
}

// The Layers records whose handlers are the document's and the wet
// layers' own commands, beside those of layer_menu_commands().
struct LayerRecordHandler {
  const char* key;
  bool guarded;  // does nothing on a call whose valid flag is clear
  void (*run)();
};
const LayerRecordHandler kLayerRecordHandlers[] = {
    {"MenuLayers|New_Layer", false, [] { new_floater_command(false, true, 0xFF000000u); }},
    {"MenuLayers|New_Watercolor_Layer", false,
     [] { report_unless_cancelled(new_watercolor_layer(false, true).status()); }},
    {"MenuLayers|New_Liquid_Ink_Layer", false,
     [] { report_unless_cancelled(new_liquid_ink_layer(false, true).status()); }},
    {"MenuLayers|Collapse", true, [] { collapse_layers(0, 0, true, 0xFFFF, true); }},
    {"MenuLayers|Deselect", false,
     [] {
       if (canvas* document = get_current_picture()) deselect_layer(document, true);
     }},
    {"MenuLayers|Convert_To_Default_Layer", false, &commit_current_layer},
    {"MenuLayers|Drop", false, &drop_selected_layers_command},
    {"MenuLayers|Duplicate_Layer", false, &duplicate_selected_layers_command},
    {"MenuLayers|Options", true, &run_layer_options},
    {"MenuLayers|Layer_Attributes", false,
     [] {
       if (canvas* document = get_current_picture())
         run_attributes_dialog_for(document, document->current_floater);
     }},
};

// The composite methods' menu, item n + 1 for method n. The pop-ups get a
// copy of their own read from the resource: the menus the menu builder
// makes take ids from 100 on, and one of them may hold this id.
constexpr int16_t kCompositeMethodMenu = 132;

void install_composite_method_menu(DialogPopup* popup) {
  if (bw::platform::MenuRef menu = load_menu_resource(kCompositeMethodMenu)) popup->menu = menu;
}

cruiser* lock_target_layer() {
  canvas* P = get_current_picture();
  return P != nullptr ? P->current_floater : nullptr;
}

}  // namespace

const EnableRule* layer_menu_rule(std::string_view key) {
  for (const LayerRule& r : kLayerRules)
    if (key == r.key) return &r.rule;
  return nullptr;
}

void toggle_current_layer_lock() {
  cruiser* layer = lock_target_layer();
  if (layer == nullptr) return;
  layer->flags ^= kFloaterLocked;
  const bool locked = (layer->flags & kFloaterLocked) != 0;
  notify_data_source_state(kSourceFloaterLockState, locked, false);
  if (layer->kind == kFloaterGroup) {
    for_each_layer_and_group(layer, [locked](cruiser* member) {
      if (locked)
        lock_floater(member);
      else
        unlock_floater(member);
    });
  }
  notify_layers_changed();
}

void EnableLayerLock(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (IsCommandAvailable(kConditionCurrentLayer) == kConditionFails) {
    record.enable = false;
    return;
  }
  const cruiser* layer = lock_target_layer();
  const bool locked = layer != nullptr && (layer->flags & kFloaterLocked) != 0;
  set_record_item_text(record, general_label(locked ? L"Unlock" : L"Lock"));
}

void EnableLayerIndicatorsItem(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (IsCommandAvailable(kConditionCurrentLayer) == kConditionFails) record.enable = false;
  set_record_item_text(record, layer_indicators_menu_title().ToWString());
}

void register_layer_menu_commands() {
  for (const LayerMenuCommand& c : layer_menu_commands()) {
    CommandRecord r;
    r.key = c.key;
    r.command = c.id;
    r.handler = [run = c.run](const CommandCall&) { run(); };
    if (const EnableRule* rule = layer_menu_rule(c.key)) r.enabler = rule_enabler(*rule);
    register_command_record(std::move(r));
  }
  declare_named_entry_points(kLayerOptionsEntryPoints);
  register_layer_attribute_dialogs();
  for (const LayerRecordHandler& h : kLayerRecordHandlers) {
    CommandRecord r;
    r.key = h.key;
    r.handler = [h](const CommandCall& call) {
      if (h.guarded && call.valid == 0) return;
      h.run();
    };
    if (const EnableRule* rule = layer_menu_rule(h.key)) r.enabler = rule_enabler(*rule);
    register_command_record(std::move(r));
  }
  // The records whose handlers wait for their owners get their rules now.
  for (const LayerRule& r : kLayerRules)
    if (find_command_record(r.key) != nullptr && !find_command_record(r.key)->available)
      register_command_record({r.key, 0, {}, rule_enabler(r.rule)});
  register_command_record({"MenuLayers|ShowHide_Layer_Indicators", 539,
                           [](const CommandCall& call) {
                             if (call.valid != 0) toggle_layer_indicators_command();
                           },
                           &EnableLayerIndicatorsItem});
  register_command_record({"MenuLayers|Lock", 555,
                           [](const CommandCall&) { toggle_current_layer_lock(); },
                           &EnableLayerLock});
  // The Layers palette's composite-method pop-up: the method of its item,
  // undoable and recorded as the Layer Attributes path does it.
  register_popup_menu_installer("Floater Composite Method", &install_composite_method_menu);
  register_palette_control_case("Set Floater Composite Method", [](const PaletteControlValue& v) {
    set_layer_composite_method(v.index);
    apply_composite_method();
  });
}

}  // namespace Quarn::Brushwerk::Menus
