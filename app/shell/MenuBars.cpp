#include "app/shell/MenuBars.h"

#include <algorithm>
#include <string>

#include "app/brushcreator/BrushCreatorMenus.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MenuModel.h"
#include "app/menus/MenuResources.h"
#include "app/menus/MoviePrefsCommands.h"
#include "app/menus/ShortcutSets.h"
#include "app/menus/TemplateList.h"
#include "app/menus/WindowMenu.h"
#include "app/palettes/CustomPalettes.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceManager.h"

namespace Quarn::Brushwerk::Shell {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace menus = Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

// The legacy menus bound to their commands by their item texts, and those
// inserted as hierarchical menus; the others (26, 205, 206) are only loaded.
constexpr int16_t kBoundLegacyMenus[] = {24, 28,  29,  30, 33,  25,  31,  165, 34,
                                         36, 207, 542, 23, 541, 208, 212, 213};
constexpr int16_t kHierarchicalLegacyMenus[] = {207, 542, 23, 541, 167, 166, 187, 9, 7};

template <size_t N>
bool listed(const int16_t (&ids)[N], int16_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// A text of the string tables by "Section|Key", in the system encoding.
std::string table_text(const std::string& key) {
  const size_t bar = key.find('|');
  const std::wstring section(key.begin(), key.begin() + std::ptrdiff_t(bar));
  const std::wstring entry(key.begin() + std::ptrdiff_t(bar) + 1, key.end());
  unsigned char pascal[256];
  wide_to_pascal_string(pascal, GetStringTables().Lookup(section, entry));
  return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

void insert_app_menu_item(pm::MenuRef menu, const std::string& text_key, uint16_t after,
                          uint32_t command) {
  // The texts are names, not menu definitions: set as they are.
  pm::InsertMenuItemText(menu, "x", after);
  pm::SetMenuItemText(menu, uint16_t(after + 1), table_text(text_key));
  pm::SetMenuItemCommandID(menu, uint16_t(after + 1), command);
}

pm::MenuRef menu_of_key(const std::string& key) {
  const menus::MenuEntry* e = menus::find_menu_for_key(key);
  return e != nullptr ? e->menu : nullptr;
}

MenuBarGlobals& globals_state() {
  static MenuBarGlobals g;
  return g;
}

}  // namespace

MenuBarGlobals& menu_bar_globals() {
  return globals_state();
}

void BuildMenuBars() {
  MenuBarGlobals& g = globals_state();
  g = MenuBarGlobals{};
  const bool no_menu_bar = IsFeatureEnabled("NoMenuBar");
  const bool scriblo = IsFeatureEnabled("Scriblo-UI");

  menus::init_command_menus();

  g.app_menu = menus::GetMenu(1);
  if (g.app_menu != nullptr) {
    const std::vector<pm::MenuRef> bar = pm::MenuBarMenus();
    pm::InsertMenu(g.app_menu, bar.empty() ? 0 : pm::GetMenuID(bar.front()));
  }
  uint16_t preferences_item = 0;
  if (!no_menu_bar && g.app_menu != nullptr) {
    insert_app_menu_item(g.app_menu, "MenuFile|About_Quarn_Brushwerk", 0, 1);
    pm::InsertMenuItemText(g.app_menu, "(-", 1);
    insert_app_menu_item(g.app_menu, "MenuPreferences|Preferences", 2, 3);
    preferences_item = 3;
  }

  if (!scriblo) {
    for (const int16_t id : kLegacyMenuIds) {
      pm::MenuRef menu = menus::GetMenu(id);
      if (menu == nullptr) continue;
      g.legacy_menus[id] = menu;
      if (listed(kBoundLegacyMenus, id)) menus::bind_menu_commands(menu);
      if (listed(kHierarchicalLegacyMenus, id)) pm::InsertMenu(menu, pm::kInsertHierarchicalMenu);
    }
  }

  if (!no_menu_bar) menus::build_help_menu();

  // The view settings of the layer and mask thumbnail lists belong to the
  // legacy palettes, which are not part of this build.

  menus::build_menu_bar(menus::kMainMenuBar, true, false);
  menus::build_menu_bar("PaletteMenus", false, false);
  // The workspace load that lists the templates again is not part of this
  // build yet, so the list is made here, before its menu.
  menus::RebuildTemplateList();
  menus::rebuild_template_menu();
  if (menus::select_shortcut_table(bc::kBrushCreatorShortcutTable))
    menus::build_menu_bar(bc::kBrushCreatorMenuBar, true, true);
  menus::select_shortcut_table(menus::kMainShortcutTable);

  // The strokes menu was built with its bar; the stroke library fills it.

  if (!scriblo && preferences_item != 0) {
    if (const menus::MenuEntry* prefs = menus::find_menu_for_key("MenuPreferences|Preferences");
        prefs != nullptr && prefs->menu != nullptr)
      pm::SetMenuItemHierarchicalID(g.app_menu, preferences_item, prefs->id);
  }
  if (!no_menu_bar && g.app_menu != nullptr) {
    insert_app_menu_item(g.app_menu, "MenuHelp|Check_for_Updates",
                         std::min<uint16_t>(4, pm::CountMenuItems(g.app_menu)), 0);
    // The item the system adds to the application menu of a full menu bar:
    // Quit, which sends the application the quit event.
    const uint16_t last = pm::CountMenuItems(g.app_menu);
    pm::InsertMenuItemText(g.app_menu, "(-", last);
    insert_app_menu_item(g.app_menu, "MenuFile|Quit", uint16_t(last + 1),
                         menus::kQuitApplicationCommand);
    pm::SetItemCmd(g.app_menu, uint16_t(last + 2), 'Q');
    // An item whose dialog this build does not have is shown off, not left
    // to do nothing (the menu updates keep it so).
    if (!menus::welcome_dialog_available()) pm::DisableMenuItem(g.app_menu, 1);
    if (!menus::update_check_available()) pm::DisableMenuItem(g.app_menu, 4);
  }

  // Plug-in menus: this build's plug-in host has no menu commands.

  g.file_menu = menu_of_key("MenuFile|File");
  menus::window_menu_state().first_document_item = 0;
  if (pm::MenuRef window = menu_of_key(menus::kWindowMenuKey))
    menus::window_menu_state().first_document_item = int16_t(pm::CountMenuItems(window) + 2);
  if ((g.custom_palette_menu = menu_of_key("MenuWindow|Custom_Palette")) != nullptr)
    g.custom_palette_first_item = int16_t(pm::CountMenuItems(g.custom_palette_menu) + 2);
  set_custom_palette_menu(g.custom_palette_menu, uint16_t(g.custom_palette_first_item));
  if ((g.arrange_palettes_menu = menu_of_key("MenuWindow|Arrange_Palettes")) != nullptr)
    g.arrange_palettes_first_item = int16_t(pm::CountMenuItems(g.arrange_palettes_menu) + 1);

  CWorkspaceManager::GetInstance().InstallMenu(menu_of_key("MenuWorkspace|Workspace"));

  g.dynamic_plugins_item = -1;
  if (IsFeatureEnabled("Plugins"))
    if (const menus::MenuEntry* e = menus::find_menu_for_key("MenuLayers|Dynamic_Plugins");
        e != nullptr && e->id != 0)
      g.dynamic_plugins_item = e->id;
}

bool load_workspace_menu_data() {
  const bool read = menus::reload_menu_data();
  // The data files' shortcuts are kept as the factory set, and the user's
  // current set replaces them, before any item shows a shortcut.
  if (read && menus::select_shortcut_table(menus::kMainShortcutTable)) {
    const int16_t file = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
    menus::save_factory_shortcuts(file);
    menus::load_current_shortcut_set(file);
  }
  return read;
}

void reset_workspace_menu_model() {
  if (!menus::reload_menu_data() || !menus::select_shortcut_table(menus::kMainShortcutTable))
    return;
  menus::save_factory_shortcuts(GetContentsManager().GetPrimaryResourceFile().GetRefNum());
}

bool build_menus_at_startup() {
  const bool read = load_workspace_menu_data();
  BuildMenuBars();
  return read;
}

void dispose_menu_bars() {
  menus::dispose_menu_model_menus();
  MenuBarGlobals& g = globals_state();
  pm::DisposeMenu(g.app_menu);
  for (auto& [id, menu] : g.legacy_menus) pm::DisposeMenu(menu);
  g = MenuBarGlobals{};
  menus::window_menu_state() = menus::WindowMenuState{};
}

void reset_menu_bars_for_tests() {
  globals_state() = MenuBarGlobals{};
}

}  // namespace Quarn::Brushwerk::Shell
