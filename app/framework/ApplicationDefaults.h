// The application defaults: short texts by key from "ApplicationDefaults.xml"
// of the bundle resources, each a <default key="..." value="..."/> element
// under the root. The file is read on the first lookup and kept; a missing
// or malformed file gives no defaults. Main thread only.
#pragma once

#include <string>

namespace Quarn::Brushwerk::Framework {

// The value stored for `key` up to its first white space; "" when the key
// has no entry.
std::string GetApplicationDefaultValue(const std::string& key);

// The value stored for `key` read as a decimal integer (leading white space
// skipped, reading stops at the first character that is not a digit);
// `fallback` when the key has no entry or its value does not begin with an
// integer that fits.
int get_application_default_int(const std::string& key, int fallback);

// Forgets what was read, so that the next lookup reads the file again.
void ForgetApplicationDefaults();

}  // namespace Quarn::Brushwerk::Framework
