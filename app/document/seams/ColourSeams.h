// What the document model needs of colour and colour management, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands need of the colour code: the
// layers' kernel choice and the system colour picker.
struct DocumentColourServices {
  // SelectLayerCompositeKernel(layer, transparent destination): the layer's
  // opacity, full-composite byte, composite method and its four source and
  // destination bytes. Null: every layer is drawn with the normal method
  // through its pixels' transparency at its opacity.
  void (*select_layer_kernel)(const picture* layer, bool transparent_destination) = nullptr;
  // The system colour picker: true with *colour set when chosen.
  bool (*pick_colour)(const TVXStringUTF8& prompt, uint32_t* colour) = nullptr;
};
BW_SEAM_TABLE(DocumentColourServices, select_layer_kernel, pick_colour)
inline const DocumentColourServices& document_colour_services() {
  return bw::seams::current<DocumentColourServices>();
}

// What the document needs of the colour-management core (the document's
// colour-management object, its copy and its source profile; issue 185
// builds the core). Null: documents carry no colour management.
struct DocumentColourManagementServices {
  ColourManagement* (*new_colour_management)(canvas* document) = nullptr;
  void (*release_colour_management)(ColourManagement* cm) = nullptr;
  // The document's source profile; null when it has none.
  const bw::platform::ColourProfile* (*source_profile)(canvas* c) = nullptr;
  // A copy of a colour-management object; null on failure.
  ColourManagement* (*copy_colour_management)(const ColourManagement* cm) = nullptr;
  // Matches composited display rows (32-bit words, `row_bytes` apart) of a
  // colour-managed document to the display in place; an unmanaged document,
  // or one whose display world could not be built, is shown as it is.
  void (*match_display_rows)(canvas* c, uint32_t* rows, size_t row_bytes, size_t count) = nullptr;
};
BW_SEAM_TABLE(DocumentColourManagementServices, new_colour_management, release_colour_management,
              source_profile, copy_colour_management, match_display_rows)
inline const DocumentColourManagementServices& document_colour_management_services() {
  return bw::seams::current<DocumentColourManagementServices>();
}
