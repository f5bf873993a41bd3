// Drawing a picture view: the pending view updates and the band-by-band
// redraw of a rectangle of an edit area (composite, impasto lighting,
// tracing paper, overlays, live text, blit to the window's surface).
//
// Main thread only; the compositing inside forks its own worker threads.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "platform/os/signals.h"

struct EditArea;

// The system version the update batching asks for (10.6 or later batches).
constexpr int32_t kViewSystemVersion = 0x1060;
constexpr int32_t kPendingRectLimit = 10;
constexpr int32_t kPendingMergeLimit = 10;
// The display band: 2 Mi pixels (8 MiB).
constexpr int32_t kBandPixels = 0x200000;

// The pending view updates: rectangles (picture pixels) and a merge counter.
struct PendingViewUpdates {
  std::vector<QDRect> rects;
  int32_t merges = 0;
};
PendingViewUpdates& pending_view_updates();
// Also turns auto-painting off.
void reset_pending_view_updates_for_tests();

// Whether auto-painting runs, which the auto-painting area sets (off until
// it does): view updates are then batched and drawn without the overlays.
bool auto_painting_active();
void set_auto_painting_active(bool active);

// Draws now or defers (see the batching rules in the source); true when a
// drawing failed. Null rectangle: the whole view, at once.
bool merge_view_update_rect(canvas* p, const QDRect* rect, const void* region);
inline bool add_view_update_rect(canvas* p, const QDRect* rect, const void* region) {
  return merge_view_update_rect(p, rect, region);
}
// Draws the union of the pending rectangles and empties the list, so that
// updates deferred while auto-painting are shown even when no later update
// comes (the idle work and the end of auto-painting call it). True when a
// drawing failed.
bool flush_pending_view_updates(canvas* p);

// Draws the rectangle (picture pixels; null: all) of the edit area's canvas
// band by band; true when compositing failed for some band.
bool draw_picture_view(EditArea* area, const QDRect* rect, const void* region);

// After a view update: the current tool draws its overlay, unless the
// canvas's tool-overlay record exists with its draw flag 0.
void notify_tool_overlay(canvas* c);
// A waiting mouse-down or key-down that is not a space bar press; a space
// bar press counts only while the text tool is current on a text layer.
bool user_interrupt_pending();

// Alert 109 with the tile store's three tile counts and its memory limit in
// kilobytes.
constexpr int16_t kMemoryInfoAlert = 109;
void show_memory_info();

// The band buffer, made on first draw (tests and shutdown free it).
void free_view_band();
bool view_band_allocated();
