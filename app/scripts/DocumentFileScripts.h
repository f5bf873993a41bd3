// The document file records: "open" (55), "revert" (230), "close" (57),
// "save" (140), "save_as" (141) and "change_file" (59, the document a
// following record works on, by name), their text forms, their recorders
// and their playback. Stored paths use ':' where the file system has '/'; a
// path is a length-prefixed string of at most 255 characters, padded with a
// zero byte to an even size.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/seams.h"

using bw::scriptcore::kRecordChangeFile;
using bw::scriptcore::kRecordCloseDocument;
using bw::scriptcore::kRecordOpenDocument;
using bw::scriptcore::kRecordRevertDocument;
using bw::scriptcore::kRecordSaveDocument;
using bw::scriptcore::kRecordSaveDocumentAs;

// What playing these records needs of the document files and of the
// document windows, in one table each, installed by its owner. A member
// left null makes its record fail, which stops the playback.
struct DocumentFileScriptServices {
  // File Save of the current document.
  bool (*save_current_document)() = nullptr;
  // Gives the current document the path, the save format and the flags
  // (bit 0 alpha, bit 1 uncompressed) and saves it without asking; true
  // when the file was written.
  bool (*save_current_document_as)(const std::string& path, int16_t format,
                                   int16_t flags) = nullptr;
  // Makes the first open document of that name current; false when none
  // has it (nothing changes then).
  bool (*make_document_current)(const std::string& name) = nullptr;
};
BW_SEAM_TABLE(DocumentFileScriptServices, save_current_document, save_current_document_as,
              make_document_current)

// The records that open, revert and close documents, which the document
// windows do (owner: views).
struct DocumentWindowScriptServices {
  // Opens the document at `path` (the answer to the question about its
  // vector paths given); true when it opened.
  bool (*play_open)(const std::string& path, int16_t paths_answer) = nullptr;
  // Reverts the current document without asking.
  bool (*revert_current_document)() = nullptr;
  // Closes the current document (asking to save changes).
  bool (*close_current_document)() = nullptr;
  // Closes the current document without asking; its changes are lost.
  bool (*discard_current_document)() = nullptr;
};
BW_SEAM_TABLE(DocumentWindowScriptServices, play_open, revert_current_document,
              close_current_document, discard_current_document)

// The stored forms ('/' becomes ':'; false for a path over 255 bytes).
bool encode_open_record(const std::string& path, int16_t paths_answer, std::vector<uint8_t>* out);
bool encode_save_as_record(const std::string& path, int16_t format, int16_t flags,
                           std::vector<uint8_t>* out);

// Plays a stored record; false when it is malformed, refused or failed.
bool play_document_file_record(const uint8_t* bytes, size_t size);

// Recorders: each appends its record to every recording stream.
void record_open(const std::string& path);
void record_revert();
// `not_current`: the closed document was not the current one, so the
// record that selects it by name comes first.
void record_close(bool not_current, const std::string& name);
// "change_file" with the document's name.
void record_change_file(const std::string& name);
void record_save();
void record_save_as(const std::string& path, int16_t format, int16_t flags);
// The answer about vector paths that "open" records carry (0 to 2).
void set_paths_answer(int16_t answer);
int16_t paths_answer();

// Where played records may read and write files. Relative paths are taken
// from the working folder. With folders given (a run without a user to ask),
// a file is opened or saved only below one of them; without them every path
// is allowed.
void set_script_file_folders(const std::vector<std::string>& folders);
// The file-system path of a stored path: ':' becomes '/', except when only
// the path as stored names an existing file; a relative path is made
// absolute. False when the path lies outside the allowed folders.
bool resolve_script_file_path(const std::string& stored, std::string* out);

void reset_document_file_scripts_for_tests();
