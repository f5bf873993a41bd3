// The application's update flags: bits saying which kinds of state changed
// since the event loop last looked. Whatever changes such state ORs its bit
// in; the event loop takes (reads and clears) the word once per pass.
// Main thread only.
#pragma once

#include <cstdint>

// A grain installed or inverted, a paper library opened.
inline constexpr uint32_t kArtMaterialsChanged = 4;
inline constexpr uint32_t kGradientChoiceRecorded = 8;
inline constexpr uint32_t kWeaveSelectionRecorded = 0x20;
inline constexpr uint32_t kCloneSourceSet = 0x40;

void mark_update_flags(uint32_t bits);
// The word as it stands, cleared.
uint32_t take_update_flags();
uint32_t peek_update_flags();

void reset_update_flags_for_tests();
