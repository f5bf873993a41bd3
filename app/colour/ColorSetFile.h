// The colour-set text file: seven header lines (ROWS, COLS, WIDTH, HEIGHT,
// TEXTHEIGHT, MODIFIED, SPACING, each a keyword, a space and a number) and a
// line per colour:
//
//   R: 010, G:020, B:030 HV:0.25, SV:0.00, VV:0.10 Name
//
// with an optional alternate colour ("AR: r, AG: g, AB: b") before the
// variability. Keywords and letters match in any case, blanks may stand
// around every colon and comma, header lines anywhere. Lines end in LF when
// written; CR, LF and runs of them are read, and empty lines are not
// counted. Names are stored in the system encoding (Mac Roman), reals in the
// C locale.
//
// Opening replaces the current set (its layout comes from the file);
// appending adds the file's colours to the set and keeps its layout. A
// failed open leaves the user's set as it was. The default colour-set file
// in the colour-set folder holds the set between sessions: the automatic
// save writes it, making it when missing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/colour/ColorSet.h"
#include "app/services/Status.h"

// Alerts of the file.
inline constexpr int16_t kColorSetBadLineAlert = 294;
inline constexpr int16_t kColorSetReplaceAlert = 545;
inline constexpr int16_t kColorSetCannotOpenAlert = 605;

// A line being read: the text and the position of the next character.
struct ColorSetLineCursor {
  const char* at = nullptr;
};

// True when the line is a header line that was read (its value is not
// kept) or does not begin with a word.
bool ReadColorSetText(ColorSetLineCursor* line);

// What a colour line gives besides its name.
struct ColorSetLine {
  uint32_t colour = 0;
  bool has_alternate = false;
  uint32_t alternate = 0;
  bool has_variability = false;
  int32_t hue = 0, saturation = 0, value = 0;  // 16.16
};
// Reads the colour, alternate and variability parts of a colour line; true
// when they are well formed, with the cursor before the name.
bool ParseColorSetLine(ColorSetLineCursor* line, ColorSetLine* out);

// The file's text for the current set, in the entries' current order.
std::string color_set_file_text();

// Writes the current set. With `to_default_file` the target is the default
// colour-set file (made when missing); otherwise the user chooses it. On
// success the sort type becomes 0 (the file's order is the saved order) and
// the modified flag clears.
bool WriteColorSetText(bool to_default_file);
// Writes the set to `path`; false when it cannot be written.
bool write_color_set_file(const std::string& path);
// Saves a modified set to the default file; true at once when unmodified.
bool SaveColorSetIfModified();

// Replaces the set by the file's (an empty path asks for the file). A
// failure answers its alert for the caller to show (a line it cannot read,
// with its number; a file it cannot open; no memory), or a cancel where
// there is nothing to tell (no file chosen, the question declined, the set
// locked or not saved first).
Status OpenColorSetFile(const std::string& path);
// Appends the file's colours, one "add_color" record each (an empty path
// asks for the file); answers as OpenColorSetFile does.
Status ReadColorSetFile(const std::string& path);

// What a workspace load runs: opens the colour-set file the settings name
// ("color_set_file", else the default name) in the colour-set folder. A
// first run, whose file does not exist yet, starts with a new empty set
// instead of an alert. False when neither could be had.
bool OpenCurrentColorSetFile();

// The default colour-set file's full path; false before the folders exist.
bool default_color_set_path(std::string* path);
// The name of the colour-set file the settings name ("color_set_file"),
// else the default name.
std::string current_color_set_file_name();
