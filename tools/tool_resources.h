// What the command-line tools open of the application's shipped content
// themselves, having no start-up to do it: the resource file (string
// tables such as the PostScript fragments) and the CMYK separations that
// plates and EPS files convert through.
#pragma once

#include <string>

#include "app/printing/SeparationTables.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"

namespace bw_tools {

// The application's resource file, made the current one; 0 when it cannot
// be opened (the texts it holds then read empty).
inline ResFileRefNum open_application_resources() {
  const std::string resources = bw::platform::ResourcesDir() + "/Brushwerk.rsrc";
  const ResFileRefNum app_file =
      OpenResFileAtPath(TVXStringUTF8(resources.c_str()), kResPermRead, true);
  if (app_file > 0) UseResFile(app_file);
  return app_file;
}

// The shipped separations, loaded as the program's standard set; without
// them the commands that need plates refuse and say why.
inline void load_shipped_separations(ResFileRefNum app_file) {
  const std::string separations = bw::platform::ResourcesDir() + "/Brushwerk Separations";
  const ResFileRefNum file_ref =
      OpenResFileAtPath(TVXStringUTF8(separations.c_str()), kResPermRead, true);
  if (file_ref <= 0) return;
  load_separation_tables_from(file_ref, standard_separation_set_name());
  CloseResFile(file_ref);
  if (app_file > 0) UseResFile(app_file);
}

}  // namespace bw_tools
