// What the document model needs of auto-painting and underpainting, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of auto-painting and underpainting.
struct DocumentAutoPaintServices {
  AutoPaintObject* (*new_auto_paint_object)() = nullptr;
  void (*delete_auto_paint_object)(AutoPaintObject* object) = nullptr;
  // The underpainting panel and the auto-painting behaviour re-check
  // their availability.
  void (*refresh_autopaint_availability)() = nullptr;
  void (*commit_underpainting)() = nullptr;
  void (*underpainting_before_undo)() = nullptr;
  void (*after_undo)() = nullptr;
  // The auto-painting state flag.
  bool (*auto_painting_active)() = nullptr;
  void (*source_changed)() = nullptr;
};
BW_SEAM_TABLE(DocumentAutoPaintServices, new_auto_paint_object, delete_auto_paint_object,
              refresh_autopaint_availability, commit_underpainting, underpainting_before_undo,
              after_undo, auto_painting_active, source_changed)
inline const DocumentAutoPaintServices& document_auto_paint_services() {
  return bw::seams::current<DocumentAutoPaintServices>();
}
