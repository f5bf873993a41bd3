// Localised texts named in layout files: "Table|Entry" stands for that entry
// of the string tables; a text without the separator is itself.
#pragma once

#include <string>

class StringTables;

namespace Quarn::Brushwerk::Utility {

// The entry named by the text before and after the first `separator` (the
// entry name may hold further separators); the text unchanged without one.
// A missing entry gives the tables' placeholder.
std::wstring GetTableStringWide(const StringTables& tables, const std::wstring& key,
                                wchar_t separator);
// A key in the system encoding, with '|'.
std::wstring GetTableString(const StringTables& tables, const std::string& key);

}  // namespace Quarn::Brushwerk::Utility
