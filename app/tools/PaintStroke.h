// The painting state every stroke shares, whoever produces its points (the
// brush tool, script playback, the replay of a captured list): what the
// stroke paints on, its undo entry, starting, advancing and finishing the
// engine's stroke, recording it, and keeping the rectangles it changed with
// the display refreshed at a bounded rate.
//
// Points arrive in 16.16 canvas coordinates and go to the engine in the
// target's own (less the layer's origin). The display is refreshed only
// after more than one tick since the last refresh, and the user's cancel is
// asked at most once every 15 ticks. Paint held back by that rule is shown
// as soon as the rule allows, by an event-loop timer, rather than at the
// stroke's next dab: a pen that pauses, or whose next sample comes late,
// still sees what it painted within two ticks.
//
// Main thread only: the engine reports painted rectangles from the main
// thread, after its parallel regions.
#pragma once

#include <cstdint>
#include <string>

#include "BrushEngine/host/PaintContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "app/services/Status.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

class canvas;
class picture;

// A rectangle of the stroke's canvas (canvas pixels) was painted and waits to
// be shown: the views queue its redraw.
inline bw::signals::Signal<const QDRect*> stroke_rect_painted{"stroke_rect_painted"};

namespace Quarn::Brushwerk::Tools {

struct PaintStrokeState {
  canvas* stroke_picture = nullptr;  // the document the stroke belongs to
  picture* target = nullptr;         // the canvas itself or a layer
  // The document's channel entry being edited when the target was
  // resolved (null and 0 for none; 2, 3 and 4 are the mask kinds).
  void* channel_entry = nullptr;
  int16_t channel_kind = 0;
  QDRect pending{0, 0, 0, 0};  // plotted since the last refresh
  QDRect stroke{0, 0, 0, 0};   // changed by the current stroke
  QDRect total{0, 0, 0, 0};    // changed since last taken
  bool pending_empty = true;
  bool stroke_empty = true;
  bool total_empty = true;
  uint32_t last_refresh = 0;
  // The event-loop timer that shows what the refresh rule held back once
  // the rule allows it (0: none armed).
  uint32_t deferred_refresh_timer = 0;
  // Holds on the refresh (hold_stroke_refresh), and whether the rule let
  // one fall due meanwhile.
  int32_t refresh_holds = 0;
  bool refresh_due = false;
  bool live_display = false;
  bool in_progress = false;
  bool aborted = false;
  bool finished = false;
  bool undo_pushed = false;
  // Points go to the captured list (capture), and only there (capture_only).
  bool capture = false;
  bool capture_only = false;
  // A captured list is being replayed.
  bool replay_in_progress = false;
  // An operation holds one undo entry for all of its replays.
  bool run_undo_open = false;
  // The replay position handed to the engine with every point: the list's
  // position, a strand's displacement and colour; zero for a live stroke.
  stroke_context replay_position;
  // The engine's record of the stroke, made from the engine's slots as the
  // stroke begins and handed to every call of the stroke.
  paint_context paint;
  // The next captured point whose pressure and angles a stroke borrows
  // while the use-stroke-data option is on.
  int32_t borrow_index = 0;
  // The brush-caution state last published, and what it warns of: the
  // brush paints subtractively and wants the layer's composite method 1,
  // rather than a covering brush that wants method 0 (the Layers card's
  // caution explains which).
  bool brush_caution = false;
  bool brush_caution_subtractive = false;
  // The last answer of the cancel check and when it was asked.
  bool cancel_known = false;
  bool cancel_answer = false;
  uint32_t cancel_tick = 0;
  // While a point paints (stroke_step) or the dabs painted behind report
  // their damage (finish_stroke_painting_behind), the clock as last read
  // for them and how many plotted rectangles that reading has judged since:
  // such rectangles come in one go, microseconds apart, and read the clock
  // again only every few rectangles. clock_scopes counts the open ones.
  int32_t clock_scopes = 0;
  bool point_tick_known = false;
  uint32_t point_tick = 0;
  int32_t point_tick_rects = 0;
  int32_t rects_per_reading = 0;  // set by the outermost scope
  // The first failure the engine reported while painting the stroke (it
  // reports where the work fails, often once per dab): told once, as the
  // stroke or the replay ends, and the later reports of the stroke dropped.
  Status stroke_failure;
};
PaintStrokeState& paint_stroke_state();

// Decides what the next stroke paints on: while a mask is edited the
// canvas (mask channel) or the current layer (layer-bound entries; a layer
// mask of a layer without pixels goes to the canvas); otherwise the current
// layer, or the canvas without one. False without a document, or when the
// current layer is locked (it is the target all the same) or cannot take
// paint. Hands the document, the target and the channel entry to the
// engine, with the layer switches (preserve transparency, pick up the
// underlying colour) for a layer target; a variant that draws depth gets
// the canvas's impasto map, the target's depth plane and the impasto shown
// (false, the reason reported, when they cannot be made).
bool resolve_stroke_target();
// True when there is no document, or no mask is edited and the current
// layer is locked.
bool paint_target_locked();
// The picture the next paint operation acts on (the current layer or the
// canvas), without side effects; null without a document.
picture* current_paint_target();
void clear_stroke_target();
// A stroke still open on `document` (a played script's whose end has not
// come yet) is finished before the document is closed or reverted: its end
// paints what the engine keeps of it and closes its undo entry while the
// pictures still stand.
void finish_stroke_on(const canvas* document);

// The undo entry of a paint operation on the target, under its command id
// (1 painting, 151 the stroke selection). False when none could be made.
bool push_paint_undo(int16_t kind);

// Starts a stroke at its first point: resolves the target, records the
// stroke start and the point, and begins the engine's stroke. False when
// the target could not be resolved (nothing painted).
// With `undo_prepared` the caller has pushed the operation's undo entry and
// the stroke start pushes none.
bool play_first_point(const stroke_point& point, bool undo_prepared = false);
// Begins the engine's stroke at its first point (the target's
// coordinates), with the replay position.
void begin_stroke_playback(const stroke_point& point);
// Continues the stroke (recorded, then painted with the cancel check on).
void play_next_point(const stroke_point& point);
// Advances the engine's stroke to a point in the target's coordinates.
// False once the stroke was cancelled (then every later step does nothing).
bool stroke_step(const stroke_point& point, bool check_cancel);
// Ends the stroke: the recording's end, the engine's finish, the last
// refresh (with a wet watercolour layer's last time step), the stroke's
// failure told (one alert for the stroke), and, when the stroke pushed its
// own undo entry, that entry closed (finish_paint_undo).
void finish_paint_stroke();
// Closes the open paint undo entry of an operation; first shows alert 249
// when some of the changes could not be saved for undo.
void finish_paint_undo();

// The last refresh of a replayed stroke, and its failure told once.
void finish_replay_display();

// The engine's painted-rectangle report: grows the stroke and pending
// rectangles (and a watercolour target's wet rectangle when the variant
// puts water down) and refreshes when due (always with `force`). A refresh
// brings a wet-media target's display up to date over the pending
// rectangle: a wet watercolour layer takes a time step first (or, with
// delayed diffusion, only notes the time), a liquid-ink layer is shaded.
void stroke_dab_plotted(const QDRect& rect, bool force);
// finish_painting_behind and end_painting_behind, for the script player:
// the damage of the runs painted behind comes at once, when their painting
// is done, and the refresh rule judges it a few rectangles to a reading of
// the clock.
void finish_stroke_painting_behind();
void end_stroke_painting_behind();
// While held, a dab the refresh rule allows to refresh marks the refresh
// due instead: a stroke loop holds it over the samples it takes at once, so
// that the refresh shows all of their dabs rather than the first alone and
// the others two ticks later. The last release refreshes when one fell due.
void hold_stroke_refresh();
void release_stroke_refresh();
// The user's cancel, asked at most every 15 ticks.
bool stroke_cancelled();

// The brush ghost preferences of the general preferences record: the brush
// tool shows a ghost at all (byte 660, on without a record), and that ghost
// is the overlay ghost (byte 661, on without a record unless the feature
// switch "DisableBrushGhost" is on; the switch never removes the ghost, it
// only leaves the inverted outline). Setting writes byte 660.
bool brush_ghost_enabled();
bool enhanced_brush_ghost_enabled();
void set_brush_ghost_enabled(bool on);

// The folder the file dialogs start in (empty: their default).
const std::string& remembered_dialog_folder();
void set_remembered_dialog_folder(const std::string& path);

// Recomputes whether the current brush and layer call for the caution
// icon (the layer's composite method does not suit the variant) and tells
// data source 21 when that changed.
void update_brush_caution_icon();

// The engine's host callbacks this module provides.
void install_paint_stroke_callbacks();

void reset_paint_stroke_for_tests();

}  // namespace Quarn::Brushwerk::Tools
