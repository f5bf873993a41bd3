#include "app/scripts/SessionScriptCommands.h"

#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/SessionCommands.h"

using namespace bw::scriptcore;

namespace {

// --- document files: open, revert, close, change_file, save, save_as ---

constexpr ScriptCommandDecl kDocumentFileCommands[] = {
    {.name = "save", .type = kRecordSaveDocument, .flags = kRecordNeedsDocument},
    {.name = "save_as", .type = kRecordSaveDocumentAs, .flags = kRecordNeedsDocument},
    {.name = "brushwerk5_open",
     .variant = true,
     .second_name = "open",
     .type = kRecordOpenDocument,
     .flags = kRecordFlag1 | kRecordFlag200,
     .play_options = kPlaySwitchesDocument},
};

// Closing, changing to a named document and reverting are their fields: the
// name, or nothing.
constexpr ScriptField kDocumentNameFields[] = {{.type = ScriptFieldType::kString, .label = 93}};
constexpr ScriptCommandDecl kDocumentNameCommands[] = {
    {.name = "close",
     .type = kRecordCloseDocument,
     .flags = kRecordNeedsDocument,
     .play_options = kPlaySwitchesDocument},
    {.name = "change_file",
     .type = kRecordChangeFile,
     .flags = kRecordFlag1,
     .play_options = kPlaySwitchesDocument,
     .fields = kDocumentNameFields},
    {.name = "revert", .type = kRecordRevertDocument, .flags = kRecordNeedsDocument},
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

// The artist, a called script, a note, the older scripts' marker and the
// version are their fields (session_field_commands()).

constexpr ScriptCommandDecl kSessionCommands[] = {
    {.name = "start_time", .type = kRecordStartTime, .flags = kRecordFlag1 | kRecordInsideStroke},
    {.name = "end_time", .type = kRecordEndTime, .flags = kRecordFlag1 | kRecordInsideStroke},
    {.name = "playback_reference_rectangle",
     .type = kRecordReferenceRectangle,
     .flags = kRecordNeedsDocument | kRecordInsideStroke},
    {.name = "start_random",
     .type = kRecordStartRandom,
     .flags = kRecordFlag1 | kRecordInsideStroke},
    {.name = "view_rot_angle", .type = kRecordViewRotation, .flags = kRecordNeedsDocument},
};

bool parse_session_command(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  int16_t error = 0;
  if (parse_session_command_line(line->line, record, &error)) return true;
  line->error = error;
  return false;
}
bool print_session_command(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_session_command_record(bytes, size, &text)) return false;
  lines->push_back(text);
  return true;
}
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
  register_script_commands(kSessionCommands, {.parse = &parse_session_command,
                                              .print = &print_session_command,
                                              .describe = &describe_session_command_record,
                                              .play = &play_session_command});
  register_script_commands(session_field_commands(), {.play = &play_session_command});
}
