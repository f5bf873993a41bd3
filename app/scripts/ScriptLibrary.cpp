#include "app/scripts/ScriptLibrary.h"

#include "app/scripts/SessionDataFile.h"

namespace {

struct ScriptLibrary {
  int16_t resource_file = 0;
  SessionDataFile* session_file = nullptr;
};

ScriptLibrary& library() {
  static ScriptLibrary l;
  return l;
}

}  // namespace

void set_script_library_resource_file(int16_t reference) {
  library().resource_file = reference;
  player_state().current_library_kind = ScriptLibraryKind::kResourceFile;
}

void set_script_library_session_file(SessionDataFile* file) {
  library().session_file = file;
  player_state().current_library_kind = ScriptLibraryKind::kSessionFile;
}

SessionDataFile* script_library_session_file() {
  return library().session_file;
}

record_stream* open_record_stream(ScriptLibraryKind kind_of_library, int16_t id,
                                  PlaybackKind kind) {
  if (kind_of_library == ScriptLibraryKind::kSessionFile) {
    if (library().session_file == nullptr) return nullptr;
    return open_session_record_stream(library().session_file, id);
  }
  if (library().resource_file == 0) return nullptr;
  const ChainKind chain = kind == PlaybackKind::kLook ? ChainKind::kLook : ChainKind::kScript;
  return open_chain_record_stream(chain, library().resource_file, id);
}

void reset_script_library_for_tests() {
  library() = ScriptLibrary{};
}
