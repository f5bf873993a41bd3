// The keyboard script: the writing system typed text is in. The system has
// one script, Roman (0), written in Mac Roman; nothing on this platform
// switches the keyboard to another, but the text tool asks for a switch
// when a font writes another script, and tests switch it to see what follows.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace bw::platform {

inline constexpr int16_t kRomanKeyScript = 0;

int16_t GetKeyScript();
// Switches the keyboard to `script`.
void KeyScript(int16_t script);

void reset_script_for_tests();

}  // namespace bw::platform
