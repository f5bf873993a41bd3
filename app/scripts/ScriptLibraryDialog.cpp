#include "app/scripts/ScriptLibraryDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/UpwardCalls.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/SessionCommands.h"
#include "app/services/Alerts.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/LibraryFileChooser.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;

namespace {

constexpr uint32_t kLibraryChainFirst = 0x52454353;   // 'RECS'
constexpr uint32_t kLibraryChainNext = 0x52454343;    // 'RECC'
constexpr uint32_t kLibraryPreviewType = 0x53455350;  // 'SESP'
constexpr int kInfoRecordsRead = 6;

bool library_is_session_file() {
  return player_state().current_library_kind == ScriptLibraryKind::kSessionFile;
}

bool signed_less(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<int8_t>(a[i]);
    const auto y = static_cast<int8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The chain's bytes: its first resource and the continuations that follow
// it without a gap in the ids, as playback reads them.
int32_t resource_chain_size(TVXResourceMap* map, TVXResource* first) {
  int64_t bytes = first->Size();
  for (int32_t id = int32_t(first->Id()) + 1; id <= INT16_MAX; ++id) {
    TVXResource* r = nullptr;
    if (map->Get(kLibraryChainNext, int16_t(id), &r, true) != kVXNoErr || r == nullptr) break;
    bytes += r->Size();
    r->Release();
  }
  return int32_t(std::min<int64_t>(bytes, INT32_MAX));
}

}  // namespace

void store_blank_resource_preview(int16_t file, int16_t id, const std::string& name) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return;
  void* block = VXMemMgr::NewPtr(uint32_t(kPreviewBytes));
  if (block == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(block);
  std::memset(bytes, 0, 8);
  bw::platform::StoreBE16(bytes + 4, uint16_t(kPreviewSide));
  bw::platform::StoreBE16(bytes + 6, uint16_t(kPreviewSide));
  std::memset(bytes + 8, 0xFF, kPreviewBytes - 8);
  TVXString255 title;
  title = name;
  auto* preview = new (std::nothrow)
      TVXResource(block, uint32_t(kPreviewBytes), id, kLibraryPreviewType, title);
  if (preview == nullptr) {
    VXMemMgr::DisposePtr(block);
    return;
  }
  if (map->Add(preview) == kVXNoErr && map->WriteResource(preview) == kVXNoErr)
    map->Detach(preview);
  preview->Release();
}

void store_blank_session_preview(SessionDataFile* file, int16_t entry) {
  auto blank = std::make_unique<SessionPreview>();
  make_document_preview(nullptr, blank.get());
  write_session_preview(file, entry, *blank);
  flush_session_head(file);
}

std::vector<LibraryScript> library_scripts() {
  std::vector<LibraryScript> out;
  if (library_is_session_file()) {
    SessionDataFile* file = script_library_session_file();
    if (file == nullptr) return out;
    for (int16_t n = 0; n < session_entry_count(file); ++n) {
      LibraryScript s;
      s.id = session_entry_by_number(file, n);
      uint8_t name[32] = {};
      get_session_entry_name(file, s.id, name);
      s.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
      s.size = get_session_entry_length(file, s.id);
      s.being_recorded = (get_session_entry_flags(file, s.id) & kSessionEntryRecording) != 0;
      out.push_back(s);
    }
  } else if (TVXResourceMap* map = ResourceMapOf(script_library_resource_file())) {
    for (int32_t i = 1; i <= map->CountOf(kLibraryChainFirst); ++i) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(kLibraryChainFirst, i, &r, true) != kVXNoErr || r == nullptr) continue;
      LibraryScript s;
      s.id = r->Id();
      s.name.assign(r->Name().Buffer(), r->Name().ByteLength());
      s.size = resource_chain_size(map, r);
      r->Release();
      out.push_back(s);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const LibraryScript& a, const LibraryScript& b) {
    return signed_less(a.name, b.name);
  });
  return out;
}

int16_t find_library_script(const std::string& name) {
  for (const LibraryScript& s : library_scripts())
    if (s.name == name) return s.id;
  return -1;
}

bool read_script_info(int16_t id, ScriptInfo* info) {
  record_stream* stream =
      open_record_stream(player_state().current_library_kind, id, PlaybackKind::kLibraryScript);
  bool have_artist = false, have_start = false;
  if (stream != nullptr) {
    for (int i = 0; i < kInfoRecordsRead; ++i) {
      ScriptRecordHeader header;
      if (session_get_bytes(stream, &header, kScriptRecordHeaderBytes, kSwapHeader) != 0) break;
      std::vector<uint8_t> payload;
      if (read_record_payload(stream, header, &payload) != 0) break;
      if (header.type == kRecordArtistName && !payload.empty() &&
          1u + payload[0] <= payload.size()) {
        info->artist.assign(reinterpret_cast<const char*>(payload.data() + 1), payload[0]);
        have_artist = true;
      } else if (header.type == kRecordStartTime && payload.size() >= 14) {
        int16_t* fields[] = {&info->started.year,       &info->started.month,
                             &info->started.day,        &info->started.hour,
                             &info->started.minute,     &info->started.second,
                             &info->started.day_of_week};
        for (int f = 0; f < 7; ++f)
          *fields[f] = static_cast<int16_t>(bw::platform::LoadBE16(payload.data() + 2 * f));
        have_start = true;
      }
    }
    close_record_stream(stream);
    delete stream;
  }
  if (!have_artist || !have_start) {
    Beep(1);
    return false;
  }
  return true;
}

bool delete_library_script(int16_t id) {
  if (library_is_session_file()) {
    SessionDataFile* file = script_library_session_file();
    if (file == nullptr || !delete_session_entry(file, id)) return false;
    flush_session_head(file);
    return true;
  }
  return delete_resource_script(script_library_resource_file(), id);
}

int16_t import_script_into_library(const std::string& path, const std::string& name, bool replace) {
  if (name.empty() || name.size() > 31) return -1;
  const int16_t existing = find_library_script(name);
  if (existing >= 0 && !replace) return -1;
  uint8_t pname[256];
  pname[0] = static_cast<uint8_t>(name.size());
  std::memcpy(pname + 1, name.data(), name.size());
  if (library_is_session_file()) {
    SessionDataFile* file = script_library_session_file();
    record_stream* stream = file != nullptr ? create_session_record_stream(file, false) : nullptr;
    if (stream == nullptr) return -1;
    const int16_t entry = stream->session->entry;
    const bool ok = import_text_script(stream, path);
    finish_record_stream(stream);
    delete stream;
    if (!ok) {
      delete_session_entry(file, entry);
      flush_session_head(file);
      return -1;
    }
    if (existing >= 0) delete_session_entry(file, existing);
    rename_session_entry(file, entry, pname);
    store_blank_session_preview(file, entry);
    return entry;
  }
  const int16_t library = script_library_resource_file();
  record_stream* stream =
      library > 0 ? create_chain_record_stream(ChainKind::kScriptFromText, library) : nullptr;
  if (stream == nullptr) return -1;
  const bool ok = import_text_script(stream, path);
  finish_record_stream(stream);
  const int16_t id = stream->first_id;
  if (!ok) {
    discard_record_stream(stream);
    delete stream;
    return -1;
  }
  delete stream;
  if (existing >= 0) delete_resource_script(library, existing);
  TVXResourceMap* map = ResourceMapOf(library);
  TVXResource* first = nullptr;
  if (map != nullptr && map->Get(kLibraryChainFirst, id, &first, false) == kVXNoErr &&
      first != nullptr) {
    TVXString255 title;
    title = name;
    first->SetInfo(id, &title);
    first->Release();
  }
  store_blank_resource_preview(library, id, name);
  if (map != nullptr) map->Update();
  return id;
}

bool export_library_script(int16_t id, const std::string& path) {
  record_stream* stream =
      open_record_stream(player_state().current_library_kind, id, PlaybackKind::kLibraryScript);
  if (stream == nullptr) return false;
  const bool ok = export_script_to_file(stream, path, true);
  close_record_stream(stream);
  delete stream;
  if (ok) {
    bw::platform::FinderInfo info;
    info.type = 0x54455854;     // 'TEXT'
    info.creator = 0x74747874;  // 'ttxt'
    bw::platform::WriteFinderInfo(path, info);
  }
  return ok;
}

// --- The dialog -------------------------------------------------------------

namespace script_library_dialog_detail {

namespace bp = bw::platform;

constexpr int16_t kLibraryDialog = 57;
constexpr int16_t kInfoDialog = 84;
constexpr int16_t kAlertNoDialog = 217;
constexpr int16_t kItemChoose = 1, kItemDone = 2, kItemDelete = 3, kItemInfo = 4,
                  kItemOpenLibrary = 5, kItemList = 6, kItemFileName = 7, kItemImport = 8,
                  kItemExport = 9, kItemSize = 11;
constexpr int16_t kOpenLibraryPrompt = 179, kImportPrompt = 240, kExportPrompt = 231;
constexpr uint32_t kSessionFileType = 0x4B345344;      // 'K4SD'
constexpr uint32_t kResourceLibraryType = 0x56555245;  // 'VURE'
constexpr uint32_t kLibraryCreator = 0x515A5043;       // 'QZPC'

// Where the dialog's file dialogs (another library, import, export) last
// were: each starts there.
FolderRef& script_files_folder() {
  static FolderRef folder;
  return folder;
}
constexpr int16_t kAutomaticSessionName = 533;

struct DialogState {
  std::vector<LibraryScript> scripts;
  int16_t choose_title = -1;
  // The script selected when an item closed the dialog for its own.
  int16_t selected_id = -1;
  std::string selected_name;
};

int16_t automatic_session_entry() {
  const record_stream* stream = recording_state().session_stream;
  return stream != nullptr && stream->session != nullptr ? stream->session->entry : int16_t(-1);
}

std::string display_name(const LibraryScript& script) {
  if (library_is_session_file() && script.id == automatic_session_entry())
    return localized_string_or(1, kAutomaticSessionName, "Current Session").ToStdString();
  std::string shown;
  if (CStringSubstitution* names = GetStringSubstitution();
      names != nullptr && names->Resolve(script.name, shown))
    return shown;
  return script.name;
}

const LibraryScript* selected(const bp::ModalDialog& dialog, const DialogState& state) {
  const bp::DialogChoice* list = const_cast<bp::ModalDialog&>(dialog).FindChoice(kItemList);
  if (list == nullptr || list->chosen < 0 || size_t(list->chosen) >= state.scripts.size())
    return nullptr;
  return &state.scripts[size_t(list->chosen)];
}

void set_enabled(bp::ModalDialog& dialog, int16_t item, bool on) {
  if (bp::DialogItem* i = dialog.Find(item)) i->enabled = on;
}

// The items that depend on the selection.
void update_items(bp::ModalDialog& dialog, const DialogState& state) {
  const LibraryScript* s = selected(dialog, state);
  bool choose = false, others = false;
  if (s != nullptr) {
    if (!library_is_session_file())
      choose = others = state.choose_title == -1;
    else if (s->being_recorded)
      choose = state.choose_title != -1;
    else
      choose = others = true;
  }
  set_enabled(dialog, kItemChoose, choose);
  set_enabled(dialog, kItemDelete, others);
  set_enabled(dialog, kItemInfo, others);
  set_enabled(dialog, kItemExport, others);
  if (bp::DialogItem* size = dialog.Find(kItemSize))
    size->text = s != nullptr ? std::to_string(s->size) : "---";
}

void fill_list(bp::ModalDialog& dialog, DialogState& state) {
  state.scripts = library_scripts();
  bp::DialogChoice* list = dialog.FindChoice(kItemList);
  list->texts.clear();
  for (const LibraryScript& s : state.scripts) list->texts.push_back(display_name(s));
  list->chosen = -1;
  update_items(dialog, state);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto& state = *static_cast<DialogState*>(data);
  const LibraryScript* s = selected(dialog, state);
  if (item == kItemDelete && s != nullptr) {
    delete_library_script(s->id);
    fill_list(dialog, state);
    return;
  }
  if (item == kItemInfo && s != nullptr) show_script_info(s->id, display_name(*s));
  // These close the dialog for one of their own; it opens again after.
  if (item == kItemOpenLibrary || item == kItemImport || (item == kItemExport && s != nullptr)) {
    state.selected_id = s != nullptr ? s->id : int16_t(-1);
    state.selected_name = s != nullptr ? s->name : std::string();
    dialog.end_item = item;
    return;
  }
  update_items(dialog, state);
}

// Item 5: another library file, or a new one, opened as the current
// library (a session data file of under 1,000 bytes is made anew by the
// opener, so a new one of that type becomes an empty session file).
void open_another_library(const DialogState& state) {
  std::string path;
  uint32_t type = 0;
  const bool resources_too = state.choose_title == -1;
  if (!choose_or_create_library_file(
          localized_string_or(1, kOpenLibraryPrompt, "Open Script Library").ToStdString(), &path,
          &type, resources_too ? kResourceLibraryType : kSessionFileType,
          resources_too ? kSessionFileType : 0, kLibraryCreator, &script_files_folder()))
    return;
  if (type == 0) file_type_of_file(path, &type);
  open_script_library(path, type == kSessionFileType);
}

// Item 8: a text file made a new script, named in dialog 58 (its file name
// proposed); a name another script has replaces it when the user takes the
// alert's first button, else the name is asked again.
void import_text(DialogState&) {
  std::string path;
  uint32_t type = 0;
  if (!run_nav_get_file(&path, &type,
                        localized_string_or(1, kImportPrompt, "Import Script").ToStdString(),
                        {bw::platform::FourCC("TEXT")}, nullptr, nullptr, &script_files_folder()))
    return;
  std::string proposal = path.substr(path.find_last_of('/') + 1);
  for (;;) {
    std::string name;
    if (!ask_script_name(&name, true, &proposal)) return;
    const bool exists = find_library_script(name) >= 0;
    if (exists && run_stop_alert(kAlertReplaceScript) != 1) {
      proposal = name;
      continue;
    }
    import_script_into_library(path, name, exists);
    return;
  }
}

// Item 9: the selected script written as text where the user says.
void export_text(const DialogState& state) {
  if (state.selected_id < 0) return;
  std::string path;
  const std::string proposal = !state.selected_name.empty()
                                   ? state.selected_name
                                   : localized_string_or(1, 6, "Untitled").ToStdString();
  if (!run_nav_put_file(&path, localized_string_or(1, kExportPrompt, "Export Script").ToStdString(),
                        proposal, nullptr, nullptr, bw::platform::FourCC("TEXT"),
                        &script_files_folder()))
    return;
  export_library_script(state.selected_id, path);
}

std::string library_file_name() {
  if (!library_is_session_file()) return std::string();
  const SessionDataFile* file = script_library_session_file();
  if (file == nullptr) return std::string();
  const size_t slash = file->path.find_last_of('/');
  return slash == std::string::npos ? file->path : file->path.substr(slash + 1);
}

}  // namespace script_library_dialog_detail

void reset_script_library_dialog_for_tests() {
  script_library_dialog_detail::script_files_folder() = FolderRef{};
}

int16_t run_script_library_dialog(int16_t choose_title, int16_t window_title) {
  namespace d = script_library_dialog_detail;
  namespace bp = bw::platform;
  for (;;) {
    d::DialogState state;
    state.choose_title = choose_title;
    bp::ModalDialog dialog;
    dialog.resource_id = d::kLibraryDialog;
    if (window_title == 157 || window_title == 158)
      dialog.title = localized_string_or(400, window_title, "Scripts").ToStdString();
    const std::string choose = choose_title != -1
                                   ? localized_string_or(1, choose_title, "Choose").ToStdString()
                                   : "Choose";
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemChoose, bp::DialogItemKind::kButton, choose));
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemDone, bp::DialogItemKind::kButton, "Done"));
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemDelete, bp::DialogItemKind::kButton, "Delete"));
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemInfo, bp::DialogItemKind::kButton, "Info"));
    dialog.items.push_back(bw::platform::make_dialog_item(
        d::kItemOpenLibrary, bp::DialogItemKind::kButton, "Open Library"));
    dialog.items.push_back(bw::platform::make_dialog_item(
        d::kItemFileName, bp::DialogItemKind::kStaticText, d::library_file_name()));
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemImport, bp::DialogItemKind::kButton, "Import"));
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemExport, bp::DialogItemKind::kButton, "Export"));
    dialog.items.push_back(
        bw::platform::make_dialog_item(d::kItemSize, bp::DialogItemKind::kStaticText, "---"));
    bp::DialogChoice list;
    list.number = d::kItemList;
    dialog.choices.push_back(list);
    d::fill_list(dialog, state);
    dialog.item_hit = &d::item_hit;
    dialog.item_hit_data = &state;
    menus_enabled_changed(false);
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    menus_enabled_changed(true);
    if (result == bp::ModalDialogResult::kUnavailable) {
      show_document_alert(d::kAlertNoDialog);
      return -1;
    }
    switch (dialog.end_item) {
      case d::kItemOpenLibrary:
        d::open_another_library(state);
        continue;
      case d::kItemImport:
        d::import_text(state);
        continue;
      case d::kItemExport:
        d::export_text(state);
        continue;
      default:
        break;
    }
    if (result != bp::ModalDialogResult::kConfirmed) return -1;
    // The runner's answer is checked as the live items were: a choice the
    // dialog would not have let the user confirm gives nothing.
    d::update_items(dialog, state);
    const LibraryScript* s = d::selected(dialog, state);
    if (s == nullptr || !dialog.Find(d::kItemChoose)->enabled) return -1;
    return s->id;
  }
}

void show_script_info(int16_t id, const std::string& display_name) {
  namespace d = script_library_dialog_detail;
  namespace bp = bw::platform;
  ScriptInfo info;
  if (!read_script_info(id, &info)) return;  // it beeped
  int32_t size = 0;
  for (const LibraryScript& s : library_scripts())
    if (s.id == id) size = s.size;
  const ScriptDateTime& t = info.started;
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  bp::ModalDialog dialog;
  dialog.resource_id = d::kInfoDialog;
  dialog.items.push_back(bw::platform::make_dialog_item(1, bp::DialogItemKind::kButton, "OK"));
  dialog.items.push_back(
      bw::platform::make_dialog_item(3, bp::DialogItemKind::kStaticText, display_name));
  dialog.items.push_back(
      bw::platform::make_dialog_item(4, bp::DialogItemKind::kStaticText, std::to_string(size)));
  dialog.items.push_back(
      bw::platform::make_dialog_item(5, bp::DialogItemKind::kStaticText, info.artist));
  dialog.items.push_back(bw::platform::make_dialog_item(6, bp::DialogItemKind::kStaticText, date));
  if (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kUnavailable)
    show_document_alert(d::kAlertNoDialog);
}
