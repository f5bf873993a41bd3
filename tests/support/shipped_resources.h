// The shipped resource file (resources/Brushwerk.rsrc), opened for reading
// as the application opens it.
#pragma once

#include "foundation/VXResourceFiles.h"
#include "test_env.h"

namespace bwtest {

// Its reference number; 0 or less when it cannot be opened.
inline ResFileRefNum OpenShippedResourceFile() {
  TVXStringUTF8 path;
  path.SetUTF8((SourceResources() / "Brushwerk.rsrc").c_str());
  return OpenResFileAtPath(path, kResPermRead, true);
}

}  // namespace bwtest
