// The file-type table: every four-character file type the application knows,
// with its file-name extensions. Files that come from other systems carry
// only a name (on Linux no file carries a type at all), so the open dialogs,
// the document opener and the library and script readers derive the type
// from the name; the writers ask it for the extension of a type they write.
// A second, smaller mapping gives the key of the formats that have a
// localised name and a feature switch ("ft_PNG" ...).
//
// Constant data: safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace Quarn::Brushwerk::DataBinding
