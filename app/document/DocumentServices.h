// What the floater tree needs from the subsystems above the document model,
// and from parts of the document model that sit on top of the tree.
//
// The document model is built below selections, shapes, text, tools, menus,
// views, palettes and the application services, so it reaches them through
// this table of function pointers. Each owner installs its own members at
// start-up (for example the selection code fills `selection`); a member left
// null means that service is not present in this process, and the callers say
// what they do then (usually: nothing to notify, nothing to redraw).
//
// Everything here is main-thread state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"

class cruiser;
class cruiser_plugin;
struct WetPaintRecord;
struct ImagePyramid;
struct ThumbnailCache;
struct FileFormatRecord;
struct ColourManagement;
struct AutoPaintObject;
struct ImpastoMap;
struct SelectionObject;
struct GuideSettings;
struct TilePicture;
struct TextAttributes;
class picture;
class layer;
class canvas;
class shape;
class text_cruiser;
class base_undo_stack_entry;

// The attributes of a text layer that output classification and the
// compositing read (owned by the text code).
struct TextLayerAttributes {
  float opacity = 1.0f;         // the text set's opacity, 0..1
  float blur = 0.0f;            // the text set's blur amount
  uint8_t mode = 0;             // the text set's mode byte
  int16_t shadow_kind = 0;      // 0: no shadow
  float shadow_opacity = 1.0f;  // 0..1
  float shadow_blur = 0.0f;
  uint8_t shadow_mode = 0;
  int16_t shadow_setting = 0;
};

// The tool chosen after a layer is pasted or a reference layer is made.
constexpr int16_t kLayerAdjusterTool = 2;

// Calls through the table that do nothing when the member is not installed:
// a numbered alert, the menus brought up to date, the document marked
// changed.
void show_document_alert(int16_t message);
void update_document_menus();
void mark_document_changed(canvas* document);
// The same for a floater redrawn, the channel list rebuilt, and a numbered
// data source set (announced) or notified.
void invalidate_floater(canvas* document, cruiser* floater);
void rebuild_channel_list();
void set_layer_data_source(int32_t id, int32_t value);
void notify_layer_data_source(int32_t id, int32_t value, int32_t flag);

// Writes a script record's 8-byte header {16-bit type, 16-bit flags, 32-bit
// total length} through the installed script writer, which stores the native
// fields in script byte order. Does nothing when no writer is installed.
void write_script_record_header(int16_t type, int16_t flags, int32_t length);

// One undo entry for a layer change, pushed through the installed undo code.
// True when an entry was made (stored in `out` when given) or the document
// keeps no undo; false, with kAlertUndoFailed shown, when a document that keeps undo
// could not make one: the change must not happen then.
bool push_layer_undo_entry(canvas* document, int16_t kind, int16_t operation,
                           base_undo_stack_entry** out = nullptr);
