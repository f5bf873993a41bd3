// The icon text form of a pixel handle (a custom palette command's button
// icon, the older interface's icons), and the copy a command takes of a
// selector item's icon.
//
// An icon is a pixel handle: top, left, bottom, right (16-bit, machine
// order) then (bottom - top) x (right - left) 32-bit pixels. Its text, every
// line ended by a carriage return:
//
//   "No Icon"                              without an image, or
//   "Has Icon"
//   the handle's size in bytes
//   top, bottom, left, right              one decimal number a line
//   the pixels in lower-case hexadecimal, ten a line, one blank between
//
// The reader checks what it is given before it allocates: the rectangle
// must start at 0, 0 and the size must be the header's 8 bytes and 4 bytes
// for each pixel of the rectangle, within kIconTextMostBytes, so a damaged or hostile file cannot
// make it read past its block or ask for any amount of memory.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/PaletteCommands.h"
#include "platform/os/memory.h"

namespace Quarn::Brushwerk::Commands {

// A 1024 x 1024 icon: far beyond any palette button.
inline constexpr int64_t kIconTextMostBytes = 8 + 4 * 1024 * 1024;

void write_icon_text(bw::platform::Handle icon, CommandTextOutput& out);
// The icon read, or null: for a "No Icon" line (consumed), a first line
// other than "Has Icon", a size that does not fit its header, no room in
// the tile store, or a read failure (the stream failed).
bw::platform::Handle read_icon_text(CommandTextInput& in);

// A byte copy of a handle, after making room for it in the tile store;
// null for a null or empty handle or on failure.
bw::platform::Handle copy_icon_handle(bw::platform::Handle source);

}  // namespace Quarn::Brushwerk::Commands
