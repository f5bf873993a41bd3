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

// Opening keeps its own line: its record holds the answer to the paths
// question only by its flags.
constexpr ScriptCommandDecl kDocumentFileCommands[] = {
    script_command(kRecordOpenDocument),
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
    script_command(kRecordCloseDocument),
    script_command(kRecordChangeFile, kDocumentNameFields),
    script_command(kRecordRevertDocument),
    script_command(kRecordSaveDocument, kSaveFields),
    script_command(kRecordSaveDocumentAs, kSaveAsFields),
};

// The variant flag tells "brushwerk5_open" from "open".
bool parse_document_file(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* record) {
  int16_t error = 0;
  if (parse_document_file_line(line->line, variant, record, &error)) return true;
  line->error = error;
  return false;
}
bool print_document_file(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_document_file_record(bytes, size, &text)) return false;
  lines->push_back(text);
  return true;
}
bool play_document_file(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_document_file_record(bytes, size);
}

// --- session commands: times, artist, version, random state, called scripts ---

bool play_session_command(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_session_command_record(bytes, size);
}

}  // namespace

void register_session_script_commands() {
  register_script_commands(kDocumentFileCommands, {.parse = &parse_document_file,
                                                   .print = &print_document_file,
                                                   .describe = &describe_document_file_record,
                                                   .play = &play_document_file});
  register_script_commands(kDocumentNameCommands, {.play = &play_document_file});
  register_script_commands(session_field_commands(), {.play = &play_session_command});
}
