#include "app/menus/CommandRecords.h"

#include <cstdint>
#include <string>

#include "app/brushes/VariantSaving.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/ChannelList.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/FrisketSmoothing.h"
#include "app/document/selection/FrisketWidening.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/FileEditCommands.h"
#include "app/menus/HiddenCommands.h"
#include "app/menus/LayerMenuCommands.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MoviePrefsCommands.h"
#include "app/menus/SelectMenuCommands.h"
#include "app/menus/SketchPadCommands.h"
#include "app/menus/ToolboxCommands.h"
#include "app/scripts/ScriptList.h"
#include "app/tools/GridControls.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/TransformTool.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "platform/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

// The thumbnail-size items: the layer sizes (mask false) or the mask sizes
// 0 none, 1 small, 2 medium, 3 large.
struct ThumbnailItem {
  const char* key;
  int32_t command;
  bool mask;
  uint8_t size;
};
constexpr ThumbnailItem kThumbnailItems[] = {
    {"MenuLayers|No_Thumbnail_Layer", 690, false, 0},
    {"MenuLayers|Small_Thumbnail_Layer", 691, false, 1},
    {"MenuLayers|Medium_Thumbnail_Layer", 692, false, 2},
    {"MenuLayers|Large_Thumbnail_Layer", 693, false, 3},
    {"MenuLayers|No_Thumbnail_Mask", 694, true, 0},
    {"MenuLayers|Small_Thumbnail_Mask", 695, true, 1},
    {"MenuLayers|Medium_Thumbnail_Mask", 696, true, 2},
    {"MenuLayers|Large_Thumbnail_Mask", 697, true, 3},
};

uint8_t& thumbnail_setting(bool mask) {
  ThumbListSettings& settings = thumbnail_list_settings();
  return mask ? settings.mask_size : settings.layer_size;
}

void register_thumbnail_items() {
  for (const ThumbnailItem& t : kThumbnailItems) {
    CommandRecord r;
    r.key = t.key;
    r.command = t.command;
    r.handler = [t](const CommandCall&) { thumbnail_setting(t.mask) = t.size; };
    // Enabled as the table's default; the item of the chosen size carries
    // the check mark.
    r.enabler = [t](CommandEnableRecord& record) {
      if (record.menu_id == 0 || record.item == 0 || !record.enable) return;
      bw::platform::CheckMenuItem(bw::platform::GetMenuHandle(record.menu_id),
                                  uint16_t(record.item), thumbnail_setting(t.mask) == t.size);
    };
    register_command_record(std::move(r));
  }
}

void register_stroke_mode_commands() {
  for (const Tools::StrokeModeMenuCommand& c : Tools::stroke_mode_menu_commands()) {
    CommandRecord r;
    r.key = c.key;
    r.command = c.id;
    r.handler = [run = c.run](const CommandCall&) { run(); };
    register_command_record(std::move(r));
  }
}

// The free transform item is off while the tool is current; the reference
// reset needs a reference point the user placed. The others take the
// table's shared classes.
void register_transform_commands() {
  for (const TransformMenuCommand& c : transform_menu_commands()) {
    CommandRecord r;
    r.key = c.key;
    r.command = c.id;
    r.handler = [run = c.run](const CommandCall&) { run(); };
    if (c.id == 141) r.enabler = rule_enabler({.not1 = {kConditionTransformTool}});
    if (c.id == 843)
      r.enabler =
          rule_enabler({.needs = {kConditionPictureOpen, kConditionTransformReferencePlaced}});
    register_command_record(std::move(r));
  }
}

// The grids' commands: a palette control gives its value through the
// object; a menu or a script only the short value.
void register_grid_commands() {
  for (const Tools::GridMenuCommand& c : Tools::grid_menu_commands()) {
    CommandRecord r;
    const std::string table_key = command_key_for_id(c.id);
    r.key = table_key.empty() ? std::string(c.name) : table_key;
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

// The option key of the event that chose an item.
constexpr int16_t kFloatOptionKey = 0x0800;

// Float: the selected pixels of the current layer (or the canvas) lifted
// into a new layer; with the option key the source keeps them.
void float_current_selection(const CommandCall& call) {
  canvas* document = get_current_picture();
  bool rectangle = false;
  if (document == nullptr || !has_active_selection(document, &rectangle)) return;
  picture* source = dynamic_cast<picture*>(document->current_floater);
  if (source == nullptr) source = document;
  if (!float_selection_to_layer(document, source, rectangle, (call.value & kFloatOptionKey) != 0,
                                true, true))
    return;
  invalidate_layer(document, document->current_floater);
  deselect_document(document);
}

void add(const char* key, int32_t command, CommandHandler handler, CommandEnabler enabler = {}) {
  CommandRecord r;
  r.key = key;
  r.command = command;
  r.handler = std::move(handler);
  r.enabler = std::move(enabler);
  register_command_record(std::move(r));
}

}  // namespace

void register_application_command_records() {
  register_shared_enablers();
  register_toolbox_commands();
  register_layer_menu_commands();
  register_file_edit_commands();
  register_effect_commands();
  register_stroke_mode_commands();
  register_transform_commands();
  register_grid_commands();
  register_select_menu_commands();
  register_hidden_commands();
  register_movie_prefs_commands();
  register_sketch_pad_commands();
  add(
      "MenuLayers|Dry_Digital_Watercolor", 117,
      [](const CommandCall&) { dry_digital_watercolor(); }, rule_enabler({.needs = {2, 81}}));
  add(
      "MenuLayers|Diffuse_Digital_WC", 719,
      [](const CommandCall&) { diffuse_digital_watercolor(); }, rule_enabler({.needs = {2, 81}}));
  register_thumbnail_items();
  // The script list's commands answer whether they did something; a menu
  // choice has nobody to tell.
  add("MenuScriptsPal|Close_Script", 65, [](const CommandCall&) { close_script_list(); });
  add("MenuScriptsPal|Cut", 91, [](const CommandCall&) { cut_script_list_items(); });
  add("MenuScriptsPal|Copy", 81, [](const CommandCall&) { copy_script_list_items(); });
  add("MenuScriptsPal|Clear", 60, [](const CommandCall&) { clear_script_list_items(); });
  add("MenuScriptsPal|Select_All", 300, [](const CommandCall&) { select_all_script_list_items(); });
  add("MenuScriptsPal|Deselect", 105, [](const CommandCall&) { deselect_script_list_items(); });
  add(
      "MenuScriptsPal|Paste", 246, [](const CommandCall&) { paste_script_list_items(); },
      [](CommandEnableRecord& record) {
        const ScriptListState& s = script_list_state();
        record.enable = s.list_script >= 0 && !s.clipboard.empty();
      });
  add(
      "MenuSelect|Load_Selection", 183,
      [](const CommandCall&) { run_load_selection_dialog(get_current_picture()); },
      rule_enabler({.needs = {kConditionPictureOpen}}));
  add(
      "MenuSelect|Save_Selection", 290,
      [](const CommandCall&) { run_save_selection_dialog(get_current_picture()); },
      rule_enabler({.needs = {kConditionPictureOpen}}));
  // Its enabler is the shared float rule of the table.
  add("MenuSelect|Float", 138, &float_current_selection);
  // The outline modifiers need a selected frisket (condition 20) and stay
  // off while the transform tool holds the selection.
  const EnableRule modify_rule{.needs = {kConditionPictureOpen, 20},
                               .not_ = {kConditionTransformTool}};
  add(
      "MenuModify|Widen", 617, [](const CommandCall&) { modify_selection(WidenMode::kWiden); },
      rule_enabler(modify_rule));
  add(
      "MenuModify|Contract", 73, [](const CommandCall&) { modify_selection(WidenMode::kShrink); },
      rule_enabler(modify_rule));
  add(
      "MenuModify|Border", 31, [](const CommandCall&) { modify_selection(WidenMode::kBorder); },
      rule_enabler(modify_rule));
  add(
      "MenuModify|Smooth", 508, [](const CommandCall&) { smooth_selection(); },
      rule_enabler(modify_rule));
  add(
      "MenuMasksPal|Channel_Attributes", 196,
      [](const CommandCall&) { channel_attributes_command(get_current_picture()); },
      rule_enabler({.needs = {kConditionPictureOpen}}));
  add("MenuUnknown|FloaterLayerMaskAttr", kNoCommandId,
      [](const CommandCall&) { layer_mask_attributes_command(get_current_picture()); });
  add(
      "MenuCanvas|Clear_Impasto", 57, [](const CommandCall&) { clear_impasto(); },
      rule_enabler({.needs = {2, 83}}));
  add("MenuFile|Capture_Brush_Category", 284, [](const CommandCall&) { capture_brush_category(); });
}

}  // namespace Quarn::Brushwerk::Menus
