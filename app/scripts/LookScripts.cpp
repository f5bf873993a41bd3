#include "app/scripts/LookScripts.h"

#include <algorithm>
#include <vector>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/LookList.h"
#include "app/brushes/LookText.h"
#include "app/brushes/LooksLibrary.h"
#include "app/brushes/VariantScripts.h"
#include "app/document/model/CurrentFloater.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "platform/os/seams.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;

namespace {

constexpr uint32_t kLookScriptTextType = 0x54455854;  // 'TEXT'
constexpr int16_t kLookScriptVersion = 1;

// The script library as it was, put back when this goes.
class LooksAsScriptLibrary {
 public:
  explicit LooksAsScriptLibrary(int16_t looks_file)
      : kind_(player_state().current_library_kind),
        resource_file_(script_library_resource_file()),
        session_file_(script_library_session_file()) {
    set_script_library_resource_file(looks_file);
  }
  ~LooksAsScriptLibrary() {
    set_script_library_resource_file(resource_file_);
    if (kind_ == ScriptLibraryKind::kSessionFile) set_script_library_session_file(session_file_);
  }
  LooksAsScriptLibrary(const LooksAsScriptLibrary&) = delete;
  LooksAsScriptLibrary& operator=(const LooksAsScriptLibrary&) = delete;

 private:
  ScriptLibraryKind kind_;
  int16_t resource_file_;
  SessionDataFile* session_file_;
};

std::string LookText(int16_t table, int16_t entry, const char* fallback) {
  const TVXStringUTF8 text = localized_string_or(table, entry, fallback);
  const char* bytes = text.UTF8CString();
  return bytes != nullptr ? std::string(bytes) : std::string(fallback);
}

// A looks alert answered by its button, its text (^0) from the general
// messages under the alert's own number.
int16_t AskLookAlert(int16_t id, bool caution) {
  std::string texts[4];
  texts[0] = LookText(1, id, "");
  set_alert_param_texts(texts);
  return caution ? run_caution_alert(id) : run_stop_alert(id);
}

size_t LookNameCharacters(const std::string& name) {
  return size_t(
      std::count_if(name.begin(), name.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

void FreeLookStream(record_stream* s) {
  if (s == nullptr) return;
  close_record_stream(s);
  delete s;
}

// Ends a written chain; false (and nothing of it left) when a chunk could
// not be stored.
bool FinishLookChain(record_stream* s) {
  finish_record_stream(s);
  if ((s->flags & kStreamWriteFailed) == 0) return true;
  discard_record_stream(s);
  FreeLookStream(s);
  return false;
}

void DropLookChain(record_stream* s) {
  discard_record_stream(s);
  FreeLookStream(s);
}

// Settles the name of a new look. When the library already has a look of
// that name, it is to be replaced (without asking when `replace`, else once
// the user confirms: *replaced takes its 'BLKS' id); otherwise, when
// `can_ask`, another name is asked for. False when cancelled or no other
// name can be had.
bool SettleLookName(TVXResourceMap* map, std::string* name, bool can_ask, bool replace,
                    int16_t* replaced) {
  *replaced = 0;
  for (;;) {
    int16_t existing = 0;
    if (!look_script_id(map, *name, &existing)) return true;
    if (replace || AskLookAlert(kAlertReplaceLook, false) == 1) {
      *replaced = existing;
      return true;
    }
    if (!can_ask || !ask_look_name(name)) return false;
  }
}

bool RemoveLookResource(TVXResourceMap* map, uint32_t type, int16_t id) {
  TVXResource* r = nullptr;
  if (map->Get(type, id, &r, false) != kVXNoErr || r == nullptr) return false;
  map->Remove(r);
  r->Release();
  return true;
}

// The look being replaced: its chain from its 'BLKS' id and its pictures.
void RemoveReplacedLook(TVXResourceMap* map, int16_t script_id, const TVXString255& name) {
  RemoveLookResource(map, kLookScriptType, script_id);
  for (int32_t id = int32_t(script_id) + 1;
       id <= INT16_MAX && RemoveLookResource(map, kLookChainType, int16_t(id)); ++id) {
  }
  for (uint32_t type : {kLookPixelsType, kLookPictureType}) {
    TVXResource* r = nullptr;
    while (map->GetByName(type, name, &r, false) == kVXNoErr && r != nullptr) {
      map->Remove(r);
      r->Release();
      r = nullptr;
    }
  }
}

// Names the chain's first chunk; then the look it replaces (a 'BLKS' id,
// 0 for none) goes and the looks file is written. The old look is removed
// only once the new one has its name.
bool NameLookChain(TVXResourceMap* map, const record_stream* s, const std::string& name,
                   int16_t replaced) {
  TVXResource* first = nullptr;
  if (map->Get(s->first_type, s->first_id, &first, false) != kVXNoErr || first == nullptr)
    return false;
  TVXString255 text;
  text.Assign(name.data(), uint32_t(std::min(name.size(), size_t(255))));
  const bool named = first->SetInfo(s->first_id, &text) == kVXNoErr;
  first->Release();
  if (!named) return false;
  if (replaced != 0) RemoveReplacedLook(map, replaced, text);
  return map->WriteResourceFile() == kVXNoErr;
}

// Settles the finished chain's name, names it and hands back its id; on any
// failure the chain is dropped.
bool StoreLookChain(TVXResourceMap* map, record_stream* s, std::string* name, bool ask,
                    bool replace, int16_t* id) {
  int16_t replaced = 0;
  if (!SettleLookName(map, name, ask, replace, &replaced) ||
      !NameLookChain(map, s, *name, replaced)) {
    DropLookChain(s);
    return false;
  }
  if (id != nullptr) *id = s->first_id;
  FreeLookStream(s);
  return true;
}

bool HasLookTarget() {
  if (get_paint_target() != nullptr) return true;
  show_brush_alert(kAlertNoLookTarget);
  return false;
}

void RecordLookInitialState() {
  publish_current_variant();
  record_state_snapshot_all();
}

}  // namespace

void write_look_state(record_stream* stream) {
  stream_simple_command(stream, kRecordIsBrushwerk3);
  ScriptRecordHeader version{kRecordScriptVersionNumber, 0, int32_t(kScriptRecordHeaderBytes + 2)};
  write_session_record(stream, &version, kScriptRecordHeaderBytes, kSwapHeader);
  write_session_record(stream, &kLookScriptVersion, 2, kSwapInt16);
  record_state_snapshot(stream);
}

bool ask_look_name(std::string* name) {
  std::string text = *name;
  if (text.empty()) text = LookText(1, 6, "Untitled");
  for (;;) {
    bw::platform::ModalDialog dialog;
    dialog.resource_id = kLookNameDialog;
    bw::platform::DialogItem field;
    field.number = kLookNameItem;
    field.kind = bw::platform::DialogItemKind::kEditText;
    field.text = text;
    field.select_text = true;
    dialog.items.push_back(field);
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
      return false;
    const bw::platform::DialogItem* answer = dialog.Find(kLookNameItem);
    if (answer == nullptr) return false;
    text = answer->text;
    if (text.empty()) continue;  // OK is dimmed while the field is empty
    if (LookNameCharacters(text) >= kLookNameTooLong) {
      show_brush_alert(kAlertLookNameTooLong);
      continue;
    }
    *name = text;
    return true;
  }
}

bool create_look_from_state(std::string* name, int16_t* id) {
  const int16_t looks_file = looks_file_refnum();
  TVXResourceMap* map = ResourceMapOf(looks_file);
  if (map == nullptr) return false;
  record_stream* s = nullptr;
  {
    LooksAsScriptLibrary library(looks_file);
    s = create_chain_record_stream(ChainKind::kLook, looks_file);
    if (s == nullptr) return false;
    write_look_state(s);
    if (!FinishLookChain(s)) return false;
  }
  if (!ask_look_name(name)) {
    DropLookChain(s);
    return false;
  }
  return StoreLookChain(map, s, name, true, false, id);
}

bool import_look_from_text(std::string* name, const std::string& path, bool ask, bool replace,
                           int16_t* id) {
  const int16_t looks_file = looks_file_refnum();
  TVXResourceMap* map = ResourceMapOf(looks_file);
  if (map == nullptr) return false;
  if (ask && !ask_look_name(name)) return false;
  record_stream* s = nullptr;
  {
    LooksAsScriptLibrary library(looks_file);
    s = create_chain_record_stream(ChainKind::kLook, looks_file);
    if (s == nullptr) return false;
    const bool converted = import_text_script(s, path);
    if (!FinishLookChain(s)) return false;
    if (!converted) {
      DropLookChain(s);
      return false;
    }
  }
  return StoreLookChain(map, s, name, ask, replace, id);
}

bool play_look_script(int16_t looks_file, int16_t script_id) {
  LooksAsScriptLibrary library(looks_file);
  return play_script(script_id, PlaybackKind::kLook);
}

bool export_look_text(int16_t looks_file, int16_t script_id, const std::string& path) {
  record_stream* s = nullptr;
  {
    LooksAsScriptLibrary library(looks_file);
    s = open_record_stream(ScriptLibraryKind::kResourceFile, script_id, PlaybackKind::kLook);
  }
  if (s == nullptr) return false;
  const bool written = export_script_to_file(s, path, false);
  FreeLookStream(s);
  return written;
}

bool save_look() {
  if (!HasLookTarget()) return false;
  std::string name;
  if (!create_look_from_state(&name, nullptr)) return false;
  store_look_thumbnail(name);
  return true;
}

bool import_look() {
  if (!HasLookTarget()) return false;
  bw::platform::FileDialogRequest request;
  request.kind = bw::platform::FileDialogKind::kOpen;
  request.title = LookText(1, 240, "Import Look");
  request.folder = bw::platform::DocumentsDir();
  request.types = {kLookScriptTextType};
  request.selected_type = kLookScriptTextType;
  bw::platform::FileDialogReply reply;
  if (bw::platform::RunFileDialog(request, &reply) != bw::platform::FileDialogOutcome::kChosen ||
      reply.paths.empty())
    return false;
  const std::string& path = reply.paths.front();
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (!import_look_from_text(&name, path, true, false, nullptr)) return false;
  // The picture shows the current document, not the imported look.
  store_look_thumbnail(name);
  return true;
}

bool export_look() {
  if (current_look_name().empty()) return false;
  bw::platform::FileDialogRequest request;
  request.kind = bw::platform::FileDialogKind::kSave;
  request.title = LookText(1, 500, "Export Look");
  request.folder = bw::platform::DocumentsDir();
  request.name = current_look_name();
  request.types = {kLookScriptTextType};
  request.selected_type = kLookScriptTextType;
  bw::platform::FileDialogReply reply;
  if (bw::platform::RunFileDialog(request, &reply) != bw::platform::FileDialogOutcome::kChosen ||
      reply.paths.empty())
    return false;
  return write_look_text(reply.paths.front());
}

LooksScriptServices make_look_script_services() {
  LooksScriptServices looks;
  looks.play_look_script = &play_look_script;
  looks.record_initial_state = &RecordLookInitialState;
  looks.confirm_restore_default_looks = [] {
    return AskLookAlert(kAlertOpenDefaultLooks, true) == 1;
  };
  return looks;
}

LookTextServices make_look_text_services() {
  LookTextServices text;
  text.export_look_text = &export_look_text;
  text.import_look_text = [](int16_t looks_file, const std::string& name, const std::string& path) {
    if (looks_file != looks_file_refnum()) return false;
    std::string look = name;
    return import_look_from_text(&look, path, false, true, nullptr);
  };
  text.confirm_look_edited = [] { return AskLookAlert(kAlertLookEdited, false) == 1; };
  return text;
}
