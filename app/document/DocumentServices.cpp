#include "app/document/DocumentServices.h"

#include "app/document/Picture.h"

#include <cstring>

DocumentServices& document_services() {
  static DocumentServices services;
  return services;
}

void reset_document_services() {
  document_services() = DocumentServices{};
}

void show_document_alert(int16_t message) {
  if (auto show = document_services().app.show_alert) show(message);
}
void update_document_menus() {
  if (auto update = document_services().menus.update_menus) update();
}
void mark_document_changed(canvas* document) {
  if (auto mark = document_services().palettes.mark_document_changed) mark(document, true);
}
void invalidate_floater(canvas* document, cruiser* floater) {
  if (auto invalidate = document_services().selection.invalidate_layer)
    invalidate(document, floater);
}
void rebuild_channel_list() {
  if (auto rebuild = document_services().selection.rebuild_channel_list) rebuild();
}
void set_layer_data_source(int32_t id, int32_t value) {
  if (auto set = document_services().layer_commands.set_data_source_value) set(id, value, true);
}
void notify_layer_data_source(int32_t id, int32_t value, int32_t flag) {
  if (auto notify = document_services().layer_commands.notify_data_source) notify(id, value, flag);
}

void write_script_record_header(int16_t type, int16_t flags, int32_t length) {
  auto write = document_services().scripts.write_script_field;
  if (write == nullptr) return;
  uint8_t header[8];
  std::memcpy(header, &type, 2);
  std::memcpy(header + 2, &flags, 2);
  std::memcpy(header + 4, &length, 4);
  write(header, 8, 6);
}

bool push_layer_undo_entry(canvas* document, int16_t kind, int16_t operation,
                           base_undo_stack_entry** out) {
  const DocumentServices& services = document_services();
  base_undo_stack_entry* entry = services.layers.push_undo_entry != nullptr
                                     ? services.layers.push_undo_entry(document, kind, operation, 0)
                                     : nullptr;
  if (out != nullptr) *out = entry;
  if (entry != nullptr || (document != nullptr && document->undo_disabled != 0)) return true;
  if (services.app.show_alert != nullptr) services.app.show_alert(249);
  return false;
}
