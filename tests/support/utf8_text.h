// UTF-8 test text as the foundation's strings.
#pragma once

#include <string>

#include "foundation/TVXStringUTF8.h"

namespace bwtest {

// A string holding the UTF-8 text `utf8` (paths, names); the string's own
// constructors read the system encoding instead.
inline TVXStringUTF8 U(const std::string& utf8) {
  TVXStringUTF8 s;
  s.SetUTF8(utf8.c_str());
  return s;
}

}  // namespace bwtest
