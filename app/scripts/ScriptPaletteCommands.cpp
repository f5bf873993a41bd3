#include "app/scripts/ScriptPaletteCommands.h"

#include <cctype>
#include <string>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/MenuSeams.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/DialogFields.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

constexpr int16_t kAlertFrameIntervalRange = 13;
constexpr uint32_t kLetterWaitTicks = 120;
// Entry 158 of string table 400 titles the library dialog for playing.
constexpr int16_t kPlaybackScriptWindowTitle = 158;
constexpr uint32_t kScriptChainFirst = 0x52454353;  // 'RECS'

struct ScriptPaletteState {
  bool record_with_state = false;
};

ScriptPaletteState& script_palette_state() {
  static ScriptPaletteState state;
  return state;
}

bool name_ends_with_letter(const std::string& name, char letter) {
  if (name.size() < 2 || name[name.size() - 2] != '\\') return false;
  return std::toupper(static_cast<unsigned char>(name.back())) ==
         std::toupper(static_cast<unsigned char>(letter));
}

void set_menus_enabled(bool enabled) {
  menus_enabled_changed(enabled);
}

}  // namespace

bool script_recording_with_state() {
  return script_palette_state().record_with_state;
}

void set_script_recording_with_state(bool with_state) {
  script_palette_state().record_with_state = with_state;
}

bool run_script_options_dialog() {
  namespace bp = bw::platform;
  const PlayerState& p = player_state();
  bp::ModalDialog dialog;
  dialog.resource_id = kScriptOptionsDialog;
  bp::DialogItem with_state;
  with_state.number = 3;
  with_state.kind = bp::DialogItemKind::kCheckBox;
  with_state.checked = script_recording_with_state();
  bp::DialogItem frames = with_state;
  frames.number = 4;
  frames.checked = p.save_frames_on_playback != 0;
  bp::DialogItem interval;
  interval.number = 5;
  interval.kind = bp::DialogItemKind::kEditText;
  interval.text = std::to_string(p.frame_interval_ticks / 6);
  interval.select_text = true;
  dialog.items = {with_state, frames, interval};
  set_menus_enabled(false);
  bool stored = false;
  while (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed) {
    int32_t tenths = 0;
    // Any number outside 1..1000, or no number, keeps the dialog open.
    if (!get_dialog_item_int(dialog.Find(5), &tenths, 1, 0) || tenths < 1 || tenths > 1000) {
      show_document_alert(kAlertFrameIntervalRange);
      continue;
    }
    set_script_options(tenths, dialog.Find(4)->checked);
    set_script_recording_with_state(dialog.Find(3)->checked);
    stored = true;
    break;
  }
  set_menus_enabled(true);
  return stored;
}

int16_t find_script_by_letter(char letter) {
  if (player_state().current_library_kind == ScriptLibraryKind::kSessionFile) {
    SessionDataFile* file = script_library_session_file();
    if (file == nullptr) return -1;
    for (int16_t n = 0; n < session_entry_count(file); ++n) {
      const int16_t index = session_entry_by_number(file, n);
      uint8_t name[32] = {};
      if (!get_session_entry_name(file, index, name)) continue;
      if (name_ends_with_letter(std::string(reinterpret_cast<const char*>(name + 1), name[0]),
                                letter))
        return index;
    }
    return -1;
  }
  TVXResourceMap* map = ResourceMapOf(script_library_resource_file());
  if (map == nullptr) return -1;
  for (int32_t i = 1; i <= map->CountOf(kScriptChainFirst); ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kScriptChainFirst, i, &r, false) != kVXNoErr || r == nullptr) continue;
    const std::string name(r->Name().Buffer(), r->Name().ByteLength());
    const int16_t id = r->Id();
    r->Release();
    if (name_ends_with_letter(name, letter)) return id;
  }
  return -1;
}

bool play_script_by_letter() {
  namespace bp = bw::platform;
  bp::EventRecord key;
  const uint16_t keys = uint16_t((1u << bp::kKeyDownEvent) | (1u << bp::kAutoKeyEvent));
  if (!bp::wait_next_event(keys, kLetterWaitTicks, nullptr, &key) ||
      (key.what != bp::kKeyDownEvent && key.what != bp::kAutoKeyEvent)) {
    Beep(1);
    return false;
  }
  const int16_t id = find_script_by_letter(static_cast<char>(key.message & 0xFF));
  if (id < 0) {
    Beep(1);
    return false;
  }
  record_stream* stream =
      open_record_stream(player_state().current_library_kind, id, PlaybackKind::kLibraryScript);
  return stream != nullptr && start_interactive_playback(stream);
}

bool play_current_script() {
  const int16_t id = run_script_library_dialog(-1, kPlaybackScriptWindowTitle);
  if (id < 0) return false;
  record_stream* stream =
      open_record_stream(player_state().current_library_kind, id, PlaybackKind::kLibraryScript);
  return stream != nullptr && start_interactive_playback(stream);
}

bool toggle_script_recording() {
  ScriptRecordingState& s = recording_state();
  if (s.recording_script) {
    end_recording_stream(s.script_stream, true);
    s.script_stream = nullptr;
    s.recording_script = false;
    return false;
  }
  s.script_stream = begin_recording_stream(script_recording_with_state());
  s.recording_script = s.script_stream != nullptr;
  return s.recording_script;
}

bool script_recording_in_progress() {
  return recording_state().recording_script;
}
