// Cloning: the current document becomes the clone source and a new
// document is made from it, a full copy (make_clone), a copy prepared for
// cloning by hand (quick_clone), or a file opened from disk as the clone
// destination (open_clone_destination). Each appends its script record:
// "clone" (type 58, the header alone), "quick_clone" (336, four 16-bit
// options after the header, length 16) and "clone_open" (56, the
// document's name zero-terminated and padded to an even length).
//
// Every clone first points the clone source at the current document,
// raises the clone-source bit of the pending updates
// (kPendingUpdateCloneSource), redraws its impasto, tells the cloning tools
// their corner points go back to it (clone_source_changed) and turns
// tracing paper off. A new clone takes the source's size, resolution, paper
// colour, save format and a copy of its colour management.
//
// The clone's pixels are the source's composite over all its layers with
// top bytes 0xFF, copied through a square block of 240 pixels on a side,
// halved while it cannot be had; when even one pixel cannot, the new
// document is released without a window and the clone answers message 11.
// A document that cannot be made answers message 73. The command that
// began the clone shows the answer.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/services/Status.h"

class canvas;

namespace bw::fileio {

inline constexpr int16_t kCloneRecordType = 58;
inline constexpr int16_t kCloneOpenRecordType = 56;
inline constexpr int16_t kQuickCloneRecordType = 336;
inline constexpr int32_t kQuickCloneRecordLength = 16;
inline constexpr int16_t kAlertCloneNoMemory = 11;
inline constexpr int16_t kAlertCloneNoDocument = 73;
inline constexpr int16_t kClonerTool = 26;
inline constexpr int32_t kCopyBlockSide = 240;
inline constexpr size_t kCloneNameLimit = 31;

// The options of Quick Clone, as the bits of its preferences byte.
struct QuickCloneOptions {
  bool clear_image = false;    // bit 0
  bool tracing_paper = false;  // bit 1
  bool switch_brush = false;   // bit 2
  bool clone_colour = false;   // bit 3
};
QuickCloneOptions quick_clone_options_from_byte(uint8_t bits);

// Process-wide: the Quick Clone preferences byte (all four options until
// the preferences record keeps it) and the copy block's allocator, which
// the tests replace to make memory run short.
struct CloneState {
  uint8_t quick_clone_bits = 0x0F;
  // Null: operator new (nothrow).
  void* (*allocate)(size_t bytes) = nullptr;
};
CloneState& clone_state();
void reset_clone_commands_for_tests();

// The clone's name: entry 5 of string table 1 with the source's name for
// its first "%s"; longer than 31 characters, its first 14 and last 14
// joined by "...".
std::string clone_name(const std::string& source_name);
std::string shorten_clone_name(const std::string& name);
// The side of the copy block: 240, halved while a block of side x side x 4
// bytes cannot be had (the tile store is asked to make room first); 0 when
// even 1 cannot.
int32_t copy_block_side(bool (*fits)(size_t bytes));

// Make a clone of the current document: its window opens and a "clone"
// record follows. The clone, or why there is none (no document open,
// message 73 or 11).
Result<canvas*> make_clone();
// Quick Clone; the clone or why there is none.
Result<canvas*> quick_clone(const QuickCloneOptions& options);
// Points the clone source at the current document, then opens the
// document at `path` (asking for one when empty and `ask`); a "clone_open"
// record names the opened document. False when nothing was opened.
bool open_clone_destination(const std::string& path, bool ask);

// Declares "clone", "clone_open" and "quick_clone" (from
// install_fileio_services()).
void register_clone_script_commands();

}  // namespace bw::fileio
