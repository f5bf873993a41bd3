// The native document writer and reader: a whole document (canvas planes,
// document records, layers and groups with their records) to and from the
// section chain of the native format.
//
// Main thread only: the row codec's tables are claimed by one section at a
// time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/services/Status.h"

class OutputTarget;
class canvas;

namespace bw::fileio {

// Writes the document to `out` (positioned at the file's first byte). With
// `write_records` the canvas section carries the document records; with
// `write_preview` they begin with the reduced picture ('RETP').
// Answers 0 on success, 1 on failure, after its alert: 11 when a section
// cannot be opened, 20 when the stream fails or the file would pass the 2 GB
// its offsets can address. Nothing is deleted: the caller owns `out`.
int16_t WriteRiffDocument(std::ostream* out, canvas* document, bool write_records,
                          bool write_preview);

// The native format's writer: the document as a file of Mac type 'RIFF',
// creator 'QZPC', into `out`; a success, or why not: the messages above (20
// also when the output fails or has no room), shown by nobody here.
Status write_riff_document(canvas* document, OutputTarget& out, bool write_records,
                           bool write_preview);
// The document saved as the file at `path` on its own, through one
// temporary beside the file that replaces it only when the whole document
// was written; 0 or 1 as above.
int16_t write_riff_document_file(canvas* document, const std::string& path, bool write_records,
                                 bool write_preview);
struct RiffWriter;

// One chunk of the canvas section's document records, in file order: its
// type, id, stored name and payload (already in file order).
struct DocumentSideChunk {
  uint32_t type = 0;
  int16_t id = 0;
  std::string name;
  std::vector<uint8_t> data;
};

// The document's side chunks: with `preview` the reduced picture ('RETP')
// and the flattened JPEG ('TJPG'), then the paper colour ('PCOL'), the paper
// texture ('QZPG') and the note ('NOTE', 'NTEU'), each only when its source
// exists. With a writer they are written through it; without one (after a
// save in another format) they are only prepared. Either way the prepared
// chunks are answered. Annotations have no owner in this build and are not
// among them.
std::vector<DocumentSideChunk> write_document_side_data(canvas* document, RiffWriter* writer,
                                                        bool preview);

inline constexpr uint32_t kNativeFileType = 0x52494646;  // 'RIFF'
inline constexpr uint32_t kNativeCreator = 0x515A5043;   // 'QZPC'

// The options of a read, in the order the open paths pass them.
struct RiffReadOptions {
  // Read into a new document that the caller swaps in for the current one
  // on success; the current document is never touched by the read.
  bool revert = false;
  bool read_records = true;
  // Clear the selection mask (bits 24-31) of every canvas pixel read.
  bool strip_selection = false;
  // What to do with the vector paths (friskets) stored with the canvas:
  // with both set, the remembered answer (NativeDocumentState::paths_answer)
  // is applied: 0 drops them, 2 drops them and fails the read (null, no
  // alert), 1 keeps them for the conversion into shapes.
  bool ask_about_paths = false;
  bool reuse_answer = false;
  // The colour decisions: made for the current picture (a place), and
  // whether they may ask the user.
  bool cm_current_picture = false;
  bool cm_interactive = false;
  // Set when the user cancelled a colour question (the read answers null
  // without an alert then).
  bool* declined = nullptr;
};

// Reads a native document from `in` (the reader seeks itself); `path` names
// the new document. Null on failure, after its alert (11 unreadable section,
// 17 undecodable rows or a broken section chain, 73 no document, 210 a
// canvas of a kind other than 0 or 7, 249 a layer that cannot be made);
// nothing read is kept then. A shape layer whose record the shape code
// refuses (alert 548) ends the read instead: the document keeps the layers
// read before it.
canvas* ReadRiffDocument(std::istream* in, const char* path, const RiffReadOptions& options);

// The program-wide selection-mask-seen flag: set by a read whose canvas
// rows carried a selection.
struct NativeDocumentState {
  bool selection_mask_seen = false;
  // The last answer to the stored-paths question (0, 1 or 2).
  int16_t paths_answer = 1;
};
NativeDocumentState& native_document_state();
void reset_native_document_for_tests();

// The in-memory forms used to duplicate a document.
bool write_native_document_bytes(canvas* document, std::vector<uint8_t>* out);
canvas* read_native_document_bytes(const std::vector<uint8_t>& bytes);

// Alert numbers of the native reader and writer.
inline constexpr int16_t kAlertNativeOutOfMemory = 11;
inline constexpr int16_t kAlertNativeUnreadable = 17;
inline constexpr int16_t kAlertNativeWriteFailed = 20;
inline constexpr int16_t kAlertNativeNoDocument = 73;
inline constexpr int16_t kAlertNativeBadKind = 210;
inline constexpr int16_t kAlertNativeNoLayer = 249;
// A shape layer that cannot be made, or whose record is refused.
inline constexpr int16_t kAlertNativeNoShape = 548;

// The 'IPAR' layer record's size and field offsets.
inline constexpr int32_t kLayerRecordSize = 544;

}  // namespace bw::fileio
