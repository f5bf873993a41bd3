// Reading one keyed part out of a declaration text such as
// "proxy<bool> update-category='Brush' function='Lock';".
//
// The part of `key` is the text after the first occurrence of the key up to
// the first `delimiter` after it, with leading and trailing spaces (U+0020
// only) removed. Header-only: the data-binding layer's declaration parsers use
// it as well as the dialogs.
#pragma once

#include <string>

namespace Quarn::Brushwerk::Views {

// True, with the trimmed part in `out`, when the key and a delimiter after it
// are present and the part is not empty; false with `out` unchanged otherwise.
inline bool GetKeyedValue(const std::string& text, const std::string& key, char delimiter,
                          std::string& out) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return false;
  const size_t from = at + key.size();
  const size_t to = text.find(delimiter, from);
  if (to == std::string::npos) return false;
  const size_t first = text.find_first_not_of(' ', from);
  if (first == std::string::npos || first >= to) return false;
  const size_t last = text.find_last_not_of(' ', to - 1);
  out = text.substr(first, last + 1 - first);
  return true;
}

}  // namespace Quarn::Brushwerk::Views
