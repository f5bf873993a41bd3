// The script commands that choose the brush: "variant", "variant_body",
// "restore_current_variant", "method" and "plugin_method", their stored
// records and text lines, and the current brush written into a script.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int16_t kRecordVariant = 4;
inline constexpr int16_t kRecordVariantBody = 164;
inline constexpr int16_t kRecordPluginMethod = 287;
// "method" is parameter command 3 (a 16-bit pen-type).
inline constexpr int16_t kMethodParameterIndex = 3;
