#include "app/colour/ColourScriptCommands.h"

#include "app/colour/CurrentColours.h"
#include "app/document/model/ScriptCommands.h"
#include "platform/endian.h"

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr int16_t kRecordColour = 7;
constexpr size_t kColourRecordBytes = 12;

// A channel beyond 0..255 fails the line rather than being held to it.
constexpr ScriptField kColourFields[] = {
    {.type = ScriptFieldType::kColour, .minimum = 0, .maximum = 255, .refuse = true}};

constexpr ScriptCommandDecl kColourCommands[] = {
    {.order = 6,
     .name = "color",
     .variant = true,
     .second_name = "background_color",
     .type = kRecordColour,
     .flags = kRecordFlag1,
     .fields = kColourFields},
};

bool play_colour(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size != kColourRecordBytes || int16_t(LoadBE16(bytes)) != kRecordColour)
    return false;
  const bool current = (LoadBE16(bytes + 2) & 1) != 0;
  const uint32_t rgb = LoadBE32(bytes + 8);
  if (rgb > 0x00FFFFFFu) return false;
  play_colour_into_slot(current, rgb);
  return true;
}

}  // namespace

std::vector<uint8_t> encode_colour_record(bool current, uint32_t rgb) {
  std::vector<uint8_t> out(kColourRecordBytes, 0);
  StoreBE16(out.data(), uint16_t(kRecordColour));
  StoreBE16(out.data() + 2, current ? 1 : 0);
  StoreBE32(out.data() + 4, uint32_t(kColourRecordBytes));
  StoreBE32(out.data() + 8, rgb & 0x00FFFFFFu);
  return out;
}

void register_colour_script_commands() {
  register_script_commands(kColourCommands, {.play = &play_colour});
}
