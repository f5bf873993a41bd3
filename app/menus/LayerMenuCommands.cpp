#include "app/menus/LayerMenuCommands.h"

#include <string>
#include <utility>

#include "app/document/commands/LayerControls.h"
#include "app/document/commands/LayerStacking.h"
#include "app/document/commands/LayerSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/MenuLabels.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "platform/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

// The current pixel layer sits inside another pixel layer.
constexpr int16_t kConditionLayerNested = 29;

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
};

cruiser* lock_target_layer() {
  canvas* P = get_current_picture();
  return P != nullptr ? P->current_floater : nullptr;
}

void set_lock_item_text(const CommandEnableRecord& record, const std::wstring& text) {
  // The enabling test's scratch item keeps its blank text.
  if (record.menu_id == kScratchMenuId || record.item <= 0) return;
  bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id);
  if (menu == nullptr) return;
  unsigned char pascal[256];
  wide_to_pascal_string(pascal, text);
  bw::platform::SetMenuItemText(menu, uint16_t(record.item),
                                std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]));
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
  set_lock_item_text(record, general_label(locked ? L"Unlock" : L"Lock"));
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
  // Drop's handler waits for the selection's drop; its rule is Drop and
  // Select's.
  register_command_record({"MenuLayers|Drop", 113, {}, rule_enabler(kDrop)});
  register_command_record({"MenuLayers|Lock", 555,
                           [](const CommandCall&) { toggle_current_layer_lock(); },
                           &EnableLayerLock});
}

}  // namespace Quarn::Brushwerk::Menus
