#include "app/menus/menus_wiring.h"

#include <string>
#include <vector>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/menus/BrushSizeKeys.h"
#include "app/menus/CanvasColourSeams.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EditMenu.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/HiddenCommands.h"
#include "app/menus/MaterialLibraryCommands.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDataSources.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MenuModel.h"
#include "app/menus/MenuResources.h"
#include "app/menus/MoviePrefsCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/OtherCommands.h"
#include "app/menus/PaletteCommands.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteMenuEntries.h"
#include "app/menus/PaletteProcedures.h"
#include "app/menus/ShortcutEditor.h"
#include "app/menus/WindowMenu.h"
#include "app/menus/XmlMenu.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/StrokeLibrary.h"
#include "platform/os/seams.h"
#include "platform/toolbox/menus.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;

void run_command_by_pname(const unsigned char* name,
                          Quarn::Brushwerk::DataBinding::PaletteValueObject*, int32_t menu,
                          int16_t modifiers) {
  if (name == nullptr) return;
  // The palette value objects are not legacy palette controls: the command
  // runs without one.
  menus::execute_command_by_name(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]),
                                 nullptr, menu, modifiers);
}

bool is_command_key_enabled(const unsigned char* key) {
  if (key == nullptr) return false;
  return menus::IsCommandKeyEnabled(
      std::string_view(reinterpret_cast<const char*>(key + 1), key[0]));
}

// The menu of an id: the one made before (inserted or not), else one made
// from its 'MENU' resource; null when there is neither.
bw::platform::MenuRef menu_of_id(int16_t id) {
  if (bw::platform::MenuRef made = bw::platform::FindMenu(id)) return made;
  return menus::GetMenu(id);
}

bool insert_hierarchical_menu(int16_t id) {
  bw::platform::MenuRef menu = menu_of_id(id);
  if (menu == nullptr) return false;
  bw::platform::InsertMenu(menu, bw::platform::kInsertHierarchicalMenu);
  return true;
}

void insert_variant_menu(int16_t id, int16_t first, const std::vector<VariantMenuItem>& items) {
  bw::platform::MenuRef menu = menu_of_id(id);
  if (menu == nullptr) menu = bw::platform::NewMenu(id, "");
  const uint16_t keep = first < 0 ? 0 : uint16_t(first);
  while (bw::platform::CountMenuItems(menu) > keep)
    bw::platform::DeleteMenuItem(menu, bw::platform::CountMenuItems(menu));
  for (const VariantMenuItem& item : items) {
    // The texts are names, not menu definitions: set as they are.
    bw::platform::AppendMenuItemText(menu, "x");
    const uint16_t at = bw::platform::CountMenuItems(menu);
    bw::platform::SetMenuItemText(menu, at, item.text);
    if (!item.enabled) bw::platform::DisableMenuItem(menu, at);
  }
  bw::platform::InsertMenu(menu, bw::platform::kInsertHierarchicalMenu);
}

// The strokes menu: the submenu of the "MenuBrushPalette|Strokes" item,
// found through the builder's key map.
constexpr std::string_view kStrokesMenuKey = "MenuBrushPalette|Strokes";

bw::platform::MenuRef strokes_menu() {
  const menus::MenuEntry* entry = menus::find_menu_for_key(kStrokesMenuKey);
  return entry != nullptr ? entry->menu : nullptr;
}

void set_stroke_items(const std::vector<std::string>& texts) {
  bw::platform::MenuRef menu = strokes_menu();
  if (menu == nullptr) return;
  while (bw::platform::CountMenuItems(menu) > 0) bw::platform::DeleteMenuItem(menu, 1);
  for (const std::string& text : texts) {
    bw::platform::AppendMenuItemText(menu, "x");
    bw::platform::SetMenuItemText(menu, bw::platform::CountMenuItems(menu), text);
  }
}

void check_stroke_item(int16_t item) {
  bw::platform::MenuRef menu = strokes_menu();
  for (uint16_t i = 1; i <= bw::platform::CountMenuItems(menu); ++i)
    bw::platform::CheckMenuItem(menu, i, int32_t(i) == item);
}

void enable_menus(bool enabled) {
  menus::disable_menus(!enabled);
}

}  // namespace

void install_menus_services() {
  using bw::seams::register_table;
  register_table<CanvasColourServices>("CanvasColourServices", "colour");
  register_table<CanvasProofingServices>("CanvasProofingServices", "colourmanagement");

  DocumentMenuServices document;
  document.command_availability = &menus::IsCommandAvailable;
  bw::seams::install(document);
  command_states_changed.connect(&menus::update_menus);
  command_switch_changed.connect(&menus::UpdateCommandControls);
  menus_enabled_changed.connect(&enable_menus);
  undo_lists_changed.connect(&menus::update_edit_menu);

  Quarn::Brushwerk::DataBinding::MenuCommandServices commands;
  commands.execute_command_by_name = &run_command_by_pname;
  bw::seams::install(commands);

  ServicesMenuServices services;
  services.is_command_key_enabled = &is_command_key_enabled;
  services.disable_menus = &menus::disable_menus;
  bw::seams::install(services);

  BrushMenuServices brush;
  brush.insert_variant_menu = &insert_variant_menu;
  brush.insert_hierarchical_menu = &insert_hierarchical_menu;
  brush.remove_hierarchical_menu = [](int16_t id) { bw::platform::DeleteMenu(id); };
  bw::seams::install(brush);

  StrokeMenuServices strokes;
  strokes.set_items = &set_stroke_items;
  strokes.check_item = &check_stroke_item;
  bw::seams::install(strokes);

  menus::register_application_command_records();
  Quarn::Brushwerk::Commands::RegisterCommandClasses();
  menus::register_window_menu_commands();
  menus::register_canvas_and_other_commands();
  menus::register_palette_menu_commands();
  menus::register_palette_control_commands();
}

void reset_menus_for_tests() {
  using namespace Quarn::Brushwerk::Menus;
  reset_command_conditions_for_tests();
  Quarn::Brushwerk::Commands::reset_command_classes_for_tests();
  reset_command_bindings_for_tests();
  reset_command_table_for_tests();
  reset_menu_dispatch_for_tests();
  destroy_menu_data_sources();
  reset_brush_size_keys_for_tests();
  reset_canvas_commands_for_tests();
  reset_other_commands_for_tests();
  reset_menu_model_for_tests();
  reset_menu_builder_for_tests();
  reset_palette_procedures_for_tests();
  reset_window_menu_for_tests();
  reset_named_entry_points_for_tests();
  reset_hidden_commands_for_tests();
  reset_movie_prefs_commands_for_tests();
  reset_palette_control_commands_for_tests();
  reset_shortcut_editor_for_tests();
  Quarn::Brushwerk::Legacy::reset_xml_menus_for_tests();
}
