// The interface state the document reads of its views and windows, and the
// change signals by which the document tells them what to show again.
//
// The document views and windows set the state when they are built; until
// then (and in a process without them) each value holds its default, which is
// what the document does without views. The signals have no listener until
// the views connect theirs, and then emitting one is all the document does
// about its views: it never waits for them.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

struct EditArea;

// --- State set by the views ----------------------------------------------------

// The edit area that has the user's attention (the front document window's);
// null without one.
EditArea* current_edit_area();
void set_current_edit_area(EditArea* area);

// The tracing paper: shown over the views (default hidden), and its opacity
// (0..1, default one half). Setting it shown or hidden announces the switch
// (tracing_paper_switched) when it changes.
bool tracing_paper_shown();
void set_tracing_paper_shown(bool shown);
float tracing_paper_opacity();
void set_tracing_paper_opacity(float opacity);

// The layer indicators (bounds outlines) are shown; default hidden.
bool layer_indicators_shown();
void set_layer_indicators_shown(bool shown);

// The window is not flushed after a view is drawn; default flushed.
bool view_flush_suppressed();
void set_view_flush_suppressed(bool suppressed);

// The current edit area uses the compact toolbox, and it has a brush panel of
// its own; both default off.
bool compact_toolbox();
void set_compact_toolbox(bool compact);
bool has_own_brush_panel();
void set_has_own_brush_panel(bool own);

// Window titles are not to be rebuilt while set; default never.
bool window_titles_suppressed();
void set_window_titles_suppressed(bool suppressed);
// The height of a document window's top frame in pixels; 0 without windows.
int16_t window_top_frame_height();
void set_window_top_frame_height(int16_t height);

void reset_view_state_for_tests();

// --- Change signals --------------------------------------------------------------

// The canvas's view fields (scale, rotation, scroll, the view rectangle) were
// set: its views build the transform pair again, lay out and scroll to them.
inline bw::signals::Signal<canvas*> canvas_view_changed{"canvas_view_changed"};
// A rectangle of the canvas's pixels changed: its views draw it again.
inline bw::signals::Signal<canvas*, const QDRect&> picture_rect_invalidated{
    "picture_rect_invalidated"};
// A rectangle of the picture (its pixels) is about to be drawn, or was
// invalidated: what draws itself from the picture over it (the dynamic
// layers) brings itself up to date first.
inline bw::signals::Signal<canvas*, const QDRect&> picture_rect_updating{"picture_rect_updating"};
// A rectangle of the edit area in view pixels (null: the whole area and its
// rulers) is to be drawn again: at once when `now`, else with the next
// update.
inline bw::signals::Signal<EditArea*, const QDRect*, bool> view_invalidated{"view_invalidated"};
// The document window is to be laid out again at its zoom (a resize undone,
// the rulers shown or hidden).
inline bw::signals::Signal<canvas*> document_layout_changed{"document_layout_changed"};
// Changes wait to be shown: the views merge their pending updates and show
// them.
inline bw::signals::Signal<> view_updates_pending{"view_updates_pending"};
// The tracing paper was shown (true) or hidden.
inline bw::signals::Signal<bool> tracing_paper_switched{"tracing_paper_switched"};
// The layer thumbnails of the document are out of date.
inline bw::signals::Signal<canvas*> layer_thumbnails_invalidated{"layer_thumbnails_invalidated"};
// The simplified layer panel's eye of a floater was turned on (true) or off.
inline bw::signals::Signal<cruiser*, bool> layer_panel_visibility_changed{
    "layer_panel_visibility_changed"};
// The document's window title is now `title`.
inline bw::signals::Signal<canvas*, const TVXStringUTF8&> window_title_changed{
    "window_title_changed"};
// The document was renamed: its window's save format and menu follow.
inline bw::signals::Signal<canvas*> document_renamed{"document_renamed"};

// Announces that a rectangle of canvas pixels changed (picture_rect_invalidated);
// nothing for no canvas.
inline void invalidate_picture_rect(canvas* c, const QDRect& rect) {
  if (c != nullptr) picture_rect_invalidated(c, rect);
}

// Marks a picture rectangle changed for the dynamic layers and invalidates
// it in the document's windows.
inline void inval_picture_rect(canvas* p, const QDRect& rect) {
  if (p == nullptr) return;
  picture_rect_updating(p, rect);
  picture_rect_invalidated(p, rect);
}
