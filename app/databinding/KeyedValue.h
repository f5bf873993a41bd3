// Reading one keyed part out of a declaration or attribute text, such as
// "proxy<bool> update-category='Brush' function='Lock';" or the layout
// attribute "data-source: current-brush;".
//
// The part of `key` is the text after the first occurrence of the key up to
// the first `delimiter` after it, with leading and trailing spaces (U+0020
// only) removed. The data-binding layer's declaration parsers use it as well
// as the layouts and the dialogs.
#pragma once

#include <string>

namespace Quarn::Brushwerk::DataBinding {

namespace Detail {

template <class Char>
bool GetKeyedValueOf(const std::basic_string<Char>& text, const std::basic_string<Char>& key,
                     Char delimiter, std::basic_string<Char>& out) {
  using Text = std::basic_string<Char>;
  const size_t at = text.find(key);
  if (at == Text::npos) return false;
  const size_t from = at + key.size();
  const size_t to = text.find(delimiter, from);
  if (to == Text::npos) return false;
  const size_t first = text.find_first_not_of(Char(' '), from);
  if (first == Text::npos || first >= to) return false;
  const size_t last = text.find_last_not_of(Char(' '), to - 1);
  out = text.substr(first, last + 1 - first);
  return true;
}

}  // namespace Detail

// True, with the trimmed part in `out`, when the key and a delimiter after it
// are present and the part is not empty; false with `out` unchanged otherwise.
inline bool GetKeyedValue(const std::string& text, const std::string& key, char delimiter,
                          std::string& out) {
  return Detail::GetKeyedValueOf(text, key, delimiter, out);
}
inline bool GetKeyedValue(const std::wstring& text, const std::wstring& key, wchar_t delimiter,
                          std::wstring& out) {
  return Detail::GetKeyedValueOf(text, key, delimiter, out);
}

}  // namespace Quarn::Brushwerk::DataBinding
