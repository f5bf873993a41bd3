#include "app/framework/TableStrings.h"

#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Utility {

std::wstring GetTableStringWide(const StringTables& tables, const std::wstring& key,
                                wchar_t separator) {
  const size_t at = key.find(separator);
  if (at == std::wstring::npos) return key;
  return tables.Lookup(key.substr(0, at), key.substr(at + 1));
}

std::wstring GetTableString(const StringTables& tables, const std::string& key) {
  return GetTableStringWide(tables, SystemStringToWString(key), L'|');
}

}  // namespace Quarn::Brushwerk::Utility
