#include "app/shell/PaletteLayoutMenu.h"

#include <algorithm>
#include <memory>

#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/Alerts.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/StringTables.h"
#include "app/shell/MenuBars.h"
#include "app/shell/ModalDispatch.h"
#include "app/shell/PaletteLayouts.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/listbox.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

constexpr int16_t kDefaultNameTable = 1;
constexpr int16_t kDefaultNameIndex = 6;
constexpr int16_t kDialogStrings = 400;
constexpr int16_t kReservedNameIndex = 105;
constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kNameItem = 3;
constexpr int16_t kPromptItem = 4;
constexpr int16_t kListItem = 4;
constexpr uint32_t kNameSleepTicks = 6;
constexpr int32_t kListCellHeight = 16;
constexpr int16_t kDoubleClickItem = 20;
constexpr uint8_t kReturnChar = 13;
constexpr uint8_t kEnterChar = 3;

struct MenuState {
  int16_t count = 0;
  int32_t checked = 0;
  LegacyDialog* dialog = nullptr;
};

MenuState& menu_state() {
  static MenuState s;
  return s;
}

ResFileRefNum menu_primary_file() {
  return GetContentsManager().GetPrimaryResourceFile().GetRefNum();
}

class LayoutFileScope {
 public:
  explicit LayoutFileScope(ResFileRefNum file) : previous_(CurResFile()) {
    if (file > 0) UseResFile(file);
  }
  ~LayoutFileScope() { UseResFile(previous_); }
  LayoutFileScope(const LayoutFileScope&) = delete;
  LayoutFileScope& operator=(const LayoutFileScope&) = delete;

 private:
  ResFileRefNum previous_;
};

std::string layout_pstring(const unsigned char* p) {
  return p != nullptr ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

void to_layout_pstring(const std::string& s, unsigned char out[256]) {
  const size_t length = std::min<size_t>(s.size(), 255);
  out[0] = uint8_t(length);
  std::copy_n(s.begin(), length, out + 1);
}

std::string resource_name(const TVXResource* r) {
  const TVXString255& name = r->Name();
  char text[256];
  name.CopyToCString(text);
  return std::string(text);
}

// Every 'PLYT' resource of the file, in index order.
std::vector<SavedLayout> all_layouts(ResFileRefNum file) {
  std::vector<SavedLayout> out;
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return out;
  const int32_t count = map->CountOf(kNamedLayoutType);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kNamedLayoutType, i, &r, false) != kVXNoErr || r == nullptr) continue;
    out.push_back(SavedLayout{r->Id(), resource_name(r)});
    r->Release();
  }
  return out;
}

bool remove_layout(TVXResourceMap* map, int16_t id) {
  TVXResource* r = nullptr;
  if (map->Get(kNamedLayoutType, id, &r, false) != kVXNoErr || r == nullptr) return false;
  map->Remove(r);
  r->Release();
  return true;
}

int16_t companion_of(int16_t id) {
  return id < kFirstCompanionId ? int16_t(id + kCompanionOffset) : int16_t(id - kCompanionOffset);
}

const SavedLayout* find_by_name(const std::vector<SavedLayout>& list, const std::string& name) {
  for (const SavedLayout& l : list)
    if (l.name == name) return &l;
  return nullptr;
}

LegacyDialog make_layout_dialog(int16_t resource_id, std::vector<LegacyDialogItem> items) {
  LegacyDialog d;
  d.window = bp::NewWindow(bp::RegionRect{200, 150, 560, 290}, "", true, 0, true, false,
                           uintptr_t(resource_id));
  d.items = std::move(items);
  return d;
}

LegacyDialogItem layout_item(LegacyItemKind kind, QDRect rect, std::string text = {}) {
  LegacyDialogItem i;
  i.kind = kind;
  i.rect = rect;
  i.text = std::move(text);
  return i;
}

// The next event of a dialog's loop; false when none is left to wait for.
bool next_layout_dialog_event(bp::EventRecord* event) {
  while (!modal_wait_next_event(bp::kEveryEvent, event, kNameSleepTicks)) {
    if (bp::PendingEventCount() == 0) return false;
  }
  return true;
}

void select_all_of(LegacyDialog& d, int16_t number) {
  d.text_edit.item = number;
  d.text_edit.selection_start = 0;
  d.text_edit.selection_end = int32_t(d.items[size_t(number - 1)].text.size());
}

}  // namespace

std::vector<SavedLayout> saved_layouts_in(ResFileRefNum file) {
  std::vector<SavedLayout> out = all_layouts(file);
  std::erase_if(out, [](const SavedLayout& l) { return l.id >= kFirstCompanionId; });
  return out;
}

int16_t saved_layout_count() {
  return menu_state().count;
}

void rebuild_arrange_palettes_menu_in(ResFileRefNum file) {
  using namespace Quarn::Brushwerk;
  auto& globals = Shell::menu_bar_globals();
  bp::MenuRef menu = globals.arrange_palettes_menu;
  if (menu == nullptr) return;
  const LayoutFileScope current(file);
  menu_state().count = 0;
  const int16_t first = std::max<int16_t>(globals.arrange_palettes_first_item, 1);
  for (int32_t i = bp::CountMenuItems(menu); i >= first; --i) {
    bp::DeleteMenuItem(menu, uint16_t(i));
    Menus::remove_command_menu_item(bp::GetMenuID(menu), int16_t(i));
  }
  for (const SavedLayout& l : saved_layouts_in(file)) {
    ++menu_state().count;
    bp::AppendMenuItemText(menu, " ");
    const auto n = bp::CountMenuItems(menu);
    bp::SetMenuItemText(menu, n, l.name);
    Menus::tag_menu_item_with_command(menu, n, "MenuWindow|Default");
  }
}

void rebuild_arrange_palettes_menu() {
  rebuild_arrange_palettes_menu_in(menu_primary_file());
}

bool ask_layout_name(unsigned char name[256], int16_t mode) {
  const int16_t title = mode == 0 ? 89 : 91;
  const size_t maximum = mode == 0 ? 31 : 63;
  const std::string default_name = localized_system_string(kDefaultNameTable, kDefaultNameIndex);
  const std::string start = name[0] != 0 ? layout_pstring(name) : default_name;
  std::vector<LegacyDialogItem> items{
      layout_item(LegacyItemKind::kPushButton, QDRect{100, 270, 120, 340}, "OK"),
      layout_item(LegacyItemKind::kPushButton, QDRect{100, 180, 120, 250}, "Cancel"),
      layout_item(LegacyItemKind::kEditText, QDRect{50, 20, 66, 340}, start),
      layout_item(LegacyItemKind::kStaticText, QDRect{15, 20, 40, 340},
                  localized_system_string(kDialogStrings, int16_t(title + 1))),
  };
  LegacyDialog d = make_layout_dialog(kLayoutNameDialog, std::move(items));
  if (d.window == nullptr) return false;
  d.window->title = localized_system_string(kDialogStrings, title);
  select_all_of(d, kNameItem);
  menu_state().dialog = &d;
  bool confirmed = false;
  for (bp::EventRecord e; next_layout_dialog_event(&e);) {
    if (e.what == bp::kUpdateEvent || e.what == bp::kOSEvent) {
      handle_event_during_modal_dialog(e, d.window, true);
      continue;
    }
    LegacyDialogItem& field = d.items[size_t(kNameItem - 1)];
    d.items[size_t(kOkItem - 1)].hilite = field.text.empty() ? kInactiveHilite : 0;
    int16_t hit = 0;
    if (!dialog_default_key_filter(e, &d, &hit) && !modeless_dialog_event(e, &d, &hit)) {
      handle_event_during_modal_dialog(e, d.window, true);
      continue;
    }
    if (hit == kOkItem) {
      if (field.text.size() <= maximum) {
        to_layout_pstring(field.text, name);
        confirmed = true;
        break;
      }
      // The text is a format of one integer; only that placeholder is filled.
      std::string text = localized_system_string(kDefaultNameTable, kNameTooLongMessage);
      if (const size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(maximum));
      unsigned char message[256];
      to_layout_pstring(text, message);
      show_table_message(kDefaultNameTable, kNameTooLongMessage, message);
      field.text = default_name;
      select_all_of(d, kNameItem);
    } else if (hit == kCancelItem) {
      break;
    } else if (hit == kPromptItem) {
      select_all_of(d, kNameItem);
    }
  }
  menu_state().dialog = nullptr;
  bp::DisposeWindow(d.window);
  return confirmed;
}

LegacyDialog* current_layout_dialog() {
  return menu_state().dialog;
}

bool save_named_palette_layout_in(ResFileRefNum file, const unsigned char* given) {
  if (menu_state().count >= kMaxSavedLayouts) {
    show_alert(kTooManyLayoutsMessage);
    return false;
  }
  unsigned char name[256] = {0};
  if (given != nullptr) {
    std::copy_n(given, size_t(given[0]) + 1, name);
  } else if (!ask_layout_name(name, 1)) {
    return false;
  }
  if (layout_pstring(name) == localized_system_string(kDialogStrings, kReservedNameIndex)) {
    show_alert(kReservedLayoutNameMessage);
    return false;
  }
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return false;
  const LayoutFileScope current(file);
  const std::vector<SavedLayout> all = all_layouts(file);
  if (const SavedLayout* same = find_by_name(all, layout_pstring(name))) {
    if (run_caution_alert(kReplaceLayoutAlert) == 2) return false;
    const int16_t id = same->id;
    remove_layout(map, id);
    remove_layout(map, int16_t(id + kCompanionOffset));
  }
  int16_t id = kFirstLayoutId;
  for (bool taken = true; taken && id <= kLastLayoutId;) {
    TVXResource* r = nullptr;
    taken = map->Get(kNamedLayoutType, id, &r, false) == kVXNoErr && r != nullptr;
    if (r != nullptr) r->Release();
    if (taken) ++id;
  }
  bool saved = false;
  if (id <= kLastLayoutId) {
    saved = save_palette_layout_to(file, id, name, kNamedLayoutType);
    rebuild_arrange_palettes_menu_in(file);
  }
  map->Update();
  return saved;
}

bool delete_named_palette_layout_in(ResFileRefNum file, const std::string& name) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return false;
  const LayoutFileScope current(file);
  const std::vector<SavedLayout> all = all_layouts(file);
  const SavedLayout* found = find_by_name(all, name);
  if (found == nullptr) return false;
  remove_layout(map, found->id);
  remove_layout(map, companion_of(found->id));
  map->Update();
  rebuild_arrange_palettes_menu_in(file);
  return true;
}

void run_delete_layout_dialog_in(ResFileRefNum file) {
  if (menu_state().count == 0) return;
  const LayoutFileScope current(file);
  std::vector<LegacyDialogItem> items{
      layout_item(LegacyItemKind::kPushButton, QDRect{170, 270, 190, 340}, "Delete"),
      layout_item(LegacyItemKind::kPushButton, QDRect{170, 180, 190, 250}, "Cancel"),
      layout_item(LegacyItemKind::kStaticText, QDRect{10, 20, 26, 340}),
      layout_item(LegacyItemKind::kUserItem, QDRect{30, 20, 158, 340}),
  };
  LegacyDialog d = make_layout_dialog(kDeleteLayoutDialog, std::move(items));
  if (d.window == nullptr) return;
  const QDRect& r = d.items[size_t(kListItem - 1)].rect;
  bp::ListBox list = bp::list_new(
      bp::RegionRect{r.left, r.top, r.right - bp::kListScrollBarWidth, r.bottom}, kListCellHeight);
  const std::vector<SavedLayout> layouts = saved_layouts_in(file);
  list_add_rows(list, int32_t(layouts.size()));
  for (size_t i = 0; i < layouts.size(); ++i) list_set_cell(list, int32_t(i), layouts[i].name);
  LegacyDialogItem& remove = d.items[size_t(kOkItem - 1)];
  remove.hilite = kInactiveHilite;
  Quarn::Brushwerk::Menus::disable_menus(true);
  menu_state().dialog = &d;
  for (bp::EventRecord e; next_layout_dialog_event(&e);) {
    if (e.what == bp::kNullEvent) {
      if (!list.drawing) bp::list_set_drawing(list, true);
      handle_event_during_modal_dialog(e, d.window, true);
      continue;
    }
    if (e.what == bp::kActivateEvent && e.message == reinterpret_cast<uintptr_t>(d.window)) {
      bp::list_activate(list, (e.modifiers & bp::kActiveFlag) != 0);
      continue;
    }
    if (e.what == bp::kUpdateEvent || e.what == bp::kOSEvent) {
      handle_event_during_modal_dialog(e, d.window, true);
      continue;
    }
    int16_t hit = 0;
    bool taken = dialog_default_key_filter(e, &d, &hit);
    if (!taken && e.what == bp::kMouseDownEvent) {
      int32_t h = e.h, v = e.v;
      bp::GlobalToLocal(d.window, &h, &v);
      if (bp::list_click(list, h, v, e.when)) hit = kDoubleClickItem;
      taken = true;
    } else if (!taken && e.what == bp::kKeyDownEvent) {
      const auto c = uint8_t(e.message & 0xFF);
      if (c == kReturnChar || c == kEnterChar) hit = kOkItem;
      taken = bp::list_key(list, c) || hit != 0;
    }
    remove.hilite = bp::list_get_select(list, nullptr) ? 0 : kInactiveHilite;
    if (!taken) {
      handle_event_during_modal_dialog(e, d.window, true);
      continue;
    }
    int32_t row = -1;
    if (hit == kOkItem && bp::list_get_select(list, &row)) {
      std::string chosen = list.rows[size_t(row)];
      if (chosen.size() > 63) chosen.resize(63);
      delete_named_palette_layout_in(file, chosen);
      break;
    }
    if (hit == kCancelItem) break;
  }
  menu_state().dialog = nullptr;
  bp::DisposeWindow(d.window);
  Quarn::Brushwerk::Menus::disable_menus(false);
}

bool apply_named_palette_layout_in(ResFileRefNum file, int16_t n) {
  auto& globals = Quarn::Brushwerk::Shell::menu_bar_globals();
  if (globals.arrange_palettes_menu == nullptr || n < 1) return false;
  const std::string name = bp::GetMenuItemText(
      globals.arrange_palettes_menu, uint16_t(globals.arrange_palettes_first_item + n - 1));
  const std::vector<SavedLayout> all = all_layouts(file);
  const SavedLayout* found = find_by_name(all, name);
  if (found == nullptr) return false;
  const int16_t id = found->id >= kFirstCompanionId ? companion_of(found->id) : found->id;
  return apply_palette_layout_resource_in(file, kNamedLayoutType, id);
}

int32_t checked_layout_item() {
  return menu_state().checked;
}

void set_checked_layout_item(int32_t item) {
  menu_state().checked = item;
}

void register_layout_commands() {
  namespace m = Quarn::Brushwerk::Menus;
  m::register_command_record(
      {"MenuWindow|Save_Layout",
       0,
       [](const m::CommandCall&) { save_named_palette_layout_in(menu_primary_file(), nullptr); },
       {}});
  m::register_command_record(
      {"MenuWindow|Delete_Layout",
       0,
       [](const m::CommandCall&) { run_delete_layout_dialog_in(menu_primary_file()); },
       {}});
}

void reset_layout_menu_for_tests() {
  menu_state() = MenuState();
}
