// What the open and save dialogs share: the open-type list and the filter
// that decides which files a dialog shows, the save dialog's options and its
// name rules (the format's extension appended or replaced, long names cut),
// the memory text of the open panel, and the save dialog itself, answered
// through the platform's file dialogs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class canvas;

namespace bw::fileio {

// The open dialog's types: 'RIFF' alone for image hose files, else each
// format whose feature switch is on, with the movie types when movies may
// be chosen.
std::vector<uint32_t> open_file_types(bool image_hose, bool movies);
// What the Open command hands its dialog: the types it accepts, gathered
// until the command closes the list. The list has room for 15 types; a
// type past that, or added once the list is closed, is refused.
class OpenDialogClientData {
 public:
  static constexpr int16_t kMostTypes = 15;
  bool AddType(uint32_t type);
  void CloseTypes() { closed_ = true; }
  bool TypesClosed() const { return closed_; }
  // The first `TypeCount()` entries: what the filter and the type menu read.
  std::vector<uint32_t> Types() const { return {types_, types_ + count_}; }
  int16_t TypeCount() const { return count_; }

 private:
  uint32_t types_[kMostTypes] = {};
  int16_t count_ = 0;
  bool closed_ = false;
};

// All types in the dialog's type menu.
inline constexpr uint32_t kAllFileTypes = 0x2A2A2A2A;  // '****'

// Whether the open dialog shows a file: its Finder type (0 when it has
// none) is the filter type, or with the filter on all types one of the
// list; otherwise the type of its name's extension is tested the same way.
bool open_dialog_shows(uint32_t finder_type, const std::string& name, uint32_t filter,
                       const std::vector<uint32_t>& list);

// The open panel's memory text value: kilobytes of width x height x frames
// 32-bit pixels, rounded up.
int64_t memory_kilobytes(int32_t width, int32_t height, int32_t frames);

// The save dialog's options.
struct SaveDialogOptions {
  bool alpha = true;
  bool append_extension = false;  // "Dialog-FileSave-AppendExtension"
  bool lower_case = false;        // "Dialog-FileSave-LowerCase"
  bool embed_profile = false;
  bool uncompressed = false;
};
SaveDialogOptions& save_dialog_options();

// The format's extension appended to `name`, upper-cased unless lower case.
std::string append_format_extension(const std::string& name, int16_t format, bool lower_case);
// True when the save-format code of the name's extension is `format`.
bool name_has_format_extension(const std::string& name, int16_t format);
// A format chosen in the save dialog with append extension on: the name
// loses the extension of a known format and gets the new format's.
std::string name_for_format(const std::string& name, int16_t format, bool lower_case);
// The name cut to 100 characters (its extension kept when append extension
// is on and the name carries it).
std::string fit_save_name(const std::string& name, int16_t format, bool append_extension);
inline constexpr size_t kLongestSaveName = 100;

// The save dialog: proposes the document's name and save format; true with
// the chosen path and format when the user chose a file. `title_key` names
// the title in the "SaveOpen Dialog" category.
bool run_save_dialog(canvas* document, bool first_pass, std::string* path, int16_t* format,
                     const wchar_t* title_key = L"Save Image Title");

void reset_document_file_dialogs_for_tests();

}  // namespace bw::fileio
