#include "app/scripts/SessionScriptCommands.h"

#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/scripts/ScriptText.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

// A 16-bit parameter record: its header and the value.
constexpr uint32_t kSwitchRecordBytes = 10;

// The switches of owners not built whose text form is the script engine's
// own check-state line ("grain_inverted checked"): their lines are read to
// their records and their records printed, so that a script keeps them
// whole, though they play as not available until the owner is built.
constexpr ScriptCommandDecl kUnbuiltSwitches[] = {
    parameter_command(4),
    parameter_command(151),
};

bool parse_unbuilt_switch(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const ScriptCommandDecl* decl = script_command_decl_named(line->line.substr(0, line->cursor));
  if (decl == nullptr || decl->parameter < 0) return false;
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t value = 0;
  if (!read_check_word(&p, &value) || !expect_end_of_line(&p)) return false;
  records->assign(kSwitchRecordBytes, 0);
  StoreBE16(records->data(), static_cast<uint16_t>(kRecordParameter));
  StoreBE16(records->data() + 2, static_cast<uint16_t>(decl->parameter));
  StoreBE32(records->data() + 4, kSwitchRecordBytes);
  StoreBE16(records->data() + 8, static_cast<uint16_t>(value));
  return true;
}

bool print_unbuilt_switch(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size != kSwitchRecordBytes || LoadBE16(bytes) != kRecordParameter ||
      LoadBE32(bytes + 4) != kSwitchRecordBytes)
    return false;
  const ScriptCommandDecl* decl = script_command_decl_of_parameter(LoadBE16(bytes + 2) & 0xFF);
  if (decl == nullptr || decl->name == nullptr) return false;
  std::string out;
  std::string* const previous = script_output();
  set_script_output(&out);
  write_check_state(decl->name, static_cast<int16_t>(LoadBE16(bytes + 8)));
  set_script_output(previous);
  lines->push_back(out);
  return true;
}

}  // namespace

void register_unbuilt_script_commands() {
  register_script_commands(kUnbuiltSwitches,
                           {.parse = &parse_unbuilt_switch, .print = &print_unbuilt_switch});
}
