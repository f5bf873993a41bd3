// Looks as scripts. A look keeps the painting set-up as a short recorded
// script in the looks file: a 'BLKS'/'BLKC' record chain named with the
// look's name, beginning with "is_brushwerk_3". This file writes that chain
// (from the current state, or from a text file), names it, plays it and
// prints it as text, and holds the Save Look, Import Look and Export Look
// commands, which need both the looks library and the script layer.
//
// Main thread only. Every operation that makes the looks file the script
// library puts the previous library back.
#pragma once

#include <cstdint>
#include <string>

#include "app/brushes/LookText.h"
#include "app/brushes/LooksLibrary.h"

struct record_stream;

// The name dialog of a look: its edit field is item 3.
inline constexpr int16_t kLookNameDialog = 94;
inline constexpr int16_t kLookNameItem = 3;
// A look name of this many characters or more is refused (alert 335).
inline constexpr size_t kLookNameTooLong = 32;

// The state a look brings back, appended to `stream`: "is_brushwerk_3", the
// script version, the current brush variant and the wind direction.
void write_look_state(record_stream* stream);

// Asks for a look name with dialog 94, starting from *name (entry 6 of
// string table 1 when it is empty). An empty name keeps the dialog up; a
// name of 32 characters or more shows alert 335 and asks again. False when
// cancelled or when no dialog can be shown.
bool ask_look_name(std::string* name);

// Save Look's script: the current state as a new chain in the looks file,
// then the name (dialog 94). A look of that name is replaced only when the
// user confirms (stop alert 95, then its script and pictures go); otherwise
// the name is asked again. A cancel removes the new chain. On success *name
// is the look's name, *id its 'BLKS' id, and the file is written.
bool create_look_from_state(std::string* name, int16_t* id);

// The records of a text script file as a look. With `ask` the name is asked
// first (dialog 94) and a clash resolved as Save Look does; with `replace`
// an existing look of the name is replaced without asking. A text that does
// not convert leaves nothing of the new chain. On success the file is
// written.
bool import_look_from_text(std::string* name, const std::string& path, bool ask, bool replace,
                           int16_t* id);

// Plays the look script whose 'BLKS' id is given from the looks file `looks_file`.
bool play_look_script(int16_t looks_file, int16_t script_id);
// Prints that look script as text into the file at `path` (no final newline).
bool export_look_text(int16_t looks_file, int16_t script_id, const std::string& path);

// The commands. Save Look and Import Look need a paint target (alert 622
// otherwise); the look's picture shows the current document. Export Look
// works on the last look played and does nothing without one. False when
// nothing was saved or written.
bool save_look();
bool import_look();
bool export_look();

// The looks library's script and text services, which the scripts' wiring
// installs.
LooksScriptServices make_look_script_services();
LookTextServices make_look_text_services();
