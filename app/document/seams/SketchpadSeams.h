// What the document model needs of the Sketch Pad, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the Sketch Pad.
struct DocumentSketchpadServices {
  // The name of the sketch-book page the canvas is, or false when it is
  // none (the Sketch Pad).
  bool (*sketchbook_page_name)(const canvas* document, TVXStringUTF8* out) = nullptr;
};
BW_SEAM_TABLE(DocumentSketchpadServices, sketchbook_page_name)
inline const DocumentSketchpadServices& document_sketchpad_services() {
  return bw::seams::current<DocumentSketchpadServices>();
}
