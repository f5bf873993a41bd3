#include "platform/toolbox/menus.h"

#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <optional>

namespace bw::platform {
namespace {

struct MenuState {
  std::vector<std::unique_ptr<Menu>> menus;
  std::vector<MenuRef> bar;
  std::vector<MenuRef> hierarchical;
  std::deque<int32_t> choices;
  std::vector<PopUpRecord> popups;
  const TrackedPopUp* tracking = nullptr;
  std::vector<PulledDownMenu> pulled;
  bool bar_tracking = false;
  uint32_t draw_count = 0;
  uint32_t hilite_count = 0;
  int16_t hilited = 0;
};

MenuState& state() {
  static MenuState s;
  return s;
}

bool known(MenuRef menu) {
  if (menu == nullptr) return false;
  for (const auto& m : state().menus)
    if (m.get() == menu) return true;
  return false;
}

MenuItem make_item(std::string_view text) {
  MenuItem item;
  item.text = std::string(text);
  if (text == "(-") item.enabled = false;
  return item;
}

uint16_t read16(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] << 8 | b[at + 1]);
}

}  // namespace

MenuRef NewMenu(int16_t id, std::string_view title) {
  auto menu = std::make_unique<Menu>();
  menu->id = id;
  menu->title = std::string(title);
  state().menus.push_back(std::move(menu));
  return state().menus.back().get();
}

int32_t CreateNewMenu(int16_t id, uint32_t attributes, MenuRef* out) {
  if (out == nullptr) return -50;
  *out = NewMenu(id, "");
  (*out)->auto_disable = (attributes & kMenuAttrAutoDisable) != 0;
  return kMenuNoErr;
}

int32_t AppendMenuItemTextWithCFString(MenuRef menu, const std::wstring& text, uint32_t,
                                       uint32_t command_id, uint16_t* index) {
  if (!known(menu)) return -50;
  MenuItem item;
  item.unicode_text = text;
  item.has_unicode_text = true;
  item.command_id = command_id;
  std::vector<UChar32> wide;
  wide.reserve(text.size());
  for (const wchar_t c : text) wide.push_back(UChar32(c));
  const PlatformString unicode = PlatformString::fromUTF32(wide.data(), int32_t(wide.size()));
  if (!UnicodeToSystem(unicode, item.text)) item.text.clear();
  menu->items.push_back(std::move(item));
  if (index != nullptr) *index = uint16_t(menu->items.size());
  return kMenuNoErr;
}

std::wstring GetMenuItemTextWide(MenuRef menu, uint16_t item) {
  const MenuItem* found = GetMenuItem(menu, item);
  if (found == nullptr) return {};
  if (found->has_unicode_text) return found->unicode_text;
  PlatformString unicode = SystemToUnicodeLenient(found->text.data(), found->text.size());
  std::wstring out;
  for (int32_t i = 0; i < unicode.length();) {
    const UChar32 c = unicode.char32At(i);
    out.push_back(wchar_t(c));
    i += U16_LENGTH(c);
  }
  return out;
}

MenuRef ParseMenuResource(std::span<const uint8_t> bytes) {
  // id 2, width 2, height 2, definition id 4, filler 2, enable flags 4.
  constexpr size_t kTitleAt = 16;
  if (bytes.size() < kTitleAt + 1) return nullptr;
  const int16_t id = int16_t(read16(bytes, 0));
  const uint32_t enable_flags = uint32_t(read16(bytes, 12)) << 16 | uint32_t(read16(bytes, 14));
  size_t at = kTitleAt;
  const size_t title_length = bytes[at++];
  if (at + title_length > bytes.size()) return nullptr;
  Menu parsed;
  parsed.id = id;
  parsed.title.assign(reinterpret_cast<const char*>(&bytes[at]), title_length);
  at += title_length;
  for (;;) {
    if (at >= bytes.size()) return nullptr;
    const size_t length = bytes[at++];
    if (length == 0) break;
    if (at + length + 4 > bytes.size()) return nullptr;
    MenuItem item = make_item(std::string_view(reinterpret_cast<const char*>(&bytes[at]), length));
    at += length;
    at += 1;  // icon
    item.command_key = bytes[at++];
    item.mark = bytes[at++];
    at += 1;  // style
    parsed.items.push_back(std::move(item));
  }
  // Bit 0 is the menu, bit n item n; items past 31 are always enabled.
  parsed.enabled = (enable_flags & 1) != 0;
  for (size_t i = 0; i < parsed.items.size() && i < 31; ++i)
    if ((enable_flags & (1u << (i + 1))) == 0) parsed.items[i].enabled = false;
  MenuRef menu = NewMenu(parsed.id, parsed.title);
  *menu = std::move(parsed);
  return menu;
}

void DisposeMenu(MenuRef menu) {
  if (!known(menu)) return;
  auto& s = state();
  std::erase(s.bar, menu);
  std::erase(s.hierarchical, menu);
  std::erase_if(s.menus, [menu](const auto& m) { return m.get() == menu; });
}

void InsertMenu(MenuRef menu, int16_t before) {
  if (!known(menu) || IsMenuInserted(menu)) return;
  auto& s = state();
  if (before == kInsertHierarchicalMenu) {
    s.hierarchical.push_back(menu);
    return;
  }
  auto at = std::find_if(s.bar.begin(), s.bar.end(),
                         [before](MenuRef m) { return before != 0 && m->id == before; });
  // The end of the bar is before the system's Help menu, which stays last.
  if (at == s.bar.end())
    at = std::find_if(s.bar.begin(), s.bar.end(), [](MenuRef m) { return m->id == kHelpMenuId; });
  s.bar.insert(at, menu);
}

void DeleteMenu(int16_t id) {
  auto& s = state();
  std::erase_if(s.bar, [id](MenuRef m) { return m->id == id; });
  std::erase_if(s.hierarchical, [id](MenuRef m) { return m->id == id; });
}

MenuRef GetMenuHandle(int16_t id) {
  for (MenuRef m : state().bar)
    if (m->id == id) return m;
  for (MenuRef m : state().hierarchical)
    if (m->id == id) return m;
  return nullptr;
}

MenuRef FindMenu(int16_t id) {
  if (MenuRef inserted = GetMenuHandle(id)) return inserted;
  for (const auto& m : state().menus)
    if (m->id == id) return m.get();
  return nullptr;
}

std::vector<MenuRef> MenuBarMenus() {
  return state().bar;
}

bool IsMenuInserted(MenuRef menu) {
  const auto& s = state();
  return std::find(s.bar.begin(), s.bar.end(), menu) != s.bar.end() ||
         std::find(s.hierarchical.begin(), s.hierarchical.end(), menu) != s.hierarchical.end();
}

int16_t GetMenuID(MenuRef menu) {
  return menu != nullptr ? menu->id : 0;
}

uint16_t CountMenuItems(MenuRef menu) {
  return menu != nullptr ? uint16_t(menu->items.size()) : 0;
}

void AppendMenuItemText(MenuRef menu, std::string_view text) {
  if (menu != nullptr) menu->items.push_back(make_item(text));
}

void InsertMenuItemText(MenuRef menu, std::string_view text, uint16_t after) {
  if (menu == nullptr) return;
  const size_t at = std::min<size_t>(after, menu->items.size());
  menu->items.insert(menu->items.begin() + ptrdiff_t(at), make_item(text));
}

void DeleteMenuItem(MenuRef menu, uint16_t item) {
  if (GetMenuItem(menu, item) == nullptr) return;
  menu->items.erase(menu->items.begin() + (item - 1));
}

MenuItem* GetMenuItem(MenuRef menu, uint16_t item) {
  if (menu == nullptr || item == 0 || item > menu->items.size()) return nullptr;
  return &menu->items[item - 1];
}

std::string GetMenuItemText(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr ? i->text : std::string();
}

void SetMenuItemText(MenuRef menu, uint16_t item, std::string_view text) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->text = std::string(text);
}

void EnableMenuItem(MenuRef menu, uint16_t item) {
  if (menu != nullptr && item == 0) menu->enabled = true;
  if (MenuItem* i = GetMenuItem(menu, item)) i->enabled = true;
}

void DisableMenuItem(MenuRef menu, uint16_t item) {
  if (menu != nullptr && item == 0) menu->enabled = false;
  if (MenuItem* i = GetMenuItem(menu, item)) i->enabled = false;
}

bool IsMenuItemEnabled(MenuRef menu, uint16_t item) {
  if (menu != nullptr && item == 0) return menu->enabled;
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr && i->enabled;
}

void CheckMenuItem(MenuRef menu, uint16_t item, bool checked) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->mark = checked ? kCheckMark : 0;
}

bool IsMenuItemChecked(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr && i->mark != 0;
}

void SetItemCmd(MenuRef menu, uint16_t item, uint8_t key) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->command_key = key;
}

uint8_t GetItemCmd(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr ? i->command_key : 0;
}

void SetMenuItemModifiers(MenuRef menu, uint16_t item, uint8_t modifiers) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->modifiers = modifiers;
}

uint8_t GetMenuItemModifiers(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr ? i->modifiers : 0;
}

void SetMenuItemKeyGlyph(MenuRef menu, uint16_t item, uint8_t glyph) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->key_glyph = glyph;
}

uint8_t GetMenuItemKeyGlyph(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr ? i->key_glyph : 0;
}

void SetMenuItemCommandID(MenuRef menu, uint16_t item, uint32_t command) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->command_id = command;
}

uint32_t GetMenuItemCommandID(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr ? i->command_id : 0;
}

void SetMenuItemHierarchicalID(MenuRef menu, uint16_t item, int16_t submenu) {
  if (MenuItem* i = GetMenuItem(menu, item)) i->submenu = submenu;
}

int16_t GetMenuItemHierarchicalID(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr ? i->submenu : 0;
}

int32_t SetMenuItemProperty(MenuRef menu, uint16_t item, uint32_t creator, uint32_t tag,
                            std::span<const uint8_t> data) {
  MenuItem* i = GetMenuItem(menu, item);
  if (i == nullptr) return kMenuItemNotFoundErr;
  for (MenuItemProperty& p : i->properties) {
    if (p.creator == creator && p.tag == tag) {
      p.data.assign(data.begin(), data.end());
      return kMenuNoErr;
    }
  }
  i->properties.push_back({creator, tag, std::vector<uint8_t>(data.begin(), data.end())});
  return kMenuNoErr;
}

int32_t SetMenuItemCommandNumber(MenuRef menu, uint16_t item, uint32_t number) {
  const uint8_t bytes[4] = {uint8_t(number >> 24), uint8_t(number >> 16), uint8_t(number >> 8),
                            uint8_t(number)};
  return SetMenuItemProperty(menu, item, kItemCommandCreator, kItemCommandTag, bytes);
}

int32_t GetMenuItemProperty(MenuRef menu, uint16_t item, uint32_t creator, uint32_t tag,
                            std::span<uint8_t> buffer, uint32_t* actual) {
  if (actual != nullptr) *actual = 0;
  const MenuItem* i = GetMenuItem(menu, item);
  if (i == nullptr) return kMenuItemNotFoundErr;
  for (const MenuItemProperty& p : i->properties) {
    if (p.creator != creator || p.tag != tag) continue;
    if (actual != nullptr) *actual = uint32_t(p.data.size());
    if (p.data.size() > buffer.size()) return kMenuPropertyBufferTooSmall;
    if (!p.data.empty()) std::memcpy(buffer.data(), p.data.data(), p.data.size());
    return kMenuNoErr;
  }
  return kMenuPropertyNotFoundErr;
}

void DrawMenuBar() {
  ++state().draw_count;
}

uint32_t menu_bar_draw_count() {
  return state().draw_count;
}

void HiliteMenu(int16_t menu_id) {
  state().hilited = menu_id;
  ++state().hilite_count;
}

int16_t hilited_menu() {
  return state().hilited;
}

uint32_t menu_hilite_count() {
  return state().hilite_count;
}

MenuRef HelpMenu() {
  if (MenuRef help = FindMenu(kHelpMenuId)) return help;
  MenuRef help = NewMenu(kHelpMenuId, "Help");
  InsertMenu(help, 0);
  return help;
}

void queue_menu_choice(int32_t choice) {
  state().choices.push_back(choice);
}

namespace {

int32_t take_queued_choice() {
  auto& q = state().choices;
  if (q.empty()) return 0;
  const int32_t choice = q.front();
  q.pop_front();
  return choice;
}

// The menu's items may choose: a disabled menu greys them all.
bool item_can_hilite(MenuRef menu, uint16_t item) {
  return menu->enabled && IsMenuItemEnabled(menu, item) && !IsMenuItemSeparator(menu, item);
}

// Pulled down or popped up alike (kPopUpItemHeight is kMenuItemHeight).
int32_t item_height(MenuRef menu, uint16_t item) {
  return IsMenuItemSeparator(menu, item) ? kMenuSeparatorHeight : kMenuItemHeight;
}
static_assert(kPopUpItemHeight == kMenuItemHeight);

void send_menu_opening(MenuRef menu) {
  ApplicationEvent opening;
  opening.event_class = kEventClassMenu;
  opening.kind = kEventMenuOpening;
  opening.has_menu = true;
  opening.menu = menu;
  SendApplicationEvent(opening);
}

// The menu's size as it shows: its widest text with mark column, key
// equivalent and submenu arrow, at least `least` wide.
PulledDownMenu measure_menu(MenuRef menu, int32_t least) {
  PulledDownMenu pulled;
  pulled.menu = menu;
  int32_t widest = 0, height = 0;
  for (uint16_t i = 1; i <= CountMenuItems(menu); ++i) {
    height += item_height(menu, i);
    if (IsMenuItemSeparator(menu, i)) continue;
    int32_t w = 0, h = 0;
    int32_t row = kMenuMarkColumn + kPopUpTextPadding;
    if (GetThemeTextDimensions(GetMenuItemTextWide(menu, i), kMenuItemTextSize, &w, &h) == kNoErr)
      row += w;
    const std::wstring key = menu_key_equivalent_text(menu, i);
    if (!key.empty() && GetThemeTextDimensions(key, kMenuItemTextSize, &w, &h) == kNoErr)
      row += kMenuKeyGap + w;
    if (GetMenuItemHierarchicalID(menu, i) != 0) row += kMenuArrowColumn;
    widest = std::max(widest, row);
  }
  pulled.width = std::max(widest, least);
  pulled.height = height;
  return pulled;
}

// The display holding the point, else the main one.
RegionRect display_at(int32_t h, int32_t v) {
  for (const DisplayInfo& d : Displays())
    if (h >= d.bounds.left && h < d.bounds.right && v >= d.bounds.top && v < d.bounds.bottom)
      return d.bounds;
  return Displays()[MainDisplayIndex()].bounds;
}

// Opens `menu` (asked for its items' states first) with its corner at
// (left, top), kept on its display: a menu that would leave the display on
// the right moves left, or to the other side of its parent when it is a
// submenu (`parent_left` then is where the parent starts).
void open_menu(MenuRef menu, int32_t left, int32_t top, int32_t least, const int32_t* parent_left) {
  send_menu_opening(menu);
  PulledDownMenu pulled = measure_menu(menu, least);
  const RegionRect d = display_at(left, top);
  if (left + pulled.width + 1 > d.right)
    left = parent_left != nullptr ? *parent_left - pulled.width - 1 : d.right - pulled.width - 1;
  left = std::max(left, d.left + 1);
  if (top + pulled.height + 1 > d.bottom) top = std::max(d.top + 1, d.bottom - pulled.height - 1);
  pulled.left = left;
  pulled.top = top;
  state().pulled.push_back(pulled);
}

// The bar's title at a point (null: none), and its span.
const MenuTitleSpan* title_at(const std::vector<MenuTitleSpan>& spans, int32_t h, int32_t v) {
  const RegionRect& main = Displays()[MainDisplayIndex()].bounds;
  if (v < main.top || v >= main.top + MenuBarHeight()) return nullptr;
  for (const MenuTitleSpan& span : spans)
    if (h >= span.left && h < span.right) return &span;
  return nullptr;
}

// The bar's menu of `title` pulled down below it, the others closed.
void pull_down(const MenuTitleSpan& title) {
  state().pulled.clear();
  HiliteMenu(title.menu->id);
  const RegionRect& main = Displays()[MainDisplayIndex()].bounds;
  open_menu(title.menu, title.left, main.top + MenuBarHeight(), 0, nullptr);
}

// The menus and highlights as the pointer at (h, v) makes them.
void follow_pointer(int32_t h, int32_t v) {
  auto& s = state();
  // Laid out again each time: a timer firing while the menus track may
  // change the bar.
  const std::vector<MenuTitleSpan> spans = menu_bar_title_spans();
  if (const MenuTitleSpan* title = title_at(spans, h, v)) {
    if (s.pulled.empty() || s.pulled.front().menu != title->menu) {
      pull_down(*title);
    } else {
      // Back on the title: the bar's menu stays, its submenus close.
      s.pulled.resize(1);
      s.pulled.front().hilited = 0;
    }
    return;
  }
  // The deepest menu under the pointer takes it; the menus opened from it
  // stay while the pointer is on their parent item.
  for (size_t level = s.pulled.size(); level-- > 0;) {
    PulledDownMenu& menu = s.pulled[level];
    int32_t top = 0;
    const uint16_t item = pulled_down_item_at(menu, h, v, &top);
    if (item == 0) continue;
    const uint16_t lit = item_can_hilite(menu.menu, item) ? item : 0;
    const int16_t sub_id = lit != 0 ? GetMenuItemHierarchicalID(menu.menu, lit) : 0;
    const MenuRef sub = sub_id != 0 ? FindMenu(sub_id) : nullptr;
    const bool sub_stays = level + 1 < s.pulled.size() && lit == menu.hilited && sub != nullptr &&
                           s.pulled[level + 1].menu == sub;
    if (!sub_stays) s.pulled.resize(level + 1);
    PulledDownMenu& here = s.pulled[level];  // the resize kept it in place
    here.hilited = lit;
    // A submenu that is open already (one that names its own parent) opens
    // no second time.
    const bool open_already = std::any_of(s.pulled.begin(), s.pulled.end(),
                                          [sub](const PulledDownMenu& m) { return m.menu == sub; });
    if (!sub_stays && sub != nullptr && !open_already) {
      const int32_t parent_left = here.left - 1;
      open_menu(sub, here.left + here.width + 1, top, 0, &parent_left);
    }
    return;
  }
  // Off every menu: the open menus stay, the deepest highlights nothing.
  if (!s.pulled.empty()) s.pulled.back().hilited = 0;
}

// A timer that fired while the menus tracked may have disposed of one.
bool open_menu_disposed() {
  const auto& pulled = state().pulled;
  return std::any_of(pulled.begin(), pulled.end(),
                     [](const PulledDownMenu& m) { return !known(m.menu); });
}

// Follows the pointer while the button is held, until its release (the
// release's place is left in `track`).
void follow_press(MouseTrack* track) {
  while (true) {
    track_mouse_location(track);
    set_last_mouse_location(track->h, track->v);
    follow_pointer(track->h, track->v);
    if (track->released) break;
    fire_due_event_loop_timers();
    if (open_menu_disposed()) break;
  }
}

// The choice the highlights make: the enabled item lit in the deepest menu
// that lights one, unless it only opens a submenu; 0 for none.
int32_t lit_choice() {
  const auto& pulled = state().pulled;
  for (size_t level = pulled.size(); level-- > 0;) {
    const PulledDownMenu& menu = pulled[level];
    if (!known(menu.menu) || menu.hilited == 0) continue;
    if (GetMenuItemHierarchicalID(menu.menu, menu.hilited) != 0) return 0;
    return int32_t(uint32_t(uint16_t(menu.menu->id)) << 16 | menu.hilited);
  }
  return 0;
}

// The next item of the menu after `from` (before it when `step` is -1)
// that can be lit, going round; 0 when none can.
uint16_t next_litable_item(MenuRef menu, uint16_t from, int step) {
  const int count = CountMenuItems(menu);
  int item = from;
  for (int tried = 0; tried < count; ++tried) {
    item += step;
    if (item < 1) item = count;
    if (item > count) item = 1;
    if (item_can_hilite(menu, uint16_t(item))) return uint16_t(item);
  }
  return 0;
}

// Opens the submenu of the lit item of the menu at `level`, its first item
// lit; false when that item has none.
bool open_lit_submenu(size_t level) {
  auto& s = state();
  PulledDownMenu& here = s.pulled[level];
  const int16_t sub_id = here.hilited != 0 ? GetMenuItemHierarchicalID(here.menu, here.hilited) : 0;
  const MenuRef sub = sub_id != 0 ? FindMenu(sub_id) : nullptr;
  if (sub == nullptr || std::any_of(s.pulled.begin(), s.pulled.end(),
                                    [sub](const PulledDownMenu& m) { return m.menu == sub; }))
    return false;
  int32_t top = here.top;
  for (uint16_t i = 1; i < here.hilited; ++i) top += item_height(here.menu, i);
  s.pulled.resize(level + 1);
  const int32_t parent_left = s.pulled[level].left - 1;
  open_menu(sub, s.pulled[level].left + s.pulled[level].width + 1, top, 0, &parent_left);
  s.pulled.back().hilited = next_litable_item(sub, 0, 1);
  return true;
}

// The bar's menu `step` titles from the one pulled down, going round, with
// its first item lit.
void pull_down_neighbour(int step) {
  auto& s = state();
  const std::vector<MenuTitleSpan> spans = menu_bar_title_spans();
  if (spans.empty() || s.pulled.empty()) return;
  size_t at = 0;
  while (at < spans.size() && spans[at].menu != s.pulled.front().menu) ++at;
  const size_t next = (at + spans.size() + size_t(step)) % spans.size();
  pull_down(spans[next]);
  s.pulled.front().hilited = next_litable_item(spans[next].menu, 0, 1);
}

constexpr uint8_t kEnterKey = 3, kReturnKey = 13, kEscapeKey = 27;
constexpr uint8_t kLeftArrowKey = 28, kRightArrowKey = 29, kUpArrowKey = 30, kDownArrowKey = 31;

// What a key does to the open menus: the choice it makes, or -1 to close
// them without one, or 0 to go on.
int32_t menu_key(const EventRecord& key) {
  auto& s = state();
  const uint8_t code = uint8_t(key.message & 0xFF);
  if (code == kEscapeKey || (code == '.' && (key.modifiers & kModifierCommand) != 0)) return -1;
  const size_t level = s.pulled.size() - 1;
  PulledDownMenu& deepest = s.pulled[level];
  switch (code) {
    case kDownArrowKey:
    case kUpArrowKey:
      s.pulled.resize(level + 1);
      if (const uint16_t item =
              next_litable_item(deepest.menu, deepest.hilited, code == kDownArrowKey ? 1 : -1))
        s.pulled[level].hilited = item;
      return 0;
    case kRightArrowKey:
      if (!open_lit_submenu(level)) pull_down_neighbour(1);
      return 0;
    case kLeftArrowKey:
      if (level > 0)
        s.pulled.pop_back();
      else
        pull_down_neighbour(-1);
      return 0;
    case kReturnKey:
    case kEnterKey:
      if (deepest.hilited == 0 || open_lit_submenu(level)) return 0;
      return lit_choice();
    default:
      return 0;
  }
}

// Keys the open menus take: those without the command key (and
// Command-period); any other closes them and is left to the event loop.
bool menu_takes_key(const EventRecord& event) {
  if (event.what == kKeyUpEvent) return true;
  const uint8_t code = uint8_t(event.message & 0xFF);
  return (event.modifiers & kModifierCommand) == 0 || code == '.';
}

bool is_high_level(const EventRecord& event) {
  return event.what == kHighLevelEvent;
}

// One pass of the input an open menu or pop-up waits on: the display's
// input read, due timers fired and the screen presented. False when the
// tracking must end: the display's connection is lost or a quit (a
// high-level event) waits.
bool pump_open_menu_input(const DisplayDriver* driver) {
  if (driver != nullptr) {
    if (!driver->connected()) return false;
    driver->read_input();
    fire_due_event_loop_timers();
    driver->present();
  }
  return !find_posted_event(&is_high_level);
}

// The next key for an open menu or pop-up, taken from the queue into
// `*key`: none waits, a key the menus do not take ends the tracking (it
// stays for the event loop), a release is passed over.
enum class OpenMenuKey : uint8_t { kNone, kEnd, kRelease, kKey };
OpenMenuKey take_open_menu_key(EventRecord* key) {
  constexpr uint16_t kKeyMask = (1u << kKeyDownEvent) | (1u << kAutoKeyEvent) | (1u << kKeyUpEvent);
  if (!find_posted_event([](const EventRecord& e) {
        return e.what == kKeyDownEvent || e.what == kAutoKeyEvent || e.what == kKeyUpEvent;
      }))
    return OpenMenuKey::kNone;
  if (!take_posted_event(kKeyMask, &menu_takes_key, key)) return OpenMenuKey::kEnd;
  return key->what == kKeyUpEvent ? OpenMenuKey::kRelease : OpenMenuKey::kKey;
}

// The menus a click opened stay until a choice or a close: the pointer
// lights what it is over, a click on an item chooses it (a press that
// moves keeps choosing on its release), a click on the open menu's title
// or away from the menus closes them, and the keys move, choose and close.
// Headless, input that runs out closes them; with a display they wait for
// the user, or for a lost connection or a quit.
int32_t track_open_menus() {
  auto& s = state();
  for (;;) {
    if (s.pulled.empty() || open_menu_disposed()) return 0;
    const DisplayDriver* driver = CurrentDisplayDriver();
    if (!pump_open_menu_input(driver)) return 0;
    if (const std::optional<PointerEvent> p = TakeNextPointerEvent()) {
      if (p->eventClass != PointerEventClass::Mouse || !p->hasLocation) continue;
      set_last_mouse_location(p->h, p->v);
      if (p->kind != kMouseDown) {
        follow_pointer(p->h, p->v);
        continue;
      }
      const std::vector<MenuTitleSpan> spans = menu_bar_title_spans();
      const MenuTitleSpan* title = title_at(spans, p->h, p->v);
      const bool on_open_title = title != nullptr && title->menu == s.pulled.front().menu;
      const bool on_menu = std::any_of(s.pulled.begin(), s.pulled.end(), [&](const auto& m) {
        return pulled_down_item_at(m, p->h, p->v, nullptr) != 0;
      });
      MouseTrack track;
      track.h = p->h;
      track.v = p->v;
      if (on_open_title || (title == nullptr && !on_menu)) {
        // The press closes the menus; its release is the press's too.
        while (!track.released) track_mouse_location(&track);
        return 0;
      }
      follow_pointer(p->h, p->v);
      follow_press(&track);
      if (const int32_t choice = lit_choice()) return choice;
      continue;
    }
    EventRecord key;
    if (const OpenMenuKey taken = take_open_menu_key(&key); taken != OpenMenuKey::kNone) {
      if (taken == OpenMenuKey::kEnd) return 0;
      if (taken == OpenMenuKey::kRelease) continue;
      const int32_t answer = menu_key(key);
      if (answer != 0) return answer < 0 ? 0 : answer;
      continue;
    }
    if (driver == nullptr) return 0;
    driver->wait_input(kDisplayWaitSliceMs);
  }
}

// The keys an open pop-up takes: -1 closes it, an item number chooses it,
// 0 goes on.
int32_t pop_up_key(TrackedPopUp* popup, const EventRecord& key) {
  const uint8_t code = uint8_t(key.message & 0xFF);
  if (code == kEscapeKey || (code == '.' && (key.modifiers & kModifierCommand) != 0)) return -1;
  switch (code) {
    case kDownArrowKey:
    case kUpArrowKey:
      if (const uint16_t item =
              next_litable_item(popup->menu, popup->hilited, code == kDownArrowKey ? 1 : -1))
        popup->hilited = item;
      return 0;
    case kReturnKey:
    case kEnterKey:
      return popup->hilited;
    default:
      return 0;
  }
}

// A pop-up a click opened stays open as a clicked menu title's menu does:
// the pointer lights what it is over, a press on an item chooses what its
// release is over, a press away closes it (its release is the press's
// too), and Up, Down, Return and Escape work it. Headless, input that runs
// out closes it; with a display it waits for the user, or for a lost
// connection or a quit. Before, the click's own release closed it at once,
// so a click on a palette's pop-up showed nothing to choose from.
uint16_t track_open_pop_up(TrackedPopUp* popup) {
  for (;;) {
    if (!known(popup->menu)) return 0;
    const DisplayDriver* driver = CurrentDisplayDriver();
    if (!pump_open_menu_input(driver)) return 0;
    if (const std::optional<PointerEvent> p = TakeNextPointerEvent()) {
      if (p->eventClass != PointerEventClass::Mouse || !p->hasLocation) continue;
      set_last_mouse_location(p->h, p->v);
      popup->hilited = pop_up_item_at(*popup, p->h, p->v);
      if (p->kind != kMouseDown) continue;
      MouseTrack track;
      track.h = p->h;
      track.v = p->v;
      while (!track.released) {
        track_mouse_location(&track);
        set_last_mouse_location(track.h, track.v);
        popup->hilited = pop_up_item_at(*popup, track.h, track.v);
        if (!known(popup->menu)) return 0;
      }
      return popup->hilited;
    }
    EventRecord key;
    if (const OpenMenuKey taken = take_open_menu_key(&key); taken != OpenMenuKey::kNone) {
      if (taken == OpenMenuKey::kEnd) return 0;
      if (taken == OpenMenuKey::kRelease) continue;
      const int32_t answer = pop_up_key(popup, key);
      if (answer < 0) return 0;
      if (answer > 0) return uint16_t(answer);
      continue;
    }
    if (driver == nullptr) return 0;
    driver->wait_input(kDisplayWaitSliceMs);
  }
}

}  // namespace

int32_t MenuSelect(int32_t h, int32_t v) {
  auto& s = state();
  if (!s.choices.empty()) return take_queued_choice();
  if (s.bar_tracking || s.tracking != nullptr) return 0;  // one tracking at a time
  s.bar_tracking = true;
  s.pulled.clear();
  MouseTrack track;
  track.h = h;
  track.v = v;
  follow_pointer(h, v);
  follow_press(&track);
  int32_t choice = lit_choice();
  // A release on a title (the click that opened the menu) leaves it open.
  const std::vector<MenuTitleSpan> spans = menu_bar_title_spans();
  if (choice == 0 && !s.pulled.empty() && !open_menu_disposed() &&
      title_at(spans, track.h, track.v) != nullptr)
    choice = track_open_menus();
  s.pulled.clear();
  s.bar_tracking = false;
  if (choice == 0) HiliteMenu(0);
  return choice;
}

std::vector<MenuTitleSpan> menu_bar_title_spans() {
  std::vector<MenuTitleSpan> out;
  const RegionRect& main = Displays()[MainDisplayIndex()].bounds;
  const int32_t bar_w = main.right - main.left;
  int32_t left = kMenuTitlesInset;
  for (MenuRef m : state().bar) {
    const std::wstring text = menu_title_display_text(m->title);
    int32_t tw = 0, th = 0;
    if (text.empty() || GetThemeTextDimensions(text, kMenuTitleTextSize, &tw, &th) != kNoErr)
      continue;
    if (left >= bar_w) break;
    MenuTitleSpan span;
    span.menu = m;
    span.left = main.left + left - kMenuTitleGap / 2;
    span.right = span.left + tw + kMenuTitleGap;
    span.text_left = main.left + left;
    span.text_width = tw;
    span.text_height = th;
    out.push_back(span);
    left += tw + kMenuTitleGap;
  }
  return out;
}

std::wstring menu_title_display_text(const std::string& title) {
  const PlatformString text = SystemToUnicodeLenient(title.data(), title.size());
  std::wstring out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (c < 0x20 || (c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD) continue;
    out.push_back(wchar_t(c));
  }
  return out;
}

bool IsMenuItemSeparator(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  return i != nullptr && (i->text == "-" || i->text == "(-") && !i->has_unicode_text;
}

std::wstring menu_key_equivalent_text(MenuRef menu, uint16_t item) {
  const MenuItem* i = GetMenuItem(menu, item);
  if (i == nullptr || i->command_key <= 0x20 || i->command_key >= 0x7F) return {};
  std::wstring out;
  if ((i->modifiers & kMenuControlModifier) != 0) out += L"Super+";
  if ((i->modifiers & kMenuNoCommandModifier) == 0) out += L"Ctrl+";
  if ((i->modifiers & kMenuOptionModifier) != 0) out += L"Alt+";
  if ((i->modifiers & kMenuShiftModifier) != 0) out += L"Shift+";
  out.push_back(wchar_t(std::toupper(i->command_key)));
  return out;
}

const std::vector<PulledDownMenu>& pulled_down_menus() {
  return state().pulled;
}

uint16_t pulled_down_item_at(const PulledDownMenu& menu, int32_t h, int32_t v, int32_t* top) {
  if (h < menu.left || h >= menu.left + menu.width || v < menu.top || v >= menu.top + menu.height)
    return 0;
  int32_t y = menu.top;
  for (uint16_t i = 1; i <= CountMenuItems(menu.menu); ++i) {
    const int32_t next = y + item_height(menu.menu, i);
    if (v < next) {
      if (top != nullptr) *top = y;
      return i;
    }
    y = next;
  }
  return 0;
}

int32_t PopUpMenuSelect(MenuRef menu, int32_t top, int32_t left, int16_t item) {
  if (!known(menu)) return 0;
  state().popups.push_back(PopUpRecord{menu->id, top, left, item});
  if (!state().choices.empty()) return take_queued_choice();
  if (state().tracking != nullptr || state().bar_tracking) return 0;  // one tracking at a time
  TrackedPopUp popup;
  popup.menu = menu;
  popup.top = top;
  popup.left = left;
  int32_t widest = 0;
  popup.height = 0;
  for (uint16_t i = 1; i <= CountMenuItems(menu); ++i) {
    popup.height += item_height(menu, i);
    if (IsMenuItemSeparator(menu, i)) continue;
    int32_t w = 0, h = 0;
    if (GetThemeTextDimensions(GetMenuItemTextWide(menu, i), 0, &w, &h) == kNoErr)
      widest = std::max(widest, w);
  }
  popup.width = kMenuMarkColumn + widest + kPopUpTextPadding;
  MouseTrack track;
  LastMouseLocation(&track.h, &track.v);
  const int32_t start_h = track.h, start_v = track.v;
  popup.hilited = pop_up_item_at(popup, track.h, track.v);
  state().tracking = &popup;
  while (true) {
    track_mouse_location(&track);
    set_last_mouse_location(track.h, track.v);
    popup.hilited = pop_up_item_at(popup, track.h, track.v);
    // A click that never moved chooses nothing, even where the menu
    // opened under the pointer: it leaves the pop-up open.
    if (track.released && track.h == start_h && track.v == start_v) {
      popup.hilited = 0;
      if (known(menu)) popup.hilited = track_open_pop_up(&popup);
    }
    if (track.released) break;
    fire_due_event_loop_timers();
    if (!known(menu)) break;  // a timer disposed of it
  }
  state().tracking = nullptr;
  if (!known(menu) || popup.hilited == 0) return 0;
  return int32_t(uint32_t(uint16_t(menu->id)) << 16 | popup.hilited);
}

const TrackedPopUp* tracking_pop_up() {
  return state().tracking;
}

uint16_t pop_up_item_at(const TrackedPopUp& popup, int32_t h, int32_t v) {
  if (h < popup.left || h >= popup.left + popup.width || v < popup.top ||
      v >= popup.top + popup.height)
    return 0;
  int32_t y = popup.top;
  for (uint16_t item = 1; item <= CountMenuItems(popup.menu); ++item) {
    y += item_height(popup.menu, item);
    // A separator is a line, never a choice.
    if (v < y) return item_can_hilite(popup.menu, item) ? item : 0;
  }
  return 0;
}

const std::vector<PopUpRecord>& popped_up_menus() {
  return state().popups;
}

namespace {

// The id of the bar's menu that shows `id` or leads to it through
// submenus, 0 for none.
int16_t bar_title_leading_to(int16_t id) {
  int16_t wanted = id;
  for (int depth = 0; depth < 8; ++depth) {
    for (MenuRef m : state().bar)
      if (m->id == wanted) return m->id;
    int16_t parent = 0;
    for (const std::vector<MenuRef>* list : {&state().bar, &state().hierarchical})
      for (MenuRef m : *list)
        for (const MenuItem& item : m->items)
          if (parent == 0 && item.submenu == wanted) parent = m->id;
    if (parent == 0) return 0;
    wanted = parent;
  }
  return 0;
}

}  // namespace

int32_t MenuKey(uint8_t character, uint32_t modifiers) {
  if (character == 0) return 0;
  const uint8_t wanted = uint8_t(std::toupper(character));
  uint8_t held = 0;
  if ((modifiers & kModifierShift) != 0) held |= kMenuShiftModifier;
  if ((modifiers & kModifierOption) != 0) held |= kMenuOptionModifier;
  if ((modifiers & kModifierControl) != 0) held |= kMenuControlModifier;
  if ((modifiers & kModifierCommand) == 0) held |= kMenuNoCommandModifier;
  const auto matches = [wanted, held](const MenuItem& item) {
    return item.command_key != 0 && uint8_t(std::toupper(item.command_key)) == wanted &&
           item.modifiers == held;
  };
  // The menus that hold the key are asked for their items' states first,
  // as when they are pulled down: an item left enabled from an earlier
  // moment would choose a command that then refuses to run.
  std::vector<MenuRef> asked;
  for (const std::vector<MenuRef>* list : {&state().bar, &state().hierarchical})
    for (MenuRef menu : *list)
      if (menu->enabled && std::any_of(menu->items.begin(), menu->items.end(), matches))
        asked.push_back(menu);
  for (MenuRef menu : asked) {
    ApplicationEvent populate;
    populate.event_class = kEventClassMenu;
    populate.kind = kEventMenuPopulate;
    populate.has_menu = true;
    populate.menu = menu;
    SendApplicationEvent(populate);
  }
  for (const std::vector<MenuRef>* list : {&state().bar, &state().hierarchical}) {
    for (MenuRef menu : *list) {
      if (!menu->enabled) continue;
      for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (!matches(item) || !item.enabled) continue;
        // As a pull-down would, the choice lights its title in the bar
        // until the caller's HiliteMenu(0).
        if (const int16_t title = bar_title_leading_to(menu->id); title != 0) HiliteMenu(title);
        return int32_t(menu->id) << 16 | int32_t(i + 1);
      }
    }
  }
  return 0;
}

void reset_menu_manager_for_tests() {
  auto& s = state();
  s.bar.clear();
  s.hierarchical.clear();
  s.menus.clear();
  s.choices.clear();
  s.popups.clear();
  s.tracking = nullptr;
  s.pulled.clear();
  s.bar_tracking = false;
  s.hilited = 0;
}

}  // namespace bw::platform
