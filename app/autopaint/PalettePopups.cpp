#include "app/autopaint/PalettePopups.h"

#include <algorithm>
#include <string>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/CustomStrokesDialog.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "platform/toolbox/menus.h"

namespace bw::autopaint {

namespace {

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

// The default stroke's name: text 9 of string table 1004.
constexpr int16_t kDefaultStrokeTable = 1004;
constexpr int16_t kDefaultStrokeIndex = 9;

AutoPainting* stroke_menu_owner() {
  AutoPainting* b = auto_painting_behavior_made() ? GetAutoPaintingBehavior() : nullptr;
  return b != nullptr && b->strokeMenu != nullptr ? b : nullptr;
}

void install_style_menu(DialogPopup* popup) {
  pf::MenuRef menu = style_menu();
  BindStylePopup(menu);
  popup->menu = menu;
  if (popup->value != nullptr) *popup->value = int16_t(auto_painting_sources().style.GetValue());
  dialog_popup_update(popup, false);
}

void install_colour_menu(DialogPopup* popup) {
  int16_t id = popup->menu_id;
  if (id < 1 || pf::GetMenuHandle(id) == nullptr) {
    UnderpaintingUI* panel = GetUnderpaintingUI();
    if (panel == nullptr) return;
    id = panel->GetColorSchemeMenu();
    if (popup->menu == nullptr) popup->menu = pf::GetMenuHandle(id);
    // The menus of the palettes are read before any other asks for this
    // one: it comes from its resource then.
    if (popup->menu == nullptr && (popup->menu = load_menu_resource(id)) != nullptr)
      pf::InsertMenu(popup->menu, pf::kInsertHierarchicalMenu);
    dialog_popup_update(popup, false);
  }
  BindColorPopup(id);
}

// A colour-scheme choice names its item by text when the pop-up sends one.
int16_t colour_item(const menus::PaletteControlValue& v) {
  if (v.has_text) {
    UnderpaintingUI* panel = GetUnderpaintingUI();
    if (pf::MenuRef menu =
            panel != nullptr ? pf::GetMenuHandle(panel->GetColorSchemeMenu()) : nullptr)
      for (uint16_t i = 1; i <= pf::CountMenuItems(menu); ++i)
        if (pf::GetMenuItemText(menu, i) == v.text) return int16_t(i);
  }
  return int16_t(v.index + 1);
}

}  // namespace

void CopyStrokeMenu() {
  AutoPainting* b = stroke_menu_owner();
  if (b == nullptr) return;
  b->RefreshStrokeMenu();
  RefreshStrokeMenuCheck();
}

void RefreshStrokeMenuCheck() {
  AutoPainting* b = stroke_menu_owner();
  if (b == nullptr || b->strokeMenuItem < 1) return;
  pf::MenuRef menu = b->strokeMenu;
  const uint16_t count = pf::CountMenuItems(menu);
  if (b->strokeMenuItem <= count) pf::CheckMenuItem(menu, uint16_t(b->strokeMenuItem), false);
  // Held to the items first, so the library is never asked for an item it
  // does not list.
  if (count >= 1) b->strokeMenuItem = std::min<int16_t>(b->strokeMenuItem, int16_t(count));
  if (b->strokeMenuItem <= count) {
    (void)Quarn::Brushwerk::Tools::select_stroke_item(b->strokeMenuItem, true);
    pf::CheckMenuItem(menu, uint16_t(b->strokeMenuItem), true);
  }
  set_data_source_value(kSourceStroke, int16_t(b->strokeMenuItem - 1), true);
}

void BindStrokePopup(DialogPopup* popup) {
  // The palettes are built before the auto-painting's start-up phase: the
  // pop-up makes the behaviour, whose stroke menu it shows.
  AutoPainting* b = popup != nullptr ? GetAutoPaintingBehavior() : nullptr;
  if (b == nullptr || b->strokeMenu == nullptr) return;
  TVXStringUTF8 name;
  if (localized_string(kDefaultStrokeTable, kDefaultStrokeIndex, &name)) {
    const std::string wanted = name.ToStdString();
    for (uint16_t i = 1; i <= pf::CountMenuItems(b->strokeMenu); ++i)
      if (pf::GetMenuItemText(b->strokeMenu, i) == wanted) {
        b->SelectStrokeShape(int16_t(i - 1));
        break;
      }
  }
  pf::InsertMenu(b->strokeMenu, -1);
  popup->menu = b->strokeMenu;
  if (popup->value != nullptr) *popup->value = b->strokeMenuItem;
  dialog_popup_update(popup, true);
}

void register_palette_popups() {
  register_popup_menu_installer("Auto Painting Style", &install_style_menu);
  register_popup_menu_installer("Auto Painting Color", &install_colour_menu);
  register_popup_menu_installer("AutoPaint Stroke", &BindStrokePopup);
  menus::register_palette_control_case(
      "Auto Painting Color",
      [](const menus::PaletteControlValue& v) { SelectColorScheme(colour_item(v)); });
  menus::register_palette_control_case(
      "Custom Strokes", [](const menus::PaletteControlValue&) { (void)EditCustomStrokes(); });
  Quarn::Brushwerk::Tools::stroke_list_changed.connect(&CopyStrokeMenu);
}

}  // namespace bw::autopaint
