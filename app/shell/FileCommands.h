// The File menu's document commands: New, Open, Open Recent, the reopening
// of documents at start, Save, Save As, Iterative Save and Revert. They
// decide which file, with which options, and what follows a read or a
// write; the reading and writing themselves are the document files'
// (app/fileio/DocumentFiles.h), the windows and their dialogs those of the
// document windows (app/fileio/DocumentWindows.h).
//
// Process-wide state (the New settings, the current recent index, the
// movie-open flag) lives in file_command_state(), with a reset for tests.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "platform/os/seams.h"

class canvas;
class picture;
struct Status;

// The parts of the File commands not built yet, each from the area that
// will provide it. Null: the command does without (each caller says how).

struct FileCommandState {
  // Raised by the movie code while it opens a movie.
  bool movie_open = false;
  // Documents opened from a damaged or truncated file (what could be read
  // is open); the headless run ends on one as on a file not opened.
  int32_t documents_damaged = 0;
};
FileCommandState& file_command_state();
void reset_file_commands_for_tests();

// ---- New --------------------------------------------------------------------

// The scratch document of the Brush Creator: 369 - 15 by 513 - 15 pixels.
inline constexpr int16_t kScratchDocumentWidth = 354;
inline constexpr int16_t kScratchDocumentHeight = 498;
inline constexpr uint32_t kWhitePaper = 0xFFFFFFFFu;

// quiet > 0: the scratch document, no dialog and no script record; 0: the
// File New command (a "new_3" record when a document was made); < 0: as 0
// without a record. With `ask` false (and quiet <= 0) the remembered
// settings are used without a dialog. True when a document was made.
bool do_file_new(int16_t quiet, bool ask);

// ---- Open -------------------------------------------------------------------

void do_file_open();
// Reads a document (the open dialog first when `path` is empty) and opens
// its window. False when nothing was read, and also when the window could
// not be opened (the document is released again).
bool open_document_with_options(const std::string& path, bool ask, const char* bounds,
                                const char* name, int32_t reserved, bool record);
// Tells the user what the reader said of the file at `path` that opened:
// a damaged or truncated file as the alert that names it and what was read
// (counted in documents_damaged), a note as it is; without a display also
// as the run's line on stderr.
void tell_opened_file(const std::string& path, const Status& said);
// Opens the recent entry shown at menu item `item`.
void do_open_recent(int16_t item, bool record);
void reopen_documents_at_start();
// File Place: a chosen file's picture becomes a layer of the current
// document. Files of any type are tried; the opener decides.
void do_file_place();

// ---- Save and Revert --------------------------------------------------------

void do_file_save(bool add_recent, bool verify, bool third);
void save_document_command(bool add_recent, bool verify, bool third);
void do_file_save_as();
void do_iterative_save();
// Reads the document's file again. The file is read into a new document
// first; only when that worked does it take the old one's place, so a
// failed read leaves the document as it was.
void do_file_revert(bool skip_confirmation);

// The numbered name Iterative Save writes for `file_name`: "Study.rif" gives
// "Study_001.rif", "Study_001.rif" "Study_002.rif". False when the number
// would pass 999 or the base is longer than 100 characters (Save As then).
// `numbered` tells whether the name had a number; `unnumbered_base` is the
// base without number and extension.
struct IterativeSaveName {
  std::string name;
  std::string unnumbered_base;
  bool numbered = false;
};
bool iterative_save_name(const std::string& file_name, IterativeSaveName* out);
