// Opening and saving documents: the document opener (a file asked for when
// none is given, documents already open brought forward, the open dispatch,
// the picture finished), the save entry with its Save As loop, the
// format-independent save step (the questions about what a format cannot
// hold, then one save transaction, app/fileio/SaveTransaction.h) and the
// file state each document carries for it.
//
// The document windows (the list of open documents, which one is current,
// the recent documents, the keyed questions) are app/fileio/DocumentWindows.h.
//
// Process-wide state lives in document_files_state(), with a reset for
// tests. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/formats/registry/FormatRegistry.h"
#include "platform/os/signals.h"

class canvas;

// The option bytes the File commands open with, in the opener's order:
// revert, image hose, choose only, ask about paths, reuse the answer, the
// first and second reader options, add to the recent documents.
struct DocumentOpenOptions {
  bool bytes[8] = {false, false, false, false, false, false, false, false};
};

namespace bw::fileio {

// The save-format codes, named with the registry of formats.
using ::SaveFormatCode;
using enum ::SaveFormatCode;

// What the save path keeps of each document.
struct DocumentFileState {
  bool has_file = false;
  int16_t save_format = kSaveNative;
  bool uncompressed = false;
  // Made by File New and never saved.
  bool new_document = false;
};

// The free bytes of the volume holding `folder`; false when unknown.
using FreeSpaceQuery = bool (*)(const std::string& folder, uint64_t* free_bytes);

struct DocumentFilesState {
  std::map<const canvas*, DocumentFileState> documents;
  // The back-up-on-save preference.
  bool keep_backup = false;
  // Documents opened from and saved to files in this run.
  int32_t documents_opened = 0;
  int32_t documents_saved = 0;
};
DocumentFilesState& document_files_state();
void reset_document_files_for_tests();

// The document's file state (made on first use) and its removal when the
// document closes.
DocumentFileState& document_file_state(const canvas* document);
void forget_document_file_state(const canvas* document);

// ---- Opening ---------------------------------------------------------------

struct OpenDocumentOptions {
  bool revert = false;
  bool image_hose = false;
  bool choose_only = false;
  bool ask_about_paths = false;
  bool reuse_answer = false;
  bool reader_option_1 = false;
  bool reader_option_2 = false;
  bool add_to_recent = false;
  // The open dialog offers "Open Numbered Files" (the File commands' Open):
  // with it on, the file selected when it was switched on (or the next one
  // selected) is the first of a numbered sequence, and the file opened its
  // last; the sequence becomes a new movie (app/fileio/MovieSaveSeams.h).
  bool numbered_sequences = false;
};

enum class OpenOutcome : uint8_t {
  kOpened,       // the new picture is returned
  kChosen,       // choose only: the path was stored, nothing opened
  kAlreadyOpen,  // that document was made current
  kNothing,      // cancelled, or failed after its alert
  kMovieBuilt,   // a numbered sequence became a new movie in its own window
};

// Opens the document at `*path` (asks for one when it is empty). The
// already-open test compares the folder's identity (device and node, never
// its spelling) and the name with its letter case. `name_out`, when given,
// receives the chosen file's name in choose-only mode and names the file in
// the already-open test otherwise.
canvas* DoOpenDocument(std::string* path, const OpenDocumentOptions& options, std::string* name_out,
                       OpenOutcome* outcome);
// Releases a picture an open could not finish.
void discard_opened_picture(canvas* picture);
// Place's chooser: the open dialog in its choose-only mode. True with the
// chosen file's path; false when cancelled or no dialog can be shown.
bool choose_file_to_place(std::string* path);
// The File commands' opener: the document at `path` (the open dialog first
// when `path` is empty and `ask`); `name` names it when not null. Null when
// nothing was read, after the opener's own alert. `chosen_path`, when not
// null, receives the path of the file read.
canvas* open_document_for_command(const std::string& path, const DocumentOpenOptions& options,
                                  bool ask, const char* name, std::string* chosen_path);
// A placed file opened as File Place opens it, without a window (File Place
// and the reference layers' played place); null for an empty path or when
// nothing was read.
canvas* open_placed_file(const std::string& path);

// ---- Saving ----------------------------------------------------------------

// Result codes of save_document_file.
inline constexpr int16_t kSaveOk = 0;
inline constexpr int16_t kSaveFailed = -1;
inline constexpr int16_t kSaveDeclined = -2;
inline constexpr int16_t kSaveOptionsCancelled = 3;

// Save: Save As when asked to or when the document has no file yet, or
// when the save failed and a dialog can ask for another name (a run that
// cannot show one fails, the save's reason reported). True when written.
bool save_document(canvas* document, bool force_dialog, int16_t alpha_option, bool confirm);
// The File commands' saver: `ask` runs the Save dialog for a name first.
// True when written (false when it failed, after its alert, or the dialog
// was cancelled).
bool save_document_for_command(canvas* document, bool ask, bool alpha, bool confirm);
// The Save As loop: false when cancelled. A movie's Save As first asks
// what to write (app/fileio/MovieSaveSeams.h).
bool save_document_as(canvas* document);
// The Save As loop for one picture, a movie's current frame included.
bool save_document_as_picture(canvas* document);
// Writes the document in its save format under its folder and name.
int16_t save_document_file(canvas* document, int16_t alpha_option, bool warn, bool keep_backup,
                           bool confirm);
// Writes the document in `format` as the file `path`, asking first (with
// `warn` and `confirm`) about what the format cannot hold, and, for a
// format that keeps a selection only as a selected path, whether to save
// without the selection (caution 209: 2 declines). The document takes the
// name `path` once the file is in place; the failure is reported. kSaveOk;
// kSaveDeclined or kSaveOptionsCancelled when a question was declined or
// the writer stopped at its progress; 1 when the writer failed; kSaveFailed
// when the name was refused or the file could not be put in place.
int16_t save_document_file_to(canvas* document, const std::string& path, int16_t format,
                              int16_t alpha_option, bool warn, bool keep_backup, bool confirm);
// A document is about to be written (before any question): work pending on
// it goes into the file.
inline bw::signals::Signal<canvas*> document_saving{"document_saving"};
inline constexpr int16_t kCautionSelectionNotSaved = 209;
// The backup name of `file_name`: base + entry 2 of string table 4000, the
// extension kept; the numbered form base + entry 2 + "_001" ... for a name
// that is taken and cannot be deleted.
std::string backup_file_name(const std::string& file_name);
std::string numbered_backup_file_name(const std::string& file_name, int n);

// Saves the document as `path` in a save format with the flags (bit 0
// alpha, bit 1 uncompressed) without asking, except whether to replace a
// file of that name (stop alert 146, answered "keep" when nobody can be
// asked): false, and nothing written, unless the answer replaces it. A
// failed save falls back to Save As as save_document does.
bool save_document_to_path(canvas* document, const std::string& path, int16_t format,
                           int16_t flags);

}  // namespace bw::fileio
