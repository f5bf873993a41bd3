// Keyed values and numbers in attribute texts of layout files: "key: value;"
// pieces such as "data-source: current-brush;" or "minimum:200;".
#pragma once

#include <locale>
#include <sstream>
#include <string>

namespace Quarn::Brushwerk::Framework {

// The value after the first `key`, up to the next `delimiter`, with leading
// and trailing spaces (U+0020 only) removed. False, leaving `out` alone, when
// the key or the delimiter is missing or the value is empty (the data-binding
// layer's GetKeyedValue on wide text).
bool GetKeyedValueWide(const std::wstring& text, const std::wstring& key, wchar_t delimiter,
                       std::wstring& out);

// Removes leading and trailing U+0020 spaces in place; other white space
// stays.
void TrimSpaces(std::wstring& text);

// Plain substring tests for "data-source:" and "proxy-dispatcher:".
bool IsDataSourceReference(const std::string& text);
bool IsProxyDispatcherReference(const std::string& text);

// A number attribute read by stream extraction in the "C" locale: leading
// blanks skipped, text after the number ignored, and a text that does not
// begin with a number leaves `out` unchanged.
template <typename T>
void ReadNumber(const std::string& text, T& out) {
  if (text.empty()) return;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value{};
  if (in >> value) out = value;
}

}  // namespace Quarn::Brushwerk::Framework
