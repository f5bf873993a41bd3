#include "app/document/selection/SelectionScriptCommands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ScriptCommands.h"
#include "app/document/model/ScriptRecordTypes.h"
#include "app/document/model/ScriptTextErrors.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/SelectionState.h"
#include "platform/endian.h"

namespace {

constexpr int32_t kDeselectOrder = 123;
constexpr uint32_t kHeaderBytes = 8;
// From this script version on, "sel_none" ends the document's selection and
// "deselect" deselects the current layer; older scripts do both for either.
constexpr int32_t kSeparateDeselectVersion = 6;

bool parse_deselect(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) {
  for (size_t i = line->cursor; i < line->line.size(); ++i) {
    const char ch = line->line[i];
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
      line->error = static_cast<int16_t>(ScriptTextError::kTextLeft);
      return false;
    }
  }
  uint8_t header[kHeaderBytes];
  bw::platform::StoreBE16(header, uint16_t(kRecordDeselect));
  bw::platform::StoreBE16(header + 2, uint16_t(variant != 0 ? 1 : 0));
  bw::platform::StoreBE32(header + 4, kHeaderBytes);
  records->insert(records->end(), header, header + kHeaderBytes);
  return true;
}

bool print_deselect(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < kHeaderBytes) return false;
  lines->push_back((bw::platform::LoadBE16(bytes + 2) & 1) != 0 ? "sel_none" : "deselect");
  return true;
}

bool play_deselect(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < kHeaderBytes) return false;
  canvas* document = get_current_picture();
  const bool document_selection = (bw::platform::LoadBE16(bytes + 2) & 1) != 0;
  const bool both = playback.version < kSeparateDeselectVersion;
  if (both || document_selection) deselect_document(document);
  if (both || !document_selection) deselect_layers(document, true);
  return true;
}

}  // namespace

void register_selection_script_commands() {
  ScriptCommandDecl deselect{.order = kDeselectOrder,
                             .name = "deselect",
                             .second_name = "sel_none",
                             .second_variant = true,
                             .type = kRecordDeselect,
                             .flags = kRecordNeedsDocument};
  deselect.entries = {.parse = &parse_deselect, .print = &print_deselect, .play = &play_deselect};
  register_script_command_decl(deselect);
}
