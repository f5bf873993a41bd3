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

class CMYKImportConverter;

// What the document and the readers need of the colour-management core: the
// document's colour-management object, its copy and its source profile, and
// the decisions a reader makes for the document it read. Null: documents
// carry no colour management, and readers keep the pixels as the file has
// them.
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
  // Gives `document`, just read from a file, its profile from the file's
  // profile bytes (null and 0 when the file has none), asking the user when
  // `may_ask` and the settings say so. `name` is the document as the
  // questions show it. With `placing`, `target` is the document the file
  // is placed into: when the answer is its profile, the read pixels are
  // converted into it. False when the user cancelled: the read is
  // abandoned.
  bool (*resolve_profile)(canvas* document, canvas* target, const void* bytes, size_t size,
                          const std::wstring& name, bool placing, bool may_ask) = nullptr;
  // Marks the document as working untagged in the default RGB profile, as
  // the native format stores it.
  void (*set_uses_default_profile)(canvas* document, bool uses) = nullptr;
  // CMYK rows of a file being read, matched into `document`'s profile from
  // the file's CMYK profile (null and 0 when none) or the default CMYK
  // profile, as the settings say. Null when the rows are not to be matched
  // (the reader converts them itself); the reader gives it back with
  // end_cmyk_import.
  CMYKImportConverter* (*begin_cmyk_import)(canvas* document, const void* bytes, size_t size,
                                            const std::wstring& name, bool placing,
                                            bool may_ask) = nullptr;
  // Words with cyan in bits 24-31, magenta 16-23, yellow 8-15 and black 0-7
  // become RGB words in place; their top byte is left 0.
  void (*convert_cmyk_row)(CMYKImportConverter* converter, uint32_t* row, int32_t width) = nullptr;
  void (*end_cmyk_import)(CMYKImportConverter* converter) = nullptr;
};
BW_SEAM_TABLE(DocumentColourManagementServices, new_colour_management, release_colour_management,
              source_profile, copy_colour_management, match_display_rows, resolve_profile,
              set_uses_default_profile, begin_cmyk_import, convert_cmyk_row, end_cmyk_import)
inline const DocumentColourManagementServices& document_colour_management_services() {
  return bw::seams::current<DocumentColourManagementServices>();
}
