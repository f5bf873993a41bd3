// The context menus of the tools and of the list palettes.
//
// A context click in a document's edit area pops up the menu of the current
// tool; a context click on a row of the Layers, channel, Scripts or brush
// tracker list pops up that list's menu. Each menu is a CContextMenu: it
// loads its 'MENU' resource (1500-1520, authored by
// tools/make_app_resources.py), adjusts it (item states, dynamic items,
// item texts) and maps the chosen item number to an action. Most actions
// run the command of the application's menus with the same meaning, by its
// menu key, so a context item and its menu item can never drift apart.
//
// A holder carries the menu object and the item chosen last; every click
// makes a fresh holder and disposes it afterwards, so each menu is built
// anew. The tool menus stay off while the feature switch "NoContextMenus"
// is on (the edit area never asks, app/views/BwrkEditArea.h).
//
// A missing 'MENU' resource shows caution message 632 and runs nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"

class canvas;
class cruiser;

namespace palettes {

// The click a menu is for: the event with its point local to the document
// window (view pixels) or to the list, and the document it acts on (null:
// the current one).
struct ContextClick {
  bw::platform::EventRecord event;
  canvas* document = nullptr;
  // The window whose local coordinates `event` holds; null: the point is
  // already global.
  bw::platform::WindowRef window = nullptr;
};

// The menus of the tools and lists.
inline constexpr int16_t kMagnifierMenu = 1500, kGrabberMenu = 1501, kRotateMenu = 1502,
                         kCropMenu = 1503, kBrushMenu = 1504, kBucketMenu = 1505,
                         kDropperMenu = 1506, kShapeDesignMenu = 1507, kShapeMenu = 1508,
                         kSelectionMenu = 1509, kActiveSelectionMenu = 1510,
                         kLayerAdjusterMenu = 1511, kLayerListMenu = 1513, kMaskListMenu = 1514,
                         kScriptListMenu = 1515, kPerspectiveGridMenu = 1516,
                         kLayerMaskListMenu = 1517, kTrackerListMenu = 1518, kGoldenGridMenu = 1519,
                         kProportionalGridMenu = 1520;
// What a missing menu resource shows.
inline constexpr int16_t kMissingMenuCaution = 632;
// The cursor shown while a context menu is up.
inline constexpr int16_t kContextMenuCursor = 406;
// The brush menu's resource items before the variants.
inline constexpr uint16_t kBrushMenuFixedItems = 7;
// The script parameter a brush size change records.
inline constexpr int16_t kParameterBrushSize = 105;
// The grid menus' item 1 texts: string table 400, entries 153 (show) and
// 154 (hide).
inline constexpr int16_t kGridTextTable = 400, kShowGridText = 153, kHideGridText = 154;

class CContextMenu {
 public:
  CContextMenu() = default;
  CContextMenu(const CContextMenu&) = delete;
  CContextMenu& operator=(const CContextMenu&) = delete;
  virtual ~CContextMenu() = default;
  // The menu to pop up, ready; null when its resource is missing.
  virtual bw::platform::MenuRef BuildMenu(const ContextClick& click) = 0;
  // The menu the runner takes out of the menu list and disposes after the
  // pop-up; -1 when the object keeps its menu.
  virtual int16_t GetMenuID() = 0;
  virtual void PrepareHook() {}
  virtual void HandleItem(const ContextClick& click, int16_t item) = 0;
};

struct ContextMenuHolder {
  std::unique_ptr<CContextMenu> menu;
  int16_t last_item = 0;
};
std::unique_ptr<ContextMenuHolder> new_context_menu_holder();
void dispose_context_menu(ContextMenuHolder* holder);

// The menu object of a tool id (the tools of app/tools/ToolManager.h);
// null for the tools without one (transform, polygon selection, text ...).
std::unique_ptr<CContextMenu> make_tool_context_menu(int16_t tool_id);
// Pops up the tool's menu at the click and runs the chosen item. Nothing
// for a tool without a menu. False when nothing was shown.
bool run_tool_context_menu(ContextMenuHolder& holder, const ContextClick& click, int16_t tool_id);

// The list menus: 0 a layer row, 1 the channel list, 2 the Scripts list,
// 3 a layer's mask row, 4 the brush tracker.
enum ListMenuKind : int16_t {
  kLayerListKind = 0,
  kMaskListKind = 1,
  kScriptListKind = 2,
  kLayerMaskKind = 3,
  kTrackerListKind = 4,
};
struct ListMenuHolder : ContextMenuHolder {
  cruiser* layer = nullptr;
  void* channel_list_owner = nullptr;
};
std::unique_ptr<ListMenuHolder> new_list_menu_holder();
std::unique_ptr<ListMenuHolder> new_layer_list_menu_holder(cruiser* layer);
std::unique_ptr<ListMenuHolder> new_mask_list_menu_holder(void* owner);
void dispose_list_context_menu(ListMenuHolder* holder);
std::unique_ptr<CContextMenu> make_list_context_menu(int16_t kind, const ListMenuHolder& holder);
// As run_tool_context_menu for a list's menu; with `show` false the menu
// is only built and taken down again: nothing pops up and nothing runs.
bool run_list_context_menu(ListMenuHolder& holder, const ContextClick& click, int16_t kind,
                           bool show);

// The modifiers of a list's context click: Control alone among Command,
// Shift, Option and Control.
bool is_list_context_click(uint16_t modifiers);

// The rotate menu's quarter turns: from `angle` (radians, any value) back
// to the previous or forward to the next multiple of pi / 2, with a margin
// of 0.01 of a quarter turn so that an angle just short of one turns past it.
double previous_quarter_turn(double angle);
double next_quarter_turn(double angle);

// The edit area's entry point: numbers {tool id, local h, local v,
// modifiers, when} and the document. Bound by the palettes' install.
void register_context_menu_entry_points();

}  // namespace palettes
