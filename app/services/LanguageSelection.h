// Which localisation applies and which language code goes with it, and
// that code in the web addresses the application opens. The localisation
// is the user's preferred one among the bundle's "*.lproj" folders
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; app/services/BundleLocalization.h),
// "English.lproj" when there is none. "LanguageMap.xml" in the bundle's
// resources maps a folder name (ignoring case) to the code; without a
// match the code is the folder name itself. The code is computed once per
// run. Main thread only.
#pragma once

#include <string>

// The preferred localisation's name (such as "fr"); false when none.
bool preferred_localization(std::string* name);
// The preferred localisation + ".lproj", or "English.lproj".
std::string current_lproj_folder_name();
// The code of `lproj` in the map file at `map_path` (its first usable
// "language" child of the root with an equal "lproj", ignoring case), or
// `lproj` itself when the file cannot be read or has no match.
std::string map_language_code(const std::string& lproj, const std::string& map_path);
// map_language_code of the current folder and the bundle's map, kept.
const std::string& language_code();
// Appends "?lang=<code>" (or "&lang=" when the address has a "?") unless
// it holds "lang=" already; the code from the map when `use_map`, else the
// folder's name without ".lproj" ("English" when there is none).
void append_language_parameter(std::string* address, bool use_map);
// Every "<LangCode>" becomes language_code().
void substitute_language_code(std::string* address);

// Tests: the code is computed again on the next request.
void reset_language_selection_for_tests();
