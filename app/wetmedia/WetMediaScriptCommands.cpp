#include "app/wetmedia/WetMediaScriptCommands.h"

#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorCommands.h"

using namespace bw::scriptcore;

namespace {

// The watercolour and liquid-ink layer commands: each its name alone and a
// header-only record, read and printed from its declaration.
constexpr ScriptCommandDecl kWaterColorCommands[] = {
    script_command(kRecordDryDigitalWatercolor),
    script_command(kRecordDiffuseDigitalWatercolor),
    script_command(kRecordCreateWaterColorLayer),
    script_command(kRecordCreateLiquidInkLayer),
    script_command(kRecordDryWaterColorLayer),
    script_command(kRecordWetEntireWaterColorLayer),
    script_command(kRecordLoadBackgroundIntoWaterColorLayer),
    script_command(kRecordDiffuseWaterColorLayer),
};

bool play_watercolor(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_watercolor_script_record(bytes, size);
}

// --- the impasto commands ---

// "clear_impasto" is its name alone and the toggle its field
// (impasto_toggle_decl()). The lighting keeps its own lines: it continues
// on one further line per light it counts, and its end line.
constexpr ScriptCommandDecl kClearImpastoCommands[] = {
    script_command(kRecordClearImpasto),
};
constexpr ScriptCommandDecl kImpastoCommands[] = {
    script_command(kRecordImpastoLighting),
};

bool parse_impasto(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  const ImpastoScriptError e = parse_impasto_script_line(line->line, line->next_line, record);
  if (e == ImpastoScriptError::kNone) return true;
  line->error = static_cast<int16_t>(e);
  return false;
}
bool print_impasto(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_impasto_script_record(bytes, size, &text)) return false;
  lines->push_back(text);
  return true;
}
bool no_fields(const uint8_t*, size_t, int32_t) {
  return true;
}
bool play_impasto(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_impasto_script_record(bytes, size);
}

}  // namespace

void register_wetmedia_script_commands() {
  register_script_commands(kWaterColorCommands, {.play = &play_watercolor});
  register_script_commands(kClearImpastoCommands, {.play = &play_impasto});
  ScriptCommandDecl toggle = impasto_toggle_decl();
  toggle.entries.play = &play_impasto;
  register_script_command_decl(toggle);
  register_script_commands(kImpastoCommands, {.parse = &parse_impasto,
                                              .print = &print_impasto,
                                              .describe = &no_fields,
                                              .play = &play_impasto});
}
