#include "app/menus/WindowMenu.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "app/brushes/CloneState.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PendingUpdates.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/formats/MovieCloneSource.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MenuModel.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/menus.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Menus {
namespace window_menu {

namespace pm = bw::platform;

constexpr size_t kRecordHeaderBytes = 8;
constexpr size_t kMaxNameBytes = 255;
constexpr int16_t kLabelCloneSourceName = 38;

constexpr ScriptField kCloneSourceFields[] = {
    {.type = ScriptFieldType::kString, .label = kLabelCloneSourceName}};

std::wstring document_name(const canvas* document) {
  return document != nullptr ? document->file_name.ToWString() : std::wstring();
}

// The name from the last "." on is the extension.
std::wstring without_extension(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

bool pattern_is_clone_source() {
  const PictureGlobals& g = picture_globals();
  return g.current_pattern != nullptr && g.clone_source == g.current_pattern;
}

void append_named_item(pm::MenuRef menu, const std::wstring& text) {
  // A placeholder first: the text is a name, never an item definition.
  pm::AppendMenuItemText(menu, "x");
  set_menu_item_wide_text(menu, pm::CountMenuItems(menu), text);
}

void rebuild_document_items(const std::vector<EditArea*>& areas) {
  const MenuEntry* entry = find_menu_for_key(kWindowMenuKey);
  const int16_t first = window_menu_state().first_document_item;
  // Before the menu bar recorded the menu's own items nothing is known to
  // be a document item.
  if (entry == nullptr || entry->menu == nullptr || first < 2) return;
  pm::MenuRef menu = entry->menu;
  const uint16_t own = uint16_t(first - 2);
  while (pm::CountMenuItems(menu) > own) pm::DeleteMenuItem(menu, pm::CountMenuItems(menu));
  if (areas.empty()) return;
  pm::AppendMenuItemText(menu, "(-");
  const bool tagged = find_item_data(kSetCurrentImageKey) != nullptr;
  for (EditArea* area : areas) {
    append_named_item(menu, document_name(area->document));
    const uint16_t item = pm::CountMenuItems(menu);
    if (tagged) tag_menu_item_with_command(menu, item, kSetCurrentImageKey);
    pm::CheckMenuItem(menu, item, area == current_edit_area());
  }
}

void append_clone_source_item(pm::MenuRef menu, int16_t id, const std::wstring& text, bool enabled,
                              bool checked) {
  append_named_item(menu, text);
  const uint16_t item = pm::CountMenuItems(menu);
  append_command_menu_item(id, int16_t(item), kSetCloneSourceCommand);
  if (!enabled) pm::DisableMenuItem(menu, item);
  pm::CheckMenuItem(menu, item, checked);
}

void rebuild_clone_source_menu(const std::vector<EditArea*>& areas) {
  const MenuEntry* entry = find_menu_for_key(kCloneSourceMenuKey);
  if (entry == nullptr || entry->id == 0) return;
  const int16_t id = entry->id;
  if (entry->menu != nullptr) pm::DisposeMenu(entry->menu);
  std::wstring title;
  const std::string shown_title =
      get_menu_text(kCloneSourceMenuKey, title) ? WStringToSystemString(title) : std::string();
  pm::MenuRef menu = pm::NewMenu(id, shown_title);
  // Registering the id again drops the bindings of the menu it replaces.
  bind_menu_commands(menu);
  set_menu_for_key(kCloneSourceMenuKey, MenuEntry{menu, id});

  TVXStringUTF8 pattern;
  LoadIndexedStringWide(pattern, kCloneSourceStringTable, kCloneSourcePatternString);
  append_clone_source_item(menu, id, pattern.ToWString(), true, pattern_is_clone_source());
  for (EditArea* area : areas) {
    const canvas* document = area->document;
    const bool frame_stack = document != nullptr && document->frame_stack != nullptr;
    append_clone_source_item(menu, id, without_extension(document_name(document)), !frame_stack,
                             document != nullptr && picture_globals().clone_source == document);
  }
  pm::InsertMenu(menu, pm::kInsertHierarchicalMenu);
  // The underpainting's clone-source choice would refresh here; the
  // underpainting is not built.
}

void update_clone_source_checks() {
  const MenuEntry* entry = find_menu_for_key(kCloneSourceMenuKey);
  if (entry == nullptr || entry->menu == nullptr) return;
  pm::MenuRef menu = entry->menu;
  pm::CheckMenuItem(menu, 1, pattern_is_clone_source());
  const std::vector<EditArea*>& areas = menu_dispatch_globals().open_edit_areas;
  for (size_t k = 0; k < areas.size(); ++k)
    pm::CheckMenuItem(
        menu, uint16_t(k + 2),
        areas[k]->document != nullptr && picture_globals().clone_source == areas[k]->document);
}

// What every change of the clone source to a document does, from the menu
// and from playback alike.
void point_clone_source_at(canvas* document) {
  picture_globals().clone_source = document;
  set_pending_update_flags(kPendingUpdateCloneSource);
  inval_impasto(document);
  clone_source_changed();
  set_movie_clone_source(false);
}

// The characters one at a time, so that one the encoding cannot hold costs
// only itself.
std::string system_name_with_fallback(const std::wstring& name) {
  std::string out;
  for (wchar_t c : name) {
    const std::string encoded = WStringToSystemString(std::wstring(1, c));
    out += encoded.empty() ? std::string("?") : encoded;
  }
  return out;
}

bool play_set_clone_source(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < kRecordHeaderBytes + 1 || size < kRecordHeaderBytes + 1 + bytes[kRecordHeaderBytes])
    return false;
  const std::string_view wanted(reinterpret_cast<const char*>(bytes + kRecordHeaderBytes + 1),
                                bytes[kRecordHeaderBytes]);
  const PlaybackState* playback = player_state().current_playback;
  if (playback != nullptr && playback->kind == PlaybackKind::kMovie && movie_clone_source())
    return true;
  for (const bw::views::OpenDocumentWindow& open : bw::views::document_windows_state().documents) {
    if (open.document == nullptr || open.brush_creator) continue;
    if (clone_source_record_name(open.document) != wanted) continue;
    point_clone_source_at(open.document);
    return true;
  }
  return true;
}

}  // namespace window_menu

using namespace window_menu;

WindowMenuState& window_menu_state() {
  static WindowMenuState state;
  return state;
}

void rebuild_window_menu() {
  if (feature_switch_on("Sketchbook")) return;
  const std::vector<EditArea*>& areas = menu_dispatch_globals().open_edit_areas;
  rebuild_document_items(areas);
  window_menu_documents_rebuilt();
  if (areas.empty()) return;
  rebuild_clone_source_menu(areas);
}

std::string clone_source_record_name(const canvas* document) {
  std::string name = system_name_with_fallback(document_name(document));
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  return name;
}

void record_set_clone_source(const std::string& name) {
  uint8_t text[256] = {};
  const size_t n = std::min(name.size(), kMaxNameBytes);
  text[0] = uint8_t(n);
  std::memcpy(text + 1, name.data(), n);
  record_pstring(kRecordSetCloneSource, text);
}

void set_clone_source_document(canvas* document) {
  if (document == nullptr) return;
  point_clone_source_at(document);
  record_set_clone_source(clone_source_record_name(document));
  notify_data_source_flag(kSourceCloneSourceChoice, false);
  update_clone_source_checks();
  if (tracing_paper_shown())
    for (const bw::views::OpenDocumentWindow& open : bw::views::document_windows_state().documents)
      inval_picture_view(open.document);
}

void choose_clone_source_item(int32_t menu_selection) {
  const int32_t item = menu_selection & 0xFFFF;
  if (item == 1) {
    use_pattern_as_clone_source();
    update_clone_source_checks();
    return;
  }
  const std::vector<EditArea*>& areas = menu_dispatch_globals().open_edit_areas;
  if (item < 2 || size_t(item - 2) >= areas.size()) return;
  set_clone_source_document(areas[size_t(item - 2)]->document);
}

namespace window_menu {

// With a document open, every item of the submenu but a frame stack's: a
// menu update must not enable again what the rebuild disabled.
void enable_clone_source_item(CommandEnableRecord& record) {
  EnableWhenDocumentOpen(record);
  if (!enabler_may_act(record) || record.item < 2) return;
  const std::vector<EditArea*>& areas = menu_dispatch_globals().open_edit_areas;
  if (size_t(record.item - 2) >= areas.size()) return;
  const canvas* document = areas[size_t(record.item - 2)]->document;
  if (document != nullptr && document->frame_stack != nullptr) record.enable = false;
}

}  // namespace window_menu

void register_window_menu_commands() {
  ScriptCommandDecl decl = script_command(kRecordSetCloneSource, kCloneSourceFields);
  decl.entries.play = &play_set_clone_source;
  register_script_command_decl(decl);
  register_command_record({kSetCloneSourceCommand, kSetCloneSourceCommandId,
                           [](const CommandCall& call) {
                             if (call.valid != 0) choose_clone_source_item(call.menu_selection);
                           },
                           &window_menu::enable_clone_source_item});
  // A window's title changes with its document's name and zoom.
  window_title_changed.connect([](canvas*, const TVXStringUTF8&) { rebuild_window_menu(); });
  // A clone click may have made its document the clone source.
  clone_source_clicked.connect(&rebuild_window_menu);
  // A new cycle of clone points names its document source, so that a replay
  // reads the same one.
  clone_cycle_started.connect([](picture* source) {
    for (const EditArea* area : menu_dispatch_globals().open_edit_areas)
      if (area->document != nullptr && static_cast<picture*>(area->document) == source) {
        record_set_clone_source(clone_source_record_name(area->document));
        return;
      }
  });
}

void reset_window_menu_for_tests() {
  window_menu_state() = WindowMenuState{};
}

}  // namespace Quarn::Brushwerk::Menus
