#include "app/menus/MenuDispatch.h"

#include <array>
#include <utility>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuBuilder.h"
#include "app/scripts/ScriptPaletteCommands.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/LanguageSelection.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXBundle.h"
#include "platform/os/url.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/menus.h"
#include "rip/FixedMath.h"

namespace Quarn::Brushwerk::Menus {
namespace {

constexpr int32_t kLargestScale = 16 << 16;
// The documents folder, where a template opens as a new document.
constexpr int kDocumentsFolderKind = 3;
constexpr int16_t kHelpUrlTable = 601;
constexpr int16_t kClassroomTable = 400;

// Items of the application menu and of menu 133.
enum AppMenuItem : int16_t { kAppWelcomeItem = 1, kAppPreferencesItem = 3, kAppUpdatesItem = 4 };
enum ZoomMenuItem : int16_t {
  kScriptByKeyItem = 1,
  kZoomInItem = 2,
  kZoomInOtherItem = 3,
  kZoomOutItem = 4
};

int32_t smallest_scale() {
  return fix_ratio(1, 100);
}

// Runs `action` when the current tool lets the document change; the tool
// is resumed however the action ends.
template <class Action>
void with_tool_suspended(Action&& action) {
  ToolSuspendScope suspend;
  if (suspend.suspend_for_change()) std::forward<Action>(action)();
}

// The handler of a table command, as a menu item of no menu runs it.
void run_command_handler(const char* key) {
  if (const CommandRecord* r = find_command_record(key))
    r->handler(CommandCall{r->key, r->command, nullptr, 0, 0});
}

bool run_property_item(int16_t menu_id, int16_t item, uint16_t modifiers) {
  using namespace bw::platform;
  MenuRef menu = GetMenuHandle(menu_id);
  if (menu == nullptr) return false;
  std::array<uint8_t, 4> bytes{};
  uint32_t size = 0;
  if (GetMenuItemProperty(menu, uint16_t(item), kCommandPropertyCreator, kCommandPropertyTag, bytes,
                          &size) != kMenuNoErr ||
      size != bytes.size())
    return false;
  const CommandRecord* record = find_command_record_by_number(
      uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
  if (record == nullptr) return true;
  if (CommandCapture capture = command_capture()) {
    capture(menu_id, item);
    return true;
  }
  if (!IsMenuItemEnabled(menu, 0) || !IsMenuItemEnabled(menu, uint16_t(item))) return true;
  const int32_t selection = int32_t(uint32_t(uint16_t(menu_id)) << 16 | uint16_t(item));
  ExecuteCommandByKey(record->key, selection, int16_t(modifiers));
  return true;
}

// The quit goes the way of the system's: an Apple event the event loop
// takes outside the menu's dispatch, where the save questions may be
// asked and a cancel keeps everything running.
void send_quit_event() {
  bw::platform::AppleEvent quit;
  quit.event_class = 0x61657674;  // 'aevt'
  quit.event_id = kQuitApplicationCommand;
  bw::platform::AESend(bw::platform::CurrentProcessSerialNumber(), quit);
}

void run_application_menu_item(int16_t item) {
  if (bw::platform::GetMenuItemCommandID(bw::platform::GetMenuHandle(kAppMenuId), uint16_t(item)) ==
      kQuitApplicationCommand) {
    send_quit_event();
    return;
  }
  // The welcome page and the preferences are the commands their owners
  // give the table.
  switch (item) {
    case kAppWelcomeItem:
      with_tool_suspended([] { run_command_handler("MenuHelp|Welcome"); });
      break;
    case kAppPreferencesItem:
      with_tool_suspended([] { run_command_handler("MenuPreferences|General"); });
      break;
    case kAppUpdatesItem:
      run_command_handler("MenuHelp|CheckForUpdates");
      break;
    default:
      break;
  }
}

void zoom_current_view(bool in) {
  EditArea* area = current_edit_area();
  canvas* c = area != nullptr ? area->document : nullptr;
  if (c == nullptr) return;
  const int32_t scale = in ? zoomed_in_scale(c->view_scale) : zoomed_out_scale(c->view_scale);
  if (scale == 0) return;
  set_canvas_view_scale(c, scale);
  canvas_view_changed(c);
}

void run_zoom_menu_item(int16_t item) {
  switch (item) {
    case kScriptByKeyItem:
      // The player locks the menus while the script plays.
      with_tool_suspended([] { play_script_by_letter(); });
      break;
    case kZoomInItem:
    case kZoomInOtherItem:
      zoom_current_view(true);
      break;
    case kZoomOutItem:
      zoom_current_view(false);
      break;
    default:
      break;
  }
}

void run_help_menu_item(int16_t item) {
  // Two keys may share an index: the later key in map order wins.
  const std::wstring* key = nullptr;
  for (const auto& [k, index] : menu_dispatch_globals().help_menu_items)
    if (index == item) key = &k;
  if (key == nullptr) return;
  if (*key == L"MenuHelp|Tech_Support")
    run_command_handler("MenuHelp|TechSupport");
  else if (*key == L"MenuHelp|Guidebook")
    run_command_handler("MenuHelp|GettingStarted");
  else if (*key == L"MenuHelp|Tutorials")
    open_indexed_url(kHelpUrlTable, 3, true);
  else if (*key == L"MenuHelp|The_Quarn_Classroom")
    open_classroom_page();
  else if (*key == L"MenuHelp|Show_Tooltips") {
    run_command_handler("MenuHelp|Show_Tooltips");
    set_menu_item_wide_text(bw::platform::HelpMenu(), uint16_t(item), tooltips_menu_label());
  } else if (*key == L"MenuHelp|Welcome")
    run_command_handler("MenuHelp|Welcome");
}

void run_keyed_menu_item(int16_t menu_id, int16_t item) {
  with_tool_suspended([&] {
    const int16_t strokes = menu_item_for_key("MenuBrushPalette|Strokes").id;
    if (strokes > 0 && strokes == menu_id) Tools::select_stroke_item(item, true);
    const int16_t templates = menu_item_for_key("MenuFile|Open_Template").id;
    if (templates > 0 && templates == menu_id) open_template_item(item);
  });
}

void dispatch(int16_t menu_id, int16_t item, uint16_t modifiers, palette_obj* palette) {
  using namespace bw::platform;
  if (const CommandMenuRecord* record = find_command_menu(menu_id)) {
    if (IsMenuItemEnabled(record->menu, 0) && IsMenuItemEnabled(record->menu, uint16_t(item)))
      run_command_menu_item(record, item, int16_t(modifiers), palette);
    return;
  }
  if (run_property_item(menu_id, item, modifiers)) return;
  if (menu_id == kAppMenuId) {
    run_application_menu_item(item);
  } else if (menu_id == kZoomMenuId) {
    run_zoom_menu_item(item);
  } else if (menu_id == kHelpMenuId) {
    run_help_menu_item(item);
  } else {
    run_keyed_menu_item(menu_id, item);
  }
}

std::string wide_to_utf8(const std::wstring& text) {
  return TVXStringUTF8(text).UTF8CString();
}

}  // namespace

MenuDispatchGlobals& menu_dispatch_globals() {
  static MenuDispatchGlobals g;
  return g;
}

int32_t zoomed_in_scale(int32_t scale) {
  if (scale >= kLargestScale) return 0;
  const int64_t next = int64_t(scale) * 10 / 9;
  return next > kLargestScale ? kLargestScale : int32_t(next);
}

int32_t zoomed_out_scale(int32_t scale) {
  const int32_t smallest = smallest_scale();
  if (scale <= smallest) return 0;
  const int64_t next = int64_t(scale) * 9 / 10;
  return next < smallest ? smallest : int32_t(next);
}

void handle_menu_selection(int32_t choice, uint16_t modifiers, palette_obj* palette) {
  const int16_t menu_id = int16_t(uint32_t(choice) >> 16);
  const int16_t item = int16_t(choice & 0xFFFF);
  // Out before the command runs: a dialog it opens would show the title
  // lit above it until it closed.
  bw::platform::HiliteMenu(0);
  dispatch(menu_id, item, modifiers, palette);
  draw_menu_bar_if_dirty();
  reserve_tile_memory();
}

void open_template_item(int16_t item) {
  const auto& list = menu_dispatch_globals().templates_list;
  if (item < 1 || size_t(item) > list.size()) return;
  open_template_file(list[size_t(item) - 1].path);
}

void open_template_file(const std::string& path) {
  canvas* before = get_current_picture();
  bw::views::open_file_in_window(path);
  canvas* opened = get_current_picture();
  if (opened == nullptr || opened == before) return;
  TVXStringUTF8 base;
  if (!localized_string(1, 6, &base)) base = "Untitled";
  const std::string name =
      std::string(base.UTF8CString()) + "-" + std::to_string(take_new_picture_number());
  TVXStringUTF8 folder;
  GetContentFolders().GetFolderPath(kDocumentsFolderKind, folder);
  set_picture_name(opened, TVXStringUTF8(name));
  set_picture_path(opened, std::string(folder.UTF8CString()) + name);
  MarkDocumentChanged(opened, false);
  update_picture_window_title(opened);
}

bool open_url(const std::string& url) {
  std::string escaped;
  for (char c : url) {
    if (c == ' ')
      escaped += "%20";
    else
      escaped += c;
  }
  return !escaped.empty() && bw::platform::OpenURLWithDefaultApplication(escaped) == 0;
}

bool open_url_or_resource(const std::string& text, bool online) {
  std::string url;
  if (online) {
    url = text;
    substitute_language_code(&url);
  } else {
    TVXStringUTF8 found;
    TVXStringUTF8 name;
    name.SetUTF8(text.c_str());
    if (!text.empty() && FindBundleResourcePath(name, found)) {
      // A file URL names the path's bytes; a blank is escaped by open_url.
      url = std::string("file://") + found.UTF8CString();
    }
  }
  return !url.empty() && open_url(url);
}

bool open_indexed_url(int16_t table, int16_t index, bool online) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) return false;
  return open_url_or_resource(text.UTF8CString(), online);
}

bool open_string_table_url(const std::wstring& section, const std::wstring& key, bool online) {
  const StringTables& tables = GetStringTables();
  if (!tables.Contains(section, key)) return false;
  return open_url_or_resource(wide_to_utf8(tables.Lookup(section, key)), online);
}

bool open_classroom_page() {
  TVXStringUTF8 text;
  if (!localized_string(kClassroomTable, 57, &text)) return false;
  return open_url(text.UTF8CString());
}

void reset_menu_dispatch_for_tests() {
  menu_dispatch_globals() = MenuDispatchGlobals{};
}

}  // namespace Quarn::Brushwerk::Menus
