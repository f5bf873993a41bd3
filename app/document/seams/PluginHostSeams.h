// What the document model needs of the plug-in host, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the plug-in host.
struct DocumentPluginHostServices {
  // A dying plug-in layer: the dynamic-layer count is lowered when the
  // layer was counted and the plug-in's use count dropped.
  void (*detach_plugin_layer)(cruiser_plugin* l) = nullptr;
  // A new unlinked copy of a plug-in layer, or null.
  cruiser* (*copy_plugin_layer)(cruiser* floater) = nullptr;
  // Turns a plug-in layer into pixels; false on failure.
  bool (*commit_plugin_layer)(cruiser* floater, int32_t flags) = nullptr;
  // Commits every dynamic layer (null: all of the current picture).
  void (*commit_dynamic_layers)(cruiser* only) = nullptr;
  // Dynamic (plug-in) layers brought up to date over a picture rectangle.
  void (*update_dynamic_layers)(canvas* c, const QDRect& rect) = nullptr;
  // A pasted plug-in layer told its new document.
  void (*bind_plugin_layer)(cruiser* floater, canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentPluginHostServices, detach_plugin_layer, copy_plugin_layer,
              commit_plugin_layer, commit_dynamic_layers, update_dynamic_layers, bind_plugin_layer)
inline const DocumentPluginHostServices& document_plugin_host_services() {
  return bw::seams::current<DocumentPluginHostServices>();
}

// What undo needs of the plug-in host.
struct UndoPluginHostServices {
  void (*notify_plugin_floater_undo)(UndoPluginRecord* record, int16_t direction) = nullptr;
  void* (*plugin_data_handle)(cruiser* plugin_layer) = nullptr;
  void (*set_plugin_data_handle)(cruiser* plugin_layer, void* handle) = nullptr;
  void (*dispose_handle)(void* handle) = nullptr;
  // Whether the floater is a dynamic layer rendering from `target`.
  bool (*renders_from)(cruiser* dynamic_layer, picture* target) = nullptr;
  void (*rerender_dynamic_layer_rect)(cruiser* dynamic_layer, const QDRect& rect) = nullptr;
  void (*invalidate_dynamic_layers_in_rect)(picture* target, const QDRect& rect) = nullptr;
  // Clears the plug-in host's undo barriers that point at the entry.
  void (*forget_undo_entry)(undo_stack_entry* entry) = nullptr;
};
BW_SEAM_TABLE(UndoPluginHostServices, notify_plugin_floater_undo, plugin_data_handle,
              set_plugin_data_handle, dispose_handle, renders_from, rerender_dynamic_layer_rect,
              invalidate_dynamic_layers_in_rect, forget_undo_entry)
inline const UndoPluginHostServices& undo_plugin_host_services() {
  return bw::seams::current<UndoPluginHostServices>();
}
