#include "app/scripts/SessionScriptCommands.h"

#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/SessionCommands.h"

using namespace bw::scriptcore;

namespace {

// --- document files: open, revert, close, change_file, save, save_as ---

// Opening: the answer to the question about the file's vector paths, which
// only "brushwerk5_open" writes and a record holds by its flags, then the
// path as written.
constexpr ScriptField kOpenFields[] = {
    {.name = "convert_paths",
     .type = ScriptFieldType::kFlaggedInt16,
     .minimum = 0,
     .maximum = 2,
     .refuse = true,
     .label = 435},
    {.type = ScriptFieldType::kString, .label = 93},
};

// Closing, changing to a named document, reverting, saving and saving under
// a name are their fields: the name (a path), its format (an item of the
// save formats' menu) and the save's flags, or nothing (after "save" nothing
// is read).
constexpr ScriptField kDocumentNameFields[] = {{.type = ScriptFieldType::kString, .label = 93}};
constexpr ScriptField kSaveFields[] = {
    {.type = ScriptFieldType::kUnreadRest, .shown = ScriptFieldShown::kHidden}};
constexpr ScriptField kSaveAsFields[] = {
    {.type = ScriptFieldType::kString, .label = 93},
    {.name = "type",
     .minimum = -32767,
     .maximum = 32767,
     .shown = ScriptFieldShown::kMenu,
     .choices = 12,
     .display_code = 6},
    {.name = "flags", .minimum = -32767, .maximum = 32767, .label = 95},
};
constexpr ScriptCommandDecl kDocumentNameCommands[] = {
    script_command(kRecordOpenDocument, kOpenFields),
    script_command(kRecordCloseDocument),
    script_command(kRecordChangeFile, kDocumentNameFields),
    script_command(kRecordRevertDocument),
    script_command(kRecordSaveDocument, kSaveFields),
    script_command(kRecordSaveDocumentAs, kSaveAsFields),
};

bool play_document_file(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_document_file_record(bytes, size);
}

// --- session commands: times, artist, version, random state, called scripts ---

bool play_session_command(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_session_command_record(bytes, size);
}

}  // namespace

void register_session_script_commands() {
  register_script_commands(kDocumentNameCommands, {.play = &play_document_file});
  register_script_commands(session_field_commands(), {.play = &play_session_command});
}
