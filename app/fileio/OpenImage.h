// Opening an image file by its type: the save-format codes of the file
// types, the feature keys under which each format can be switched off, and
// the open dispatch that hands a file to the reader of its format.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class canvas;

namespace bw::fileio {

// The save-format code (1-12) of a Mac file type, -1 for any other type.
int16_t SaveFormatIndexForType(uint32_t type);
// The file type of a save-format code, 0 for any other code.
uint32_t file_type_for_save_format(int16_t format);
// The name extension of a save-format code (".rif" ...), empty for others.
const char* extension_for_save_format(int16_t format);
// The feature key of a file type ("ft_RIFF" ...; "ft_SKTP" for Sketch Pad
// pages, "ft_Movies" for movie files), "???" for any other type.
const char* file_type_feature_key(uint32_t type);
inline constexpr uint32_t kMovieFileType = 0x4D6F6F56;  // 'MooV'

struct OpenImageOptions {
  bool revert = false;
  bool read_records = true;
  bool strip_selection = false;
  bool cm_option_1 = false;
  bool cm_option_2 = false;
  // Ask about the vector paths stored with a native canvas; with
  // reuse_answer the last answer is taken instead of asking.
  bool interactive = false;
  bool reuse_answer = false;
  // Report a file that cannot be opened for reading.
  bool report_open_failure = true;
};

// Opens the image file at `path` with the reader of its format: the format
// whose signature starts the file, else the one of its stored Mac type or
// its name's extension (a readable file that format's signatures refute is
// of no known format). The format index is reported through `format_index`
// as soon as it is known (also when the open fails later). True with the new
// document in `*picture`.
// Alert 19 for a file of no known format or of a format switched off; the
// readers report their own failures. A document that opens from a damaged
// or truncated file, and the reader's notes, are reported (report_failure)
// after the open succeeded: the caller that tells the user takes them.
bool open_image_file(const std::string& path, const OpenImageOptions& options, canvas** picture,
                     int16_t* format_index);

inline constexpr int16_t kAlertUnknownFormat = 19;

}  // namespace bw::fileio
