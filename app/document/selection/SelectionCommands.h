// The whole-selection commands of the Select menu and the script commands
// that record and replay them: Select All, Invert, Select None (with the
// copy each document keeps for Reselect), Reselect, Transform Selection,
// Show/Hide Marquee and Select All Layers; and the rectangle selection
// (record 25) that the rectangle tool, Select All and playback make.
//
// The mask is the top byte of every canvas pixel (0 selected, 255 not);
// inverting XORs 0xFF000000. Select None, Reselect and Show/Hide Marquee
// open no undo entry; Invert (279) and Transform Selection (285) do.
//
// Records (big-endian, 8-byte header):
//   279 "invert_selection"                    no payload
//   25  "rectangle_selection"                 top, left, bottom, right,
//        antialias, style (i16 each; older records: 16 bytes = the
//        rectangle only, 18 = rectangle and style)
//   285 "transform_selection"                 no payload
//   29  "show_marquee" / "hide_marquee"       header flags bit 0 set to hide
//   327 "remove_selection", 328 "reselect"    no payload
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/services/Status.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class canvas;
struct EditArea;
struct frisket;

// Before Select None and Reselect change a document's selection. They open
// no undo entry, whose opening would otherwise settle first what waits on
// the selection as it is (a pending underpainting, blended inside it).
inline bw::signals::Signal<canvas*> selection_changing{"selection_changing"};

// The record types the commands write (also the undo ids of Invert and
// Transform Selection).
inline constexpr int16_t kUndoDeselectClick = 30;
inline constexpr int16_t kUndoOvalSelection = 239;

// What Select None keeps of a document's selection for Reselect: the three
// flags, the marquee rectangle as it was, the mask bytes of `region` (the
// rectangle clipped to the picture, or the whole picture) row by row, and
// copies of the friskets.
struct SavedSelection {
  uint8_t drawn = 0;
  uint8_t shown = 0;
  uint8_t is_rect = 0;
  QDRect region{0, 0, 0, 0};
  QDRect bounds{0, 0, 0, 0};
  std::vector<uint8_t> mask;
  ListLinks friskets;

  SavedSelection();
  ~SavedSelection();
  SavedSelection(const SavedSelection&) = delete;
  SavedSelection& operator=(const SavedSelection&) = delete;
};

// Fills `saved` from the document (whole_picture: the mask of the whole
// picture); a mask that cannot be had stays empty, unreported.
void save_selection(SavedSelection* saved, canvas* document, bool whole_picture);
// Writes the saved flags, rectangle, friskets and mask bytes back; the
// colour bytes of the canvas stay.
void restore_saved_selection(const SavedSelection& saved, canvas* document);
// Whether the saved copy holds a selection to give back.
bool saved_selection_has_content(const SavedSelection& saved);

// The document's copy (null before its first Select None), and forgetting
// it (the document goes away).
const SavedSelection* document_saved_selection(const canvas* document);
void free_saved_selection(const canvas* document);
// Reselect's enabler: the saved copy has content, or without one the
// document has friskets; both only while no selection is active.
bool reselect_available(const canvas* document);

// Inverts the current document's mask row by row under progress; with
// `record` undoably (279) and recorded, a cancel putting the old mask back
// through Undo. Alert 11 when the row buffer cannot be had.
void invert_selection_mask(bool record);
// Select All: with `drop_first` (and no layer marked to stay) the layers
// are dropped first; then a replacing rectangle selection of the whole
// picture, undoable.
void select_all(bool drop_first);
// Ends the active selection, keeping a copy for Reselect; records 327.
void select_none(canvas* document);
// Gives the copy back (it is kept, so Reselect repeats) and re-applies the
// drawing mode; records 328. Nothing without a copy and no marquee.
void reselect_selection(canvas* document);
// Reselect without the record and the underpainting, the drawing limit
// left as it was.
void restore_saved_selection_quietly(canvas* document);
// Traces the mask into one selected frisket, switches to the path adjuster
// and records 285; only when the document has no friskets and a marquee.
// Alert 296 when memory ran out while tracing (the outlines traced so far
// are kept), for the command to tell.
Status start_selection_transform(EditArea* view);
// Shows or hides the marquee and records 29 (flags 1 when hiding).
void set_marquee_visibility_recorded(EditArea* view, bool shown);
// Makes no layer current and the canvas current, with the channel list and
// the layer commands refreshed.
void clear_layer_selection(canvas* document, bool update_menus);
// With the direct selection (16, 34), pen (11) or quick curve (12) tool
// current, selects every point of every shape of the current document;
// otherwise every layer.
void select_all_layers_or_points();

// A frisket of the rectangle (101) or oval (102) outline in the picture
// rectangle, selected and flattened; null when memory runs out.
frisket* shape_outline_frisket(const QDRect& rect, int16_t kind);
// Makes the frisket the selection combined by style (0 replace, 1 add,
// 2 subtract) and traces the marquee's outline of the new mask; the
// document takes it.
void frisket_to_selection(canvas* document, frisket* f, int16_t style);
// The rectangle selection: with save_undo undoable (25); replacing leaves
// rect_selection set and target_rect the rectangle, adding or subtracting
// clears it. Records 25 with the anti-alias preference. False when the
// outline cannot be made.
bool make_rect_selection(canvas* document, const QDRect& rect, int16_t style, bool save_undo);
bool select_rect_plain(canvas* document, const QDRect& rect, bool save_undo);
// The oval over the rectangle replaces the selection; the frisket is
// recorded (293).
bool select_oval_plain(canvas* document, const QDRect& rect);
// Before each frame of a script played into a selection rectangle: the
// whole picture becomes the selection (the rectangle form, the composite
// channel current), nothing recorded and no undo.
// Its caller, Apply Script To Movie, is the Movie menu's.
void reselect_whole_picture(canvas* document);
// The anti-alias preference of selections, made on first use (persistent,
// true at first), and its value.
Quarn::Brushwerk::DataBinding::DataSource<bool>& get_selection_antialias_source();
bool selection_antialias_enabled();
// The combine setting of the rectangle, oval and lasso tools, the
// "Selection Mode" value (293): 0 subtract, 1 add, 2 replace (the start;
// a tool takes any other value as replace). Setting it publishes 293.
int16_t get_selection_mode();
void set_selection_mode(int16_t mode);

void register_selection_command_scripts();
void reset_selection_commands_for_tests();
