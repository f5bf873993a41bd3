// What the document model needs of the art-material libraries, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"
#include "app/services/Status.h"

// What the document model and its commands needs of the art-material libraries.
struct DocumentMaterialServices {
  // The image portfolio of the art-material libraries; null while none is
  // open.
  void* (*get_image_portfolio)() = nullptr;
  bool (*portfolio_has_name)(void* portfolio, const TVXStringUTF8& name) = nullptr;
  // Writes a copy of the floater under the name, replacing an item of that
  // name. The floater stays the caller's: the document takes it out itself,
  // undoably, once it is stored (older undo entries may still point at it).
  Status (*portfolio_add_floater)(void* portfolio, cruiser* floater,
                                  const TVXStringUTF8& name) = nullptr;
};
BW_SEAM_TABLE(DocumentMaterialServices, get_image_portfolio, portfolio_has_name,
              portfolio_add_floater)
inline const DocumentMaterialServices& document_material_services() {
  return bw::seams::current<DocumentMaterialServices>();
}
