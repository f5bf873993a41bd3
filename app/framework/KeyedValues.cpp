#include "app/framework/KeyedValues.h"

#include "app/databinding/KeyedValue.h"

namespace Quarn::Brushwerk::Framework {

bool GetKeyedValueWide(const std::wstring& text, const std::wstring& key, wchar_t delimiter,
                       std::wstring& out) {
  return DataBinding::GetKeyedValue(text, key, delimiter, out);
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
