#include "app/menus/CommandRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "app/brushes/VariantSaving.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/document/selectionops/FrisketSmoothing.h"
#include "app/document/selectionops/FrisketWidening.h"
#include "app/menus/BrushVariantCommands.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/EsotericaCommands.h"
#include "app/menus/FileEditCommands.h"
#include "app/menus/HiddenCommands.h"
#include "app/menus/LayerMaskCommands.h"
#include "app/menus/LayerMenuCommands.h"
#include "app/menus/MaterialLibraryCommands.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MoviePrefsCommands.h"
#include "app/menus/SelectMenuCommands.h"
#include "app/menus/SketchPadCommands.h"
#include "app/menus/ToolboxCommands.h"
#include "app/scripts/ScriptList.h"
#include "app/tools/GridControls.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/TransformTool.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

void register_stroke_mode_commands() {
  for (const Tools::StrokeModeMenuCommand& c : Tools::stroke_mode_menu_commands()) {
    register_command(c.key, c.id, [run = c.run](const CommandCall&) { run(); });
  }
}

// The transform tool's commands outside the Orientation menu (cancel and
// duplicate); the Orientation items are register_esoterica_commands'.
void register_transform_commands() {
  for (const TransformMenuCommand& c : transform_menu_commands()) {
    if (std::string_view(c.key).starts_with("MenuOrientation|")) continue;
    register_command(c.key, c.id, [run = c.run](const CommandCall&) { run(); });
  }
}

// The grids' commands: a palette control gives its value through the
// object; a menu or a script only the short value.
void register_grid_commands() {
  for (const Tools::GridMenuCommand& c : Tools::grid_menu_commands()) {
    CommandRecord r;
    const std::string table_key = command_key_for_id(c.id);
    r.key = table_key.empty() ? std::string_view(c.name) : std::string_view(table_key);
    r.command = c.id;
    r.handler = [run = c.run](const CommandCall& call) {
      Tools::GridCommandValue v;
      if (palette_obj* o = call.object) {
        v.fixed = o->GetFixedValue();
        v.number = o->GetShortValue();
        v.flag = o->GetBoolValue();
        unsigned char text[256] = {0};
        o->GetStringValue(text);
        v.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
      } else {
        v.fixed = int32_t(call.value) * 65536;
        v.number = call.value;
        v.flag = call.value != 0;
      }
      run(v);
    };
    register_command_record(std::move(r));
  }
}

}  // namespace

void register_application_command_records() {
  register_shared_enablers();
  register_toolbox_commands();
  register_layer_menu_commands();
  register_file_edit_commands();
  register_brush_variant_commands();
  register_library_commands();
  register_effect_commands();
  register_stroke_mode_commands();
  register_transform_commands();
  register_esoterica_commands();
  register_grid_commands();
  register_select_menu_commands();
  register_layer_mask_commands();
  register_hidden_commands();
  register_movie_prefs_commands();
  register_sketch_pad_commands();
  // The script list's commands answer whether they did something; a menu
  // choice has nobody to tell.
  register_command("MenuScriptsPal|Close_Script", 65,
                   [](const CommandCall&) { close_script_list(); });
  register_command("MenuScriptsPal|Cut", 91, [](const CommandCall&) { cut_script_list_items(); });
  register_command("MenuScriptsPal|Copy", 81, [](const CommandCall&) { copy_script_list_items(); });
  register_command("MenuScriptsPal|Clear", 60,
                   [](const CommandCall&) { clear_script_list_items(); });
  register_command("MenuScriptsPal|Select_All", 300,
                   [](const CommandCall&) { select_all_script_list_items(); });
  register_command("MenuScriptsPal|Deselect", 105,
                   [](const CommandCall&) { deselect_script_list_items(); });
  register_command(
      "MenuScriptsPal|Paste", 246, [](const CommandCall&) { paste_script_list_items(); },
      [](CommandEnableRecord& record) {
        const ScriptListState& s = script_list_state();
        record.enable = s.list_script >= 0 && !s.clipboard.empty();
      });
  register_command(
      "MenuMasksPal|Channel_Attributes", 196,
      [](const CommandCall&) { channel_attributes_command(get_current_picture()); },
      rule_enabler({.needs = {kConditionPictureOpen}}));
  register_command("MenuUnknown|FloaterLayerMaskAttr", kNoCommandId, [](const CommandCall&) {
    layer_mask_attributes_command(get_current_picture());
  });
  register_command(
      "MenuCanvas|Clear_Impasto", 57, [](const CommandCall&) { clear_impasto(); },
      rule_enabler({.needs = {2, 83}}));
  register_command("MenuFile|Capture_Brush_Category", 284,
                   [](const CommandCall&) { capture_brush_category(); });
}

}  // namespace Quarn::Brushwerk::Menus
