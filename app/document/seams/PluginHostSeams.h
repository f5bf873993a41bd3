// What the document model needs of the plug-in host beyond the plug-in
// layers' own behaviour (app/document/model/FloaterKinds.h): the dynamic
// layers of a picture taken together. The plug-in host installs the table
// with one bw::seams::install(...) from its install_<area>_services(). A
// member left null means that service is not in this process; each caller
// says what it does then. Main thread only.
#pragma once

#include "app/document/seams/SeamTypes.h"

struct DocumentPluginHostServices {
  // Commits every dynamic layer (null: all of the current picture).
  void (*commit_dynamic_layers)(cruiser* only) = nullptr;
  // The dynamic layers that render from `target` (the document or one of its
  // layers) draw themselves again over a rectangle of document pixels, and
  // the document's windows redraw it.
  void (*invalidate_dynamic_layers_in_rect)(picture* target, const QDRect& rect) = nullptr;
};
BW_SEAM_TABLE(DocumentPluginHostServices, commit_dynamic_layers, invalidate_dynamic_layers_in_rect)
inline const DocumentPluginHostServices& document_plugin_host_services() {
  return bw::seams::current<DocumentPluginHostServices>();
}
