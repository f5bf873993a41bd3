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

// Forgets what was read, so that the next lookup reads the file again.
void ForgetApplicationDefaults();

}  // namespace Quarn::Brushwerk::Framework
