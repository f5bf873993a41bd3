#include "app/scripts/scripts_wiring.h"

#include <vector>

#include "app/brushes/VariantFileSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandTable.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/LookScripts.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptList.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/SessionScriptCommands.h"
#include "platform/os/seams.h"

using namespace bw::scriptcore;

namespace {

// Saved suspended flags of the document's nested suspensions.
std::vector<bool>& suspensions() {
  static std::vector<bool> saved;
  return saved;
}

void document_suspend(bool suspend) {
  if (suspend) {
    suspensions().push_back(suspend_script_recording());
    return;
  }
  if (suspensions().empty()) return;
  restore_script_recording(suspensions().back());
  suspensions().pop_back();
}

}  // namespace

void install_scripts_services() {
  // The document files play the open, revert, close and save records.
  bw::seams::register_table<DocumentFileScriptServices>("DocumentFileScriptServices", "fileio");
  bw::seams::register_table<DocumentWindowScriptServices>("DocumentWindowScriptServices", "fileio");
  DocumentScriptServices document;
  document.write_script_field = [](const void* data, int32_t size, int16_t kind) {
    WriteScriptField(data, size, kind);
  };
  document.suspend_recording = &document_suspend;
  document.record_simple_command = [](int16_t type) { record_simple_command(type); };
  document.clear_refused_record = [] { player_state().record_refused = 0; };
  document.map_playback_point = &map_playback_point;
  document.map_playback_rect = [](QDRect* r) {
    map_playback_rect(&r->left, &r->top, &r->right, &r->bottom);
  };
  document.script_playing = &script_is_playing;
  document.request_playback_stop = &request_playback_stop;
  bw::seams::install(document);
  bw::seams::install(make_script_player_services());
  // While a script plays, leaving a variant writes nothing.
  bw::seams::install(BrushPlaybackServices{&script_is_playing});
  // The looks library plays, writes and prints its looks through the scripts.
  bw::seams::install(make_look_script_services());
  bw::seams::install(make_look_text_services());
  register_session_script_commands();
}

void reset_scripts_for_tests() {
  reset_record_streams_for_tests();
  reset_script_registry_for_tests();
  reset_script_command_state();
  reset_script_text_for_tests();
  reset_player_for_tests();
  reset_document_file_scripts_for_tests();
  reset_script_library_for_tests();
  reset_script_list_for_tests();
  reset_script_library_dialog_for_tests();
  reset_session_files_for_tests();
  reset_opening_state_writers_for_tests();
  suspensions().clear();
}
