// Calls from the document model up to the areas above it, through their seam
// tables: each does nothing when the member is not installed (the service is
// absent from this process), so callers need no checks of their own.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

class cruiser;
class canvas;
class base_undo_stack_entry;

// A numbered alert, the menus brought up to date, the document marked
// changed.
void show_document_alert(int16_t message);
void update_document_menus();
void mark_document_changed(canvas* document);
// The same for a floater redrawn, and a numbered data source set
// (announced) or notified.
void invalidate_floater(canvas* document, cruiser* floater);
// A floater of the document is to be drawn again (invalidate_floater emits
// it; the commands that change a floater's pixels or place call that).
inline bw::signals::Signal<canvas*, cruiser*> floater_invalidated{"floater_invalidated"};
void set_layer_data_source(int32_t id, int32_t value);
void notify_layer_data_source(int32_t id, int32_t value, int32_t flag);

// Writes a script record's 8-byte header {16-bit type, 16-bit flags, 32-bit
// total length} through the installed script writer, which stores the native
// fields in script byte order. Does nothing when no writer is installed.
void write_script_record_header(int16_t type, int16_t flags, int32_t length);

// One undo entry for a layer change, pushed through the installed undo code.
// True when an entry was made (stored in `out` when given) or the document
// keeps no undo; false, with kAlertUndoFailed reported, when a document that keeps undo
// could not make one: the change must not happen then.
bool push_layer_undo_entry(canvas* document, int16_t kind, int16_t operation,
                           base_undo_stack_entry** out = nullptr);

// The selection commands' layer selection: the document's selected layers
// deselected (`report`: the change reported), and a floater selected
// (`record`: the selection recorded). Without those commands the current
// floater alone is cleared or set (SetCurrentFloater).
void deselect_layers(canvas* document, bool report);
void select_floater(canvas* document, cruiser* floater, bool flag1, bool flag2, bool record);
