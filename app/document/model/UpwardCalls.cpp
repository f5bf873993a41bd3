#include "app/document/model/UpwardCalls.h"

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"

#include <cstring>

// A failure the caller may carry to the user (a FailureScope open), else
// shown now.
void show_document_alert(int16_t message) {
  report_failure(Status::alert(message));
}
void update_document_menus() {
  command_states_changed();
}
void mark_document_changed(canvas* document) {
  MarkDocumentChanged(document, true);
}
// The floater's rectangle is invalidated in the document's windows (then
// floater_invalidated told): a change of its opacity or composite method
// touches no pixel of its own, so nothing else would show it.
void invalidate_floater(canvas* document, cruiser* floater) {
  invalidate_layer(document, floater);
}
void set_layer_data_source(int32_t id, int32_t value) {
  set_data_source_value(id, value, true);
}
void notify_layer_data_source(int32_t id, int32_t value, int32_t flag) {
  notify_data_source(id, value, flag);
}

void write_script_record_header(int16_t type, int16_t flags, int32_t length) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  uint8_t header[8];
  std::memcpy(header, &type, 2);
  std::memcpy(header + 2, &flags, 2);
  std::memcpy(header + 4, &length, 4);
  write(header, 8, 6);
}

void deselect_layers(canvas* document, bool report) {
  deselect_layer(document, report);
}
void select_floater(canvas* document, cruiser* floater, bool flag1, bool flag2, bool record) {
  select_layer(document, floater, flag1, flag2, record);
}

bool push_layer_undo_entry(canvas* document, int16_t kind, int16_t operation,
                           base_undo_stack_entry** out) {
  base_undo_stack_entry* entry = push_undo_entry_for_layers(document, kind, operation, 0);
  if (out != nullptr) *out = entry;
  if (entry != nullptr || (document != nullptr && document->undo_disabled != 0)) return true;
  // To whoever began the change (the script player keeps it as its reason).
  report_failure(Status::alert(kAlertUndoFailed));
  return false;
}
