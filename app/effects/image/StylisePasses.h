// What the stylising effects (distress, sketch, serigraphy) share around
// their float-plane pipelines: the work pictures, the stage progress, the
// write-back of a grey result into the target, the preview square, the
// dialogs' value fields, and one undo frame that every command runs its
// pass in.
//
// The undo frame mends what the effects would otherwise leave behind: a
// pass that fails (no memory for its rows or pictures) or that the user
// cancels undoes its own undo entry, so the document is as before, and
// answers so; its caller then records nothing. Only a pass that ran to the
// end closes the entry and is recorded.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/PictureRects.h"
#include "app/effects/image/PixelFilters.h"
#include "app/services/Status.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/GeometryTypes.h"
#include "rip/TilePictureRef.h"

class canvas;
class picture;

namespace fximage {

// Work pictures of the target's size, filled with 0xff000000 (which no
// float kernel ever reads: they stay inside the rectangle).
bool make_work_pictures(const picture* target, TilePictureRef* const* pictures, int count);

// The stage progress: `stages` equal shares of one bar; `next_stage`
// moves the offset on. Without a bar (the preview) the procedures are null.
struct StagedBar {
  bool shown = false;
  void begin(int16_t table, int16_t entry, const char* fallback, int stages);
  void next_stage();
  void end();
  // For the float kernels and the rectangle walks; null without a bar.
  FilterProgressProc filter_progress() const;
  RectProgressProc rect_progress() const;
  // After each row of a row loop (no bar: nothing).
  void row_done(int32_t y, const QDRect& r) const;
};

// What a pass writes instead of the target in a preview: the rectangle's
// new pixels, 0x00RRGGBB, rows of `width`.
struct EffectPreview {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The square of at most `side` pixels at the middle of r.
QDRect preview_square(const QDRect& r, int32_t side);
// That square moved by (*pan_h, *pan_v) and kept inside r; the pan is
// held to what keeps it there, so a drag past an edge does not build up.
QDRect preview_square(const QDRect& r, int32_t side, int32_t* pan_h, int32_t* pan_v);
// The target's own pixels over the square, as a preview shows them while
// the user moves it (the effect is worked out again on release).
void unprocessed_preview(const bw::effectsclassic::EffectTarget& t, const QDRect& square,
                         EffectPreview* out);

// Row by row over r: the work picture's row (the new colours) goes into
// the target, through the selection mask when one limits the target (the
// colour bytes only), always keeping the target's own bits 24-31 (a
// layer's transparency, the canvas's mask). With `preview` the rows go
// there instead and the target is not written. False when a row cannot be
// had.
bool write_rows_to_target(const bw::effectsclassic::EffectTarget& t, TilePicture* work,
                          const QDRect& r, EffectPreview* preview, const StagedBar* bar);

// The pass under one undo entry of `undo_kind` over r (the layer's or the
// canvas's pixels): success closes the entry; a failure or a cancel
// (user_cancelled() when the pass ends) undoes it and answers so (the
// cancel flag cleared).
Status run_undoable_pass(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                         int16_t undo_kind, const std::function<bool()>& pass);

// After a pass that changed the target: redraw, the changed mark, the
// menus.
void target_changed(const bw::effectsclassic::EffectTarget& t);

// For an effect whose result reaches past a layer's content: the effect
// rectangle grows by `by` pixels on every side (clipped to the layer's
// planes), and with it the layer's target rectangle, its bounds on the
// canvas (clipped to the layer's area there) and the document's target
// rectangle (clipped to the canvas), so that what the effect writes there
// is drawn. Nothing for the canvas or a `by` of 0 or less.
void grow_layer_target(bw::effectsclassic::EffectTarget* t, int32_t by);

// A stylising command's run after its dialog: the pass under one undo
// entry with script recording held back (what the pass does inside
// records nothing), then `record` writes the command's own line and the
// target is redrawn. Nothing is recorded when the pass fails or is
// cancelled.
Status run_recorded_pass(const bw::effectsclassic::EffectTarget& t, int16_t undo_kind,
                         const std::function<bool()>& pass, void (*record)());

// The menu entry point `name` of a stylising command: a replay (a first
// argument that is not 0) runs without the dialog; a failure is shown
// once, here.
void register_stylise_entry_point(const char* name, Status (*run)(bool interactive));

// --- Dialog value fields --------------------------------------------------------

// One setting shown as an edit text: its item, its label (an entry of
// string table 2, or the fallback), its range and the value it edits.
struct ValueField {
  int16_t item = 0;
  int16_t label_item = 0;
  int16_t label = 0;
  const char* fallback = "";
  float minimum = 0, maximum = 1;
  float* value = nullptr;
};

// "%.2f", as the sliders showed their values.
std::string value_text(float v);
// Adds a label and an edit text per field, a row each from `top` (pixels
// from the dialog's top) down.
void add_value_fields(bw::platform::ModalDialog& dialog, const ValueField* fields, int count,
                      int32_t top = 160);
// Reads every field whose text is a number in its range into its value;
// true when any value changed.
bool read_value_fields(const bw::platform::ModalDialog& dialog, const ValueField* fields,
                       int count);
// Shows the fields' values again (after a preset load).
void show_value_fields(bw::platform::ModalDialog& dialog, const ValueField* fields, int count);

// Draws preview pixels into a user item's rectangle on grey.
void draw_preview_pixels(bw::platform::DialogCanvas& canvas, const bw::platform::RegionRect& r,
                         const EffectPreview& p);

// The "using" pop-up of an effect that reads surface heights: `sources`
// (the names of sources 1-4; the clone sources 2 and 4 dimmed while there
// is no clone source), a separator (5), then the document's mask channels,
// so that entry using - 1 is source `using`.
bw::platform::DialogChoice surface_using_choice(int16_t item, const char* const (&sources)[4],
                                                canvas* document);

}  // namespace fximage
