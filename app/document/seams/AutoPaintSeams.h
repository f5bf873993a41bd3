// What the document model needs of auto-painting and underpainting, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of auto-painting and underpainting.
struct DocumentAutoPaintServices {
  // The auto-painting object a canvas keeps, made with it and deleted with
  // it. Null: a canvas has none.
  AutoPaintObject* (*new_auto_paint_object)() = nullptr;
  void (*delete_auto_paint_object)(AutoPaintObject* object) = nullptr;
  // The auto-painting settings block a save of the document writes;
  // false: none to write. Null: none is written.
  bool (*encode_settings_block)(const canvas* document, std::vector<uint8_t>* out) = nullptr;
  // A settings block read from the document's file; false when the block
  // is not one (it is then ignored). Null: blocks are ignored.
  bool (*decode_settings_block)(canvas* document, const uint8_t* data, size_t size) = nullptr;
  // The flattened copy was rebuilt as the clone source: the underpainting
  // processes it (and, in its clone variant, commits it at once). Null:
  // nothing more happens.
  void (*flattened_copy_rebuilt)(canvas* document) = nullptr;
  // The document was turned into a painting of its own picture (its
  // source-image layer made): the current auto-painting style is applied
  // again (the custom style while it is active), so that the underpainting
  // the next rebuild runs is the style's. Null: nothing is applied.
  void (*source_image_made)(canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentAutoPaintServices, new_auto_paint_object, delete_auto_paint_object,
              encode_settings_block, decode_settings_block, flattened_copy_rebuilt,
              source_image_made)
inline const DocumentAutoPaintServices& document_auto_paint_services() {
  return bw::seams::current<DocumentAutoPaintServices>();
}
