// What the document model asks of the menus, in a table that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// The menus' answer about a command (the document's own announcements to the
// menus are change signals: app/document/model/CommandStateSignals.h).
struct DocumentMenuServices {
  // A command's availability: 1 available, 0 not, 2 undecided. Null: 0.
  // Used for the layer-count commands 1, 17 and 28.
  int16_t (*command_availability)(int16_t command) = nullptr;
};
BW_SEAM_TABLE(DocumentMenuServices, command_availability)
inline const DocumentMenuServices& document_menu_services() {
  return bw::seams::current<DocumentMenuServices>();
}
