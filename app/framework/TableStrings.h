// Localised texts named in layout files: "Table|Entry" stands for that entry
// of the string tables; a text without the separator is itself.
#pragma once

#include <cstdint>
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

// By position: an entry's index is its place among the strings of its
// category in the file that defined it, from 0. The first entry in key
// order with that index; an empty text for a missing table or index.
std::wstring GetTableStringByIndex(const StringTables& tables, const std::wstring& table,
                                   int32_t index);
std::wstring GetTableKeyByIndex(const StringTables& tables, const std::wstring& table,
                                int32_t index);
// The entry's index, 0 when the table or the entry is missing.
int32_t GetTableStringIndex(const StringTables& tables, const std::wstring& table,
                            const std::wstring& key);

}  // namespace Quarn::Brushwerk::Utility
