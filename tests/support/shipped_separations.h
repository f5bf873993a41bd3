// The shipped separation tables loaded for a test, straight from the
// resources folder of the source tree (no contents manager needed).
#pragma once

#include <cstdint>
#include <string>

#include "app/printing/SeparationTables.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "support/test_env.h"

namespace bwtest {

inline bool LoadShippedSeparations() {
  const std::string path = (SourceResources() / "Brushwerk Separations").string();
  const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), false);
  if (file <= 0) return false;
  const bool ok = load_separation_tables_from(file, standard_separation_set_name());
  CloseResFile(file);
  return ok;
}

}  // namespace bwtest
