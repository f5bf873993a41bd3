// What the document model needs of colour and colour management, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of colour and colour management.
struct DocumentColourServices {
  ColourManagement* (*new_colour_management)(canvas* document) = nullptr;
  void (*release_colour_management)(ColourManagement* cm) = nullptr;
  // The display colour transform of the area applied to band pixels in
  // place; null or returning false: no matching.
  bool (*match_display_colours)(EditArea* area, uint32_t* pixels, int32_t count) = nullptr;
  // --- Colour: kernel selection into the raster globals record.
  // SelectLayerCompositeKernel(layer, transparent destination): the layer's
  // opacity, full-composite byte, composite method and its four source and
  // destination bytes. Null: every layer is drawn with the normal method
  // through its pixels' transparency at its opacity.
  void (*select_layer_kernel)(const picture* layer, bool transparent_destination) = nullptr;
  // The same for a shape's fill (stroke false) or stroke. Null: normal.
  void (*select_shape_kernel)(const shape* s, bool stroke) = nullptr;
  // After a colour-management change: the display transform rebuilt, the
  // layer thumbnails dropped, the colour-management button updated.
  void (*refresh_colour_display)(canvas* document) = nullptr;
  // The document's source profile; null when it has none.
  const bw::platform::ColourProfile* (*source_profile)(canvas* c) = nullptr;
  // The display transform of the document's colour management; null when
  // none is set.
  const bw::platform::ColourTransform* (*display_transform)(const canvas* c) = nullptr;
  void (*set_profile_name)(canvas* c, const std::string& name) = nullptr;
  // Resets the colour-management object's state after a conversion.
  void (*reset_state)(canvas* c) = nullptr;
  // A copy of a colour-management object; null on failure.
  ColourManagement* (*copy_colour_management)(const ColourManagement* cm) = nullptr;
  // Fills the whole canvas with its paper colour through the fill command.
  void (*fill_with_paper)(canvas* document) = nullptr;
  // The system colour picker: true with *colour set when chosen.
  bool (*pick_colour)(const TVXStringUTF8& prompt, uint32_t* colour) = nullptr;
};
BW_SEAM_TABLE(DocumentColourServices, new_colour_management, release_colour_management,
              match_display_colours, select_layer_kernel, select_shape_kernel,
              refresh_colour_display, source_profile, display_transform, set_profile_name,
              reset_state, copy_colour_management, fill_with_paper, pick_colour)
inline const DocumentColourServices& document_colour_services() {
  return bw::seams::current<DocumentColourServices>();
}
