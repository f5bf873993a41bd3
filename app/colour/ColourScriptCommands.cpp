#include "app/colour/ColourScriptCommands.h"

#include "app/colour/CurrentColours.h"
#include "app/document/model/ColourRecords.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"

using namespace bw::scriptcore;

namespace {

// A channel beyond 0..255 fails the line rather than being held to it.
constexpr ScriptField kColourFields[] = {
    {.type = ScriptFieldType::kColour, .minimum = 0, .maximum = 255, .refuse = true, .label = 836}};

constexpr ScriptCommandDecl kColourCommands[] = {
    script_command(kRecordColour, kColourFields),
};

bool play_colour(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  bool current = false;
  uint32_t rgb = 0;
  if (!decode_colour_record(bytes, size, &current, &rgb)) return false;
  play_colour_into_slot(current, rgb);
  return true;
}

}  // namespace

void register_colour_script_commands() {
  register_script_commands(kColourCommands, {.play = &play_colour});
}
