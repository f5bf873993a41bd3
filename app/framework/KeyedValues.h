// Keyed values in attribute texts of layout files: "key: value;" pieces such
// as "data-source: current-brush;" or "minimum:200;".
#pragma once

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

}  // namespace Quarn::Brushwerk::Framework
