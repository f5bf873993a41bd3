// The file-type table: every four-character file type the application knows,
// with its file-name extensions. Files that come from other systems carry
// only a name (on Linux no file carries a type at all), so the open dialogs,
// the document opener and the library and script readers derive the type
// from the name; the writers ask it for the extension of a type they write.
// The image formats lead the table: their rows (below) also give each its
// save-format code, its feature key ("ft_PNG" ...) and the name messages
// call its files by, and the format registry's formats take their identity
// from them.
//
// Constant data: safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The save-format codes: one numbering for the whole application (the open
// and save commands, the save list, the save records of scripts).
enum SaveFormatCode : int16_t {
  kSaveNative = 1,
  kSaveTiff = 2,
  kSavePng = 3,
  kSavePhotoshop = 4,
  kSaveBmp = 5,
  kSavePcx = 6,
  kSaveTarga = 7,
  kSaveGif = 8,
  kSaveJpeg = 9,
  kSaveEps = 10,
  kSavePict = 11,
  kSaveKrz = 12,
};

namespace Quarn::Brushwerk::DataBinding {

// One row; the table ends with a row whose type is 0. Extensions are upper
// case, without the dot; `long_extension` is a second accepted extension or
// a library folder name, empty when there is none.
struct FileTypeRow {
  uint32_t type;
  const char* short_extension;
  const char* long_extension;
};

// The rows in table order (the first row that matches a name wins), ending
// with the zero row; `file_type_row_count()` does not count it.
const FileTypeRow* file_type_rows();
int32_t file_type_row_count();

// True when some row has this type.
bool file_type_known(uint32_t type);

// Derives a file's type from its name (UTF-8) unless the type it already has
// is known: true with `*type` written when a row's extension (short, then
// long, case ignored) matches the text after the name's last dot; false with
// `*type` unchanged otherwise. A name below 3 characters, a name whose only
// dot is its first character and a name ending in a dot give false.
bool file_type_from_extension(std::string_view file_name, uint32_t* type);

// The short extension of the type's row, or its long one when `long_form`;
// empty when no row has the type or the row has no long extension.
std::string extension_for_type(uint32_t type, bool long_form);

// The format key of the type ("ft_JPEG" ...), "???" for any other type.
const char* file_type_key(uint32_t type);

// One image format the application numbers by a save-format code: its file
// type and extensions (its file-type row), the feature key under which it
// can be switched off, how a message names its files, and whether this
// program builds it (its area registers its reader and writer from its
// wiring; the others are known by type and name only).
struct ImageFormatRow {
  int16_t save_format;
  uint32_t type;
  const char* short_extension;
  const char* long_extension;
  const char* feature_key;
  const char* name;
  bool built;
};

// Every save-format code's row, in code order.
std::span<const ImageFormatRow> image_format_rows();
// The row of a save-format code, or of a file type; null for any other.
const ImageFormatRow* image_format_row(int32_t save_format);
const ImageFormatRow* image_format_row_for_type(uint32_t type);
// A format's name extension as a file name ends in it: ".tif", or with
// `long_form` ".tiff" (empty when the row has no second extension).
std::string format_name_extension(const ImageFormatRow& row, bool long_form);

}  // namespace Quarn::Brushwerk::DataBinding
