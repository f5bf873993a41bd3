// The headless menu manager: menus kept in memory, in the toolbox model.
//
// A menu has an id, a title and items numbered from 1; item 0 stands for
// the whole menu wherever an item number enables or disables. Menus are
// made by NewMenu (or ParseMenuResource from the bytes of a 'MENU'
// resource) and live until DisposeMenu or the reset; InsertMenu puts a menu
// into the menu bar (before another, or at the end) or into the list of
// hierarchical menus (before = kInsertHierarchicalMenu). Item texts are bytes
// of the system text encoding. Out-of-range item numbers are ignored by
// setters and answer the empty value from getters, so a stale item number
// can never reach past a menu's end.
//
// MenuSelect answers a choice queued by queue_menu_choice (what a test
// injects) at once; without one it tracks the pointer over the menu bar and
// the menus it pulls down, which the desktop draws (platform/toolbox/desktop.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform {

struct MenuItemProperty {
  uint32_t creator = 0;
  uint32_t tag = 0;
  std::vector<uint8_t> data;
};

// Modifier bits of an item's key equivalent; without kMenuNoCommandModifier
// the command key is part of it.
inline constexpr uint8_t kMenuShiftModifier = 1;
inline constexpr uint8_t kMenuOptionModifier = 2;
inline constexpr uint8_t kMenuControlModifier = 4;
inline constexpr uint8_t kMenuNoCommandModifier = 8;

// The check mark character of CheckMenuItem.
inline constexpr uint8_t kCheckMark = 0x12;

struct MenuItem {
  std::string text;
  bool enabled = true;
  uint8_t mark = 0;         // 0: none
  uint8_t command_key = 0;  // 0: none
  uint8_t modifiers = 0;    // kMenu...Modifier bits
  uint8_t key_glyph = 0;    // the glyph of a special key equivalent, 0 for none
  int16_t submenu = 0;      // hierarchical menu id, 0 for none
  uint32_t command_id = 0;
  std::vector<MenuItemProperty> properties;
  // Items appended with a Unicode text keep it here; `text` then holds its
  // system-encoding bytes (empty when a character has none).
  std::wstring unicode_text;
  bool has_unicode_text = false;
};

struct Menu {
  int16_t id = 0;
  std::string title;
  bool enabled = true;  // item 0
  // Made with the auto-disable attribute (items whose commands are off are
  // shown off); recorded for a display back end, the headless manager
  // draws nothing.
  bool auto_disable = false;
  std::vector<MenuItem> items;
};
using MenuRef = Menu*;

inline constexpr int16_t kInsertHierarchicalMenu = -1;
// Status codes of the property calls.
inline constexpr int32_t kMenuNoErr = 0;
inline constexpr int32_t kMenuPropertyNotFoundErr = -5603;
inline constexpr int32_t kMenuItemNotFoundErr = -5604;
inline constexpr int32_t kMenuPropertyBufferTooSmall = -5605;

MenuRef NewMenu(int16_t id, std::string_view title);
// The attribute of a menu whose items follow their commands' states.
inline constexpr uint32_t kMenuAttrAutoDisable = 1u << 2;
// An untitled menu with attributes; kParamErr (-50) without `out`.
int32_t CreateNewMenu(int16_t id, uint32_t attributes, MenuRef* out);
// Appends an item with a Unicode text, item attributes (none are known:
// kept for nothing) and a command id; `index` (may be null) gets its
// number. kParamErr for a menu not made here.
int32_t AppendMenuItemTextWithCFString(MenuRef menu, const std::wstring& text, uint32_t attributes,
                                       uint32_t command_id, uint16_t* index);
// An item's Unicode text, or its bytes read in the system encoding.
std::wstring GetMenuItemTextWide(MenuRef menu, uint16_t item);
// Builds a menu from the bytes of a 'MENU' resource (big-endian: id, width,
// height, definition id, filler, enable flags, title, then per item its
// text, icon, key equivalent, mark and style, ended by an empty text).
// Null when the bytes end early.
MenuRef ParseMenuResource(std::span<const uint8_t> bytes);
// Removes the menu from the bar and frees it.
void DisposeMenu(MenuRef menu);

// Menu bar and hierarchical list. `before` 0 (or an id not inserted):
// at the end, which is before the Help menu once that is in the bar. A
// menu already inserted stays where it is.
void InsertMenu(MenuRef menu, int16_t before);
void DeleteMenu(int16_t id);
// The inserted menu of that id, or null.
MenuRef GetMenuHandle(int16_t id);
// The menu of that id made earlier, inserted or not (the first made); null
// when none was made or all were disposed.
MenuRef FindMenu(int16_t id);
// The menus of the bar in order (hierarchical ones not included).
std::vector<MenuRef> MenuBarMenus();
bool IsMenuInserted(MenuRef menu);

int16_t GetMenuID(MenuRef menu);
uint16_t CountMenuItems(MenuRef menu);
// "(-" makes a disabled separator.
void AppendMenuItemText(MenuRef menu, std::string_view text);
// After item `after` (0: first).
void InsertMenuItemText(MenuRef menu, std::string_view text, uint16_t after);
void DeleteMenuItem(MenuRef menu, uint16_t item);
// An item's record; null out of range.
MenuItem* GetMenuItem(MenuRef menu, uint16_t item);

std::string GetMenuItemText(MenuRef menu, uint16_t item);
void SetMenuItemText(MenuRef menu, uint16_t item, std::string_view text);
void EnableMenuItem(MenuRef menu, uint16_t item);
void DisableMenuItem(MenuRef menu, uint16_t item);
bool IsMenuItemEnabled(MenuRef menu, uint16_t item);
void CheckMenuItem(MenuRef menu, uint16_t item, bool checked);
bool IsMenuItemChecked(MenuRef menu, uint16_t item);
void SetItemCmd(MenuRef menu, uint16_t item, uint8_t key);
uint8_t GetItemCmd(MenuRef menu, uint16_t item);
void SetMenuItemModifiers(MenuRef menu, uint16_t item, uint8_t modifiers);
void SetMenuItemKeyGlyph(MenuRef menu, uint16_t item, uint8_t glyph);
uint8_t GetMenuItemKeyGlyph(MenuRef menu, uint16_t item);
uint8_t GetMenuItemModifiers(MenuRef menu, uint16_t item);
void SetMenuItemCommandID(MenuRef menu, uint16_t item, uint32_t command);
uint32_t GetMenuItemCommandID(MenuRef menu, uint16_t item);
void SetMenuItemHierarchicalID(MenuRef menu, uint16_t item, int16_t submenu);
int16_t GetMenuItemHierarchicalID(MenuRef menu, uint16_t item);

int32_t SetMenuItemProperty(MenuRef menu, uint16_t item, uint32_t creator, uint32_t tag,
                            std::span<const uint8_t> data);
// Copies the property into `buffer` when it fits; `actual` (may be null)
// receives its size. kMenuPropertyNotFoundErr, kMenuItemNotFoundErr or
// kMenuPropertyBufferTooSmall on failure.
int32_t GetMenuItemProperty(MenuRef menu, uint16_t item, uint32_t creator, uint32_t tag,
                            std::span<uint8_t> buffer, uint32_t* actual);

// The item property by which the application's menu handler knows an
// item's command: the number of its command record, 4 bytes big-endian,
// under creator 'QZPC' and tag 'GUID'.
inline constexpr uint32_t kItemCommandCreator = 0x515A5043;
inline constexpr uint32_t kItemCommandTag = 0x47554944;
int32_t SetMenuItemCommandNumber(MenuRef menu, uint16_t item, uint32_t number);

// Shows the menu bar as it now is. Headless, nothing is shown: each call
// is counted, so callers can see when the bar was redrawn.
void DrawMenuBar();
uint32_t menu_bar_draw_count();
// Highlights the title of a menu, 0 none. Headless, the highlighted id is
// kept and each call counted.
void HiliteMenu(int16_t menu_id);
int16_t hilited_menu();
uint32_t menu_hilite_count();

// The system's Help menu: made on the first request and put at the end of
// the menu bar, where it stays as menus are added; the application adds
// its own items to it.
inline constexpr int16_t kHelpMenuId = -16490;
MenuRef HelpMenu();

// The choice of the next menu tracking: menu id << 16 | item, 0 for none.
void queue_menu_choice(int32_t choice);
// The press at (h, v), global, in the menu bar: a queued choice answers at
// once. Otherwise the pointer is tracked (dragged and up events, read from
// the pending input as the other tracking loops do; on a display they are
// waited for) until the button goes up. The title under the pointer is
// highlighted and its menu pulled down below it, sent the menu-opening
// application event first so that its items' states are current; over the
// menu the enabled item under the pointer is highlighted, and an item with
// a submenu opens that menu at its side. The release over an enabled item
// (not one that only opens a submenu) of an enabled menu answers
// menu id << 16 | item and leaves its title highlighted for the caller's
// HiliteMenu(0).
//
// A release on a title (a click) leaves that menu open: the pointer lights
// the item it is over and moves to another title's menu; a click on an
// enabled item chooses it (a press there that moves chooses at its
// release); a click on the open menu's title or away from the menus closes
// them, the click taken. Up and Down light the next enabled item of the
// deepest menu, going round; Right opens the lit item's submenu, or moves
// to the next title's menu, Left closes a submenu or moves to the previous
// title's menu (their first enabled item lit); Return or Enter chooses the
// lit item (or opens its submenu); Escape or Command-period closes. Another
// key with the command key closes the menus and stays queued for the
// event loop, as does a high-level event (a quit). A release anywhere else,
// and any close, answers 0 and highlights nothing.
//
// Headless, input that runs out counts as the release where the mouse was
// last seen, and closes menus a click left open. Event-loop timers fire
// while it tracks.
int32_t MenuSelect(int32_t h, int32_t v);

// The menu bar's titles: their size, the room before the first and between
// two (the highlight reaches half of it on each side).
inline constexpr int16_t kMenuTitleTextSize = 13;
inline constexpr int32_t kMenuTitlesInset = 12, kMenuTitleGap = 18;
// The menu bar's titles as they are laid out and drawn: each title's room
// (global; the highlight fills it) and where its text starts. Titles whose
// text is empty take no room; those past the bar's end are left out.
struct MenuTitleSpan {
  MenuRef menu = nullptr;
  int32_t left = 0, right = 0;  // the highlight's columns
  int32_t text_left = 0;
  int32_t text_width = 0, text_height = 0;
};
std::vector<MenuTitleSpan> menu_bar_title_spans();
// A title in the system encoding as it shows: without control and
// private-use characters (the old system menus' symbols).
std::wstring menu_title_display_text(const std::string& title);

// Our theme for pulled-down menus: the text size, an item's height, a
// separator's, the column of marks left of the texts, the room between a
// text and its key equivalent, and the submenu arrow's column.
inline constexpr int16_t kMenuItemTextSize = 13;
inline constexpr int32_t kMenuItemHeight = 18;
inline constexpr int32_t kMenuSeparatorHeight = 8;
inline constexpr int32_t kMenuMarkColumn = 20;
inline constexpr int32_t kMenuKeyGap = 24;
inline constexpr int32_t kMenuArrowColumn = 16;
// "-" and "(-" make separators.
bool IsMenuItemSeparator(MenuRef menu, uint16_t item);
// The key equivalent as the menu shows it ("Ctrl+Shift+S": the command key
// is the keyboard's Control key here, control its Super key); empty for none.
std::wstring menu_key_equivalent_text(MenuRef menu, uint16_t item);

// A menu pulled down while the menu bar tracks: its top-left corner and size
// (global, inside its one-pixel frame) and the highlighted item (0: none).
struct PulledDownMenu {
  MenuRef menu = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;
  uint16_t hilited = 0;
};
// The bar's menu first, then each submenu opened from the one before.
// Empty while the menu bar does not track.
const std::vector<PulledDownMenu>& pulled_down_menus();
// The item of a pulled-down menu at a global point, enabled or not (0:
// outside, or on its frame); `top` (may be null) gets the item's top.
uint16_t pulled_down_item_at(const PulledDownMenu& menu, int32_t h, int32_t v, int32_t* top);
// Pops the menu up with its top-left corner at (left, top), global, and
// `item` under the mouse; answers as MenuSelect, from the same queue.
// Headless, where and how it popped is kept for the caller's tests.
struct PopUpRecord {
  int16_t menu_id = 0;
  int32_t top = 0;
  int32_t left = 0;
  int16_t item = 0;
};
// A queued choice answers at once; with none the pop-up tracks the pointer
// (dragged and up events, as a press-drag-release) until the button is
// released, and the enabled item under the release is the choice. A
// release where the press was (a click) leaves it open: then a press on an
// item chooses what its release is over, a press away or Escape closes it,
// Up and Down light the items and Return chooses the lit one. Headless,
// input that runs out counts as the release where the mouse was last seen,
// and closes an open pop-up. Event-loop timers fire while it tracks.
int32_t PopUpMenuSelect(MenuRef menu, int32_t top, int32_t left, int16_t item);
// The pop-up tracking now, for the compositor: the menu, its top-left
// corner (global), its size and the item under the pointer (0: none).
struct TrackedPopUp {
  MenuRef menu = nullptr;
  int32_t top = 0, left = 0, width = 0, height = 0;
  uint16_t hilited = 0;
};
// Null while no pop-up tracks.
const TrackedPopUp* tracking_pop_up();
// Our theme: a pop-up's item height, its text's room on either side.
inline constexpr int32_t kPopUpItemHeight = 18;
inline constexpr int32_t kPopUpTextPadding = 12;
// The item of a tracking pop-up at a global point (0: none, or disabled).
uint16_t pop_up_item_at(const TrackedPopUp& popup, int32_t h, int32_t v);
// The pop-ups shown since the reset, oldest first.
const std::vector<PopUpRecord>& popped_up_menus();
// The item a key press chooses by its key equivalent: menu id << 16 | item,
// 0 for none. `modifiers` are the event's kModifier... bits (tablet.h);
// shift, option and control must be the item's own, command must be held
// unless the item says kMenuNoCommandModifier, and caps lock is ignored.
// Letters match in either case. Each enabled menu holding the key is sent
// the menu-populate application event (events.h) first, so its items'
// states are those of this moment. A disabled item or menu chooses nothing;
// the bar's menus are searched before the hierarchical ones. A choice
// highlights the bar's title that shows the item (directly or through its
// submenus), for the caller's HiliteMenu(0) once the command ran.
int32_t MenuKey(uint8_t character, uint32_t modifiers);

// Tests: no menus, nothing queued.
void reset_menu_manager_for_tests();

}  // namespace bw::platform
