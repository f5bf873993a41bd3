// System dialogs the older core asks for directly: so far the colour picker.
//
// A window system installs its picker with SetColorPicker. Without one, the
// headless driver answers from its script: each call takes the next scripted
// answer (a colour, or a cancel). With neither, the picker is unavailable.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bw::platform {

// The system's RGB colour record: 16 bits per component.
struct RGBColor16 {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  bool operator==(const RGBColor16&) const = default;
};

// A 0x..RRGGBB colour (the top byte ignored) as the record, each byte
// repeated into its component, and back, each component's high byte.
inline RGBColor16 rgb16_from_rgb(uint32_t rgb) {
  const auto wide = [](uint32_t c) { return uint16_t((c & 0xFF) * 0x101); };
  return RGBColor16{wide(rgb >> 16), wide(rgb >> 8), wide(rgb)};
}
inline uint32_t rgb_from_rgb16(const RGBColor16& c) {
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

enum class PickerOutcome {
  kChosen,       // the user chose a colour (written to the in-out colour)
  kCancelled,    // the user dismissed the picker; the colour is unchanged
  kUnavailable,  // no picker exists; the colour is unchanged
};

// An installed picker: shows `prompt` with `colour` selected; on kChosen it
// has written the chosen colour.
using ColorPickerFunction = PickerOutcome (*)(const std::string& prompt, RGBColor16& colour);

// Installs a picker; null uninstalls it.
void SetColorPicker(ColorPickerFunction picker);

// Asks the installed picker, else the next scripted answer.
PickerOutcome PickColor(const std::string& prompt, RGBColor16& colour);

// Headless driver: queues the answer of the next picker request (nullopt
// answers it with a cancel).
void ScriptColorPickerAnswer(std::optional<RGBColor16> answer);
// The prompt of the last request the script answered (empty when none).
const std::string& LastScriptedColorPrompt();

// Tests only: uninstalls the picker and drops the scripted answers.
void reset_dialogs_for_tests();

}  // namespace bw::platform
