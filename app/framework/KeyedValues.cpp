#include "app/framework/KeyedValues.h"

namespace Quarn::Brushwerk::Framework {

bool GetKeyedValueWide(const std::wstring& text, const std::wstring& key, wchar_t delimiter,
                       std::wstring& out) {
  const size_t at = text.find(key);
  if (at == std::wstring::npos) return false;
  const size_t from = at + key.size();
  const size_t end = text.find(delimiter, from);
  if (end == std::wstring::npos) return false;
  std::wstring value = text.substr(from, end - from);
  TrimSpaces(value);
  if (value.empty()) return false;
  out = value;
  return true;
}

void TrimSpaces(std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  const size_t last = text.find_last_not_of(L' ');
  text = text.substr(first, last - first + 1);
}

bool IsDataSourceReference(const std::string& text) {
  return text.find("data-source:") != std::string::npos;
}

bool IsProxyDispatcherReference(const std::string& text) {
  return text.find("proxy-dispatcher:") != std::string::npos;
}

}  // namespace Quarn::Brushwerk::Framework
