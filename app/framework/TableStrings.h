// Localised texts named in layout files by position in their table. The
// look-up of a "Table|Entry" key (`GetTableStringWide`, `GetTableString`)
// is the string tables' own (app/services/StringTables.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/services/StringTables.h"

namespace Quarn::Brushwerk::Utility {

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
