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

// "clear_impasto" is its name alone, the toggle and the lighting their
// fields (impasto_toggle_decl(), impasto_lighting_decl()).
constexpr ScriptCommandDecl kClearImpastoCommands[] = {
    script_command(kRecordClearImpasto),
};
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
  ScriptCommandDecl lighting = impasto_lighting_decl();
  lighting.entries.play = &play_impasto;
  register_script_command_decl(lighting);
}
