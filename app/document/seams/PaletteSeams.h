// What the document model asks of the palettes, in a table that owner
// installs with one bw::seams::install(...) from its install_<area>_services().
// A member left null means that service is not in this process; each caller
// says what it does then. Main thread only.
#pragma once

#include "app/document/seams/SeamTypes.h"

// The selections palette's list ("Selection List") for the selection
// library: rebuilding it, whether a global point (x h, y v) is over the
// shown list, for friskets dragged onto it, and framing the list (on) or
// taking the frame away (off) in exclusive-or. Null: there is no list, and
// nothing is ever over it.
struct DocumentPaletteServices {
  void (*refresh_selection_list)() = nullptr;
  bool (*selection_list_covers)(LongPoint global) = nullptr;
  void (*frame_selection_list)(bool on) = nullptr;
};
BW_SEAM_TABLE(DocumentPaletteServices, refresh_selection_list, selection_list_covers,
              frame_selection_list)
inline const DocumentPaletteServices& document_palette_services() {
  return bw::seams::current<DocumentPaletteServices>();
}
