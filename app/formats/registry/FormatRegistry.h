// The registry of image formats: one object per format this process opens
// or saves, which the open and save paths, the image browser and the
// headless tools walk instead of naming formats themselves.
//
// A format is data filled once: its name, the save-format code the open and
// save commands number it by, with the feature key, Mac file type and name
// extensions of that code's row (the image format rows of
// app/databinding/FileTypes.h, which also know the codes no format is
// registered for; the first type and extension is the one a save writes),
// what a saved file keeps, and its entries: a probe of the
// file's first bytes for the image size, the reader and the writer. A
// format without a writer leaves `save` null.
//
// The areas that own formats register them from their install functions,
// one line each (app/formats/wiring.cpp the image formats, app/fileio's the
// native document); nothing registers itself by static initialisation, so
// the registry is empty until the wiring root has run. Tests register the
// real formats the same way, or fakes of their own. The formats are kept in
// the order of their save-format codes, so that what lists them (fmtcli's
// usage) does not depend on which area's install function runs first.
//
// A reader answers why it opened nothing in its result's `error`, a writer
// why it wrote nothing as its status; neither shows anything. open_with_format
// and save_with_format answer either as the status, which the caller shows
// or logs once.
//
// Main thread only. A format's address stays valid until the registry is
// reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/databinding/FileTypes.h"
#include "app/services/Status.h"

class OutputTarget;
class canvas;

enum class FormatStatus : int16_t {
  kOk = 0,
  // The reader refused or failed; its result's error says why.
  kFailed,
  // The user declined a question the reader asked.
  kDeclined,
  // The file could not be opened for reading.
  kCannotOpen,
  // The format has no reader.
  kUnsupported,
};

// How a file is opened, as the open command's option bytes give it. Each
// reader takes what applies to it.
struct FormatOpenOptions {
  // Revert: the file is read into the current canvas, emptied to its size.
  bool revert = false;
  // Image readers: pixels without alpha get a top byte of 0 instead of 255.
  // The native reader: the stored selection is left out.
  bool strip_selection = false;
  // The colour decisions are made for the current picture.
  bool cm_option_1 = false;
  // Questions may be asked (the native reader's and the "psd" reader's
  // paths question, the "psd" reader's lost-features question).
  bool interactive = false;
  // The native reader: the last answer to the paths question is taken.
  bool reuse_answer = false;
  // The native reader: the document's records are read.
  bool read_records = true;
};

struct FormatOpenResult {
  FormatOpenResult() = default;
  FormatOpenResult(canvas* opened, FormatStatus how) : document(opened), status(how) {}
  // The new document (the caller owns it), or null with the status saying
  // why.
  canvas* document = nullptr;
  FormatStatus status = FormatStatus::kFailed;
  // Why there is no document (what the reader reported, or what the status
  // says); a success for a declined question.
  Status error;
  // With a document: the file was damaged or cut short and the document
  // holds what could be read (app/formats/ReadReport.h); else a success.
  Status damage;
  // With a document: what the reader changed of what the file holds, each
  // to be said once.
  std::vector<Status> notes;
};

struct FormatSaveOptions {
  // The save dialog's alpha option.
  bool with_alpha = false;
  // The save's warnings were asked (the native writer: the records are
  // written).
  bool with_extras = false;
  // Formats that compress with loss: the quality and the smoothing 0-1,
  // below 0 the format's current setting.
  float quality = -1.0f;
  float smoothing = -1.0f;
  // The name the file is saved under, without its folder (a Targa header
  // carries it as the image's identifier); the save transaction fills it.
  std::string file_name;
  // The whole path the file is saved under (a format that writes files
  // beside it, as the EPS plates, puts them in its folder); the save
  // transaction fills it.
  std::string path;
};

// What a format's options dialog answers (ImageFormat::ask_save_options).
inline constexpr int16_t kSaveOptionsDialogOk = 0;
inline constexpr int16_t kSaveOptionsDialogCancelled = 1;
inline constexpr int16_t kSaveOptionsDialogNotShown = 2;

struct ImageFormat {
  // "TIFF"; fmtcli's --format takes it in any letter case.
  const char* name = "";
  int16_t save_format = 0;
  const char* feature_key = "";
  std::vector<uint32_t> types;
  std::vector<std::string> extensions;  // with their dot: ".tif"
  // The leading bytes that mark a file of this format, any one of them (at
  // most kFormatSignatureBytes each); opening chooses by them before the
  // name's extension.
  std::vector<std::string> signatures;
  // What a saved file keeps of the document; the save path warns about the
  // rest. Layers; with the alpha option, the transparency of the composite
  // (so that only several visible layers are lost); the mosaic tiles.
  bool keeps_layers = false;
  bool keeps_transparency = false;
  bool keeps_mosaics = false;
  // A selection travels in the file only as a selected path: the save
  // command asks before a document with another selection is saved.
  bool keeps_selection_as_path_only = false;
  // A save with extras ends, once the file is written and before it takes
  // the old file's place, with the native document's side data prepared
  // without a chunk writer (the save transaction does it, not the writer).
  bool prepares_side_data = false;
  // The size of the image the file holds, from its first bytes; 0 x 0 when
  // the file is not of this format, cannot be read, or holds a size no
  // document can have.
  void (*probe)(const std::string& path, int16_t* height, int16_t* width) = nullptr;
  FormatOpenResult (*open)(const std::string& path, const FormatOpenOptions& options) = nullptr;
  // The writer: the document's file into `out`, which it never commits; a
  // success, or why the file was not written (a cancel at its progress:
  // kVXErrUserCancelled). It asks no question (the save command asked them
  // before) and shows nothing. The document is not const: its rows are read
  // through the compositing caches it holds.
  Status (*save)(canvas& document, OutputTarget& out, const FormatSaveOptions& options) = nullptr;
  // The quality (0-1) of the saves that follow, as the save dialog chose it;
  // null for a format without one.
  void (*set_save_quality)(float quality) = nullptr;
  // The format's options dialog, which Save As runs before the file is
  // written: kSaveOptionsDialogOk when OK stored the options for the saves
  // that follow, kSaveOptionsDialogCancelled (nothing is saved), or
  // kSaveOptionsDialogNotShown (the save goes on with the options as they
  // stand). Null for a format without one.
  // The dialogs live above the formats; their owner fills this from its
  // install function (set_image_format_options_dialog).
  int16_t (*ask_save_options)(canvas& document) = nullptr;
};

// The format's reader and writer, their failure kept rather than shown:
// the caller shows or logs it once. A failure that reported nothing says
// that the file could not be read (or written). An open answers the
// damage and notes of its own read only.
FormatOpenResult open_with_format(const ImageFormat& format, const std::string& path,
                                  const FormatOpenOptions& options);
Status save_with_format(const ImageFormat& format, canvas& document, OutputTarget& out,
                        const FormatSaveOptions& options);

inline constexpr size_t kFormatSignatureBytes = 16;

// A format with the identity of its code's row (code, feature key, file
// type, extensions) and nothing else: what a format's own file starts from.
ImageFormat image_format_from_row(int16_t save_format);

// Adds the format, or replaces the one registered with the same save-format
// code.
void register_image_format(const ImageFormat& format);
// Gives the registered format of that code its options dialog; false when
// no such format is registered (a format registered again later starts
// without one).
bool set_image_format_options_dialog(int16_t save_format, int16_t (*dialog)(canvas& document));
// Every registered format, in the order of their save-format codes.
const std::deque<ImageFormat>& image_formats();
// The format of a save-format code, a Mac file type, a file name's extension
// (letter case ignored) or a name (letter case ignored); null for none.
const ImageFormat* image_format_for_code(int16_t save_format);
const ImageFormat* image_format_for_type(uint32_t type);
const ImageFormat* image_format_for_file_name(std::string_view file_name);
const ImageFormat* image_format_named(std::string_view name);
// The format whose signature starts the file at `path`; null for a file that
// cannot be read or whose content no format claims.
const ImageFormat* image_format_for_file_content(const std::string& path);
// The format of the file at `path`: by its first bytes, else by its name's
// extension, unless the file can be read and that format's signatures say it
// is not one of its files; null for none.
const ImageFormat* image_format_for_file(const std::string& path);
// True when the file at `path` can be read, the format has signatures and
// none of them starts the file: whatever its name or stored type says, it
// is not a file of that format.
bool content_refutes(const ImageFormat& format, const std::string& path);

// Empties the registry (tests only).
void reset_formatregistry_for_tests();
