// The vector selection's script commands, "frisket_selection" and
// "incremental_frisket_selection": the first byte picks text lines (the
// command's first line, its friskets' lines and the end line) or a stored
// record of either type. Neither reader reads outside its input; every
// record a text reads to prints, and its print reads back to a record that
// prints the same lines again.
#include <cstring>
#include <string>
#include <vector>

#include "app/document/selection/SelectionScriptCommands.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "fuzz/fuzz_support.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace {

const ScriptCommandDecl* Decl(int16_t type) {
  static const bool registered = [] {
    register_selection_script_commands();
    return true;
  }();
  (void)registered;
  return script_command_decl_of_type(type);
}

// The records the lines read to; false when the command refuses them.
bool Parse(const ScriptCommandDecl* decl, const std::vector<std::string>& lines,
           std::vector<uint8_t>* records) {
  ScriptLineContext line;
  line.line = lines.front();
  line.cursor = std::strlen(decl->name);
  size_t next = 1;
  line.next_line = [&](std::string* out) {
    if (next >= lines.size()) return false;
    *out = lines[next++];
    return true;
  };
  return decl->entries.parse(&line, 0, records);
}

bool Print(const ScriptCommandDecl* decl, const std::vector<uint8_t>& record,
           std::vector<std::string>* lines) {
  return !record.empty() && decl->entries.print(record.data(), record.size(), lines);
}

void Text(const ScriptCommandDecl* decl, const std::string& text) {
  std::vector<std::string> lines = bwfuzz::Lines(std::string(decl->name) + text);
  std::vector<uint8_t> record;
  if (!Parse(decl, lines, &record)) return;
  std::vector<std::string> printed;
  bwfuzz::Check(Print(decl, record, &printed) && !printed.empty(),
                "a selection record read from text does not print");
  std::vector<uint8_t> back;
  bwfuzz::Check(Parse(decl, printed, &back), "a printed selection record does not read back");
  std::vector<std::string> again;
  bwfuzz::Check(Print(decl, back, &again) && again == printed,
                "a selection record prints otherwise the second time");
}

void Record(const ScriptCommandDecl* decl, int16_t type, const uint8_t* data, size_t size) {
  // The record's own header (no flags), its length the bytes given.
  std::vector<uint8_t> record(8, 0);
  record.insert(record.end(), data, data + size);
  bw::platform::StoreBE16(record.data(), uint16_t(type));
  bw::platform::StoreBE32(record.data() + 4, uint32_t(record.size()));
  std::vector<std::string> lines;
  (void)decl->entries.print(record.data(), record.size(), &lines);
  if (decl->entries.describe != nullptr)
    (void)decl->entries.describe(record.data(), record.size(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input input(data, size);
  const uint8_t reader = input.Byte();
  const int16_t type =
      (reader & 2) != 0 ? kRecordIncrementalFrisketSelection : kRecordFrisketSelection;
  const ScriptCommandDecl* decl = Decl(type);
  if (decl == nullptr || decl->entries.parse == nullptr || decl->entries.print == nullptr) return 0;
  if ((reader & 1) == 0)
    Text(decl, input.Text(input.Left()));
  else
    Record(decl, type, input.Rest(), input.Left());
  return 0;
}
