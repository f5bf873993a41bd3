// What the document windows of fileio need of the document views above
// (owner: views). A member left null: the caller says what it does then.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/fileio/DocumentWindows.h"
#include "platform/os/seams.h"
#include "platform/toolbox/region.h"

struct DocumentWindowViewServices {
  // Where new document windows without stored bounds go (global, structure
  // rectangles) for the legacy window style (`legacy`) or the other: the
  // display of the current document less the room of the docked palettes.
  // Null: the main display's work area.
  bw::platform::RegionRect (*new_window_area)(bool legacy) = nullptr;
  // The New dialog: 1 OK (the values written), 0 Cancel, -1 when no dialog
  // could be shown. Null: the remembered settings answer.
  int16_t (*run_new_dialog)(NewDocumentSettings* settings, uint32_t* paper,
                            std::string* name) = nullptr;
};
BW_SEAM_TABLE(DocumentWindowViewServices, new_window_area, run_new_dialog)
inline const DocumentWindowViewServices& document_window_view_services() {
  return bw::seams::current<DocumentWindowViewServices>();
}
