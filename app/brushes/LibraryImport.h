// Import of the older single-file brush library: a resource file of type
// 'QZPB' holding, per variant, a 'QZVG' record (its resource name the
// category, the variant name the length-prefixed text at byte 452, bit 0 of
// byte 450 marking the category's current variant), an optional 'BCVG' of
// the same id (the variant's changed state) and 'PPIC' (its captured dab
// picture), and per category a 'QZBI' icon picture. The import makes a new
// library folder in the user location and writes every variant as a
// definition file beside its companions.
//
// Names come from the file: they reach paths only as checked path
// components, and every size read from a picture is bounded by its
// resource. Main thread only.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kLegacyLibraryFileType = 0x515A5042;  // 'QZPB'

// The library name for an imported file: its name without extension and
// with " Brushes" when it had one (at most 63 characters), followed by " 1",
// " 2", ... when a user library folder of that name exists already.
std::string import_library_name(const std::string& file_name);

// Imports the library file at `path` (the file-open dialog asks for one of
// type 'QZPB' when `path` is empty). True with the new library's name in
// *library_name (when given); false when cancelled or the file cannot be
// opened as a resource file (nothing is written then).
bool import_brush_library_file(std::string* library_name, const std::string& path);
