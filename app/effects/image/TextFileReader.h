// One text file held whole in memory and handed out line by line, for the
// colour files' text formats. The bytes are kept as the file has them (no
// character-set conversion); CR, LF and CR LF all end a line, and a run of
// line ends counts as one, so empty lines are never returned.
//
// One file at a time: load, read lines (rewinding to start again), free.
// A load frees the file loaded before; after a free no line is left until
// the next load.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fximage {

// load_text_file's answers.
enum : int16_t {
  kTextLoaded = 0,
  kTextCancelled = 1,  // the user cancelled the open dialog
  kTextNoMemory = 2,
  kTextUnreadable = 3,  // the file cannot be opened or read
};

// The longest line read_text_line copies (longer lines are cut there; the
// cursor still passes the whole line), for callers' 256-byte buffers.
inline constexpr size_t kTextLineMax = 255;

// Loads the file at *path. With both a title and a start folder the open
// dialog asks for the file first (listing files of `type` and, unless
// `only_type`, text files too), and the chosen file replaces *path.
int16_t load_text_file(std::string* path, const char* title, uint32_t type,
                       const char* start_folder, bool only_type);
// The next line, NUL-terminated, into `out` (kTextLineMax + 1 bytes at
// least): 0; 1 when no line is left.
int16_t read_text_line(char* out);
// Back to the first line; the text (null when nothing is loaded).
const char* rewind_text();
// Rewinds and copies the whole text with a NUL when it is shorter than
// `capacity`: 0; else 1, copying nothing.
int16_t copy_whole_text(char* out, size_t capacity);
void free_text();

}  // namespace fximage
