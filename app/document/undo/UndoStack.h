// Preparing undo, saving tiles into the open entry, the undo and redo lists
// with their level limit, the Undo and Redo commands, undo marks, and the
// published "enable-undo" / "enable-redo" states.
//
// Before an operation changes a document it pushes an entry (every push
// first closes the previous top entry) and saves into it what it is about to
// change: tiles of a rectangle (one 240 x 240 tile at a time, the first time
// it is touched), the selection, or only change records. A push empties the
// redo list and drops the oldest entry at the level limit, except while an
// undo group is open on the canvas. Saved tiles live under the tile store's
// memory budget; a tile that cannot be saved is counted (the undo failure
// count) and reported at the end of the stroke.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/undo/UndoEntry.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/signals.h"

constexpr uint16_t kUndoRequirementFlags = 0x42;
constexpr uint16_t kRedoRequirementFlags = 0x02;
// The default number of undo levels.
constexpr int16_t kDefaultUndoLevels = 5;

// --- Pushing entries (each closes the previous top entry first; false when
// undo is disabled on the canvas or memory is short) ---

bool push_undo_entry(canvas* document, int16_t kind, int16_t command_id, bool save_wet_paint);
// A kUndoPixels canvas entry with empty saved planes like every valid plane of
// the canvas (with `mask`, the mask channel's picture instead).
bool push_undo_entry_kind(canvas* document, bool mask, int16_t command_id, void* channel);
// A kUndoPixels layer entry; clears the layer's saved flag.
bool push_floater_undo_entry(canvas* document, layer* l, bool mask, int16_t command_id,
                             void* channel);
// A kUndoApplyLayerMask entry holding the layer, its mask and a full copy of its colour
// plane. False when the push or the copy fails (the entry then stays without
// saved pixels).
bool push_layer_mask_entry(canvas* document, layer* l, int16_t command_id);
// A kUndoPrepared entry for the canvas (null: the current one) remembering its
// current floater; the entry or null.
undo_stack_entry* prepare_undo(int16_t command_id, canvas* document);

// --- Saving into the top entry ---

bool save_rect_for_undo(canvas* document, const QDRect& rect, int16_t command_id);
bool save_rect_for_undo_ex(canvas* document, const QDRect& rect, bool mask, int16_t command_id);
// For the current floater when it is a pixel, watercolour or liquid-ink
// layer; `rect` null = the whole layer. Other floaters push nothing (false).
bool save_floater_rect_for_undo(canvas* document, const QDRect* rect, int16_t command_id);
bool save_floater_rect_for_undo_ex(canvas* document, const QDRect* rect, bool mask,
                                   int16_t command_id);
bool save_layer_rect_for_undo(canvas* document, layer* l, const QDRect* rect, bool mask,
                              int16_t command_id);
void add_rect_to_undo_entry(canvas* document, const QDRect& rect, bool mask);
void save_tiles_for_undo(canvas* document, picture* target, const QDRect& rect, bool mask);
// Before a tile of `plane` changes. With `save` clear only makes sure the
// tile is loaded for writing. Otherwise copies it into `saved` (null: the top
// entry's saved colour plane). Returns 1 (and counts a failure) when there is
// no entry or no saved plane, else 0.
int16_t save_tile_for_undo(TilePicture* plane, int16_t column, int16_t row, bool save,
                           TilePicture* saved);
int16_t save_wet_tile_for_undo(TilePicture* plane, int16_t column, int16_t row);
bool save_rect_and_selection_for_undo(canvas* document, const QDRect& rect, int16_t command_id);
bool save_selection_for_undo(canvas* document, int16_t command_id);
void save_selection_state(canvas* document);
// Opens an undo group named by the command and saves the current floater
// whole and the canvas under it, then the selection. The group stays open.
bool save_for_transform(canvas* document, int16_t command_id);
void end_undo_group(canvas* document);
void abandon_undo_group(canvas* document);

// --- Closing, commands, queries ---

// Failure count to 0, undo_entry_closing is emitted (the underpainting
// commits), then the current canvas's top entry is closed.
void finish_undo_entry();
void undo_command(bool discard);
void redo_command();
// The undo entry being finished is about to close: what belongs in it (the
// underpainting's state) goes in now.
inline bw::signals::Signal<> undo_entry_closing{"undo_entry_closing"};
// An undo is about to run (after the tool was suspended for it).
inline bw::signals::Signal<> undo_starting{"undo_starting"};
// An undo or a redo ran: the undo state and the clipboard commands are
// published again.
inline bw::signals::Signal<> undo_or_redo_done{"undo_or_redo_done"};
void publish_undo_state();
// The top undo entry of the current canvas, or the canvas itself when its
// undo list is empty; null without a current canvas.
void* current_undo_mark();
// Undoes and discards the entries more recent than the mark. True when
// anything was reverted.
bool revert_to_undo_mark(void* mark);
// Null-safe delete (the entry must be unlinked).
void delete_undo_entry(base_undo_stack_entry* entry);

// The level limit (default 5). Setting it drops entries of the current
// canvas, the oldest undo entry first, then the oldest redo entry, until
// both lists together hold no more than the limit.
int16_t undo_levels();
void set_undo_levels(int16_t levels);

// Tiles or selection states not saved since the last finish_undo_entry.
int32_t undo_failure_count();
void add_undo_failures(int32_t n);

// The published states (created false, not persistent).
bool undo_enabled_state();
bool redo_enabled_state();

// The canvas's top undo entry (the engine's host callback), or null.
undo_stack_entry* top_undo_entry(canvas* document);

// What the layer commands call: an entry of that kind and operation pushed for the picture (null,
// creating nothing, when undo is off for it); the old values of a single-attribute kind stored in
// an entry just pushed; an undoable removal of the item recorded in the top
// entry (false when there is none); the tiles of the colour plane an entry
// has saved so far (null when none).
base_undo_stack_entry* push_undo_entry_for_layers(canvas* document, int16_t kind, int16_t operation,
                                                  uint8_t flag);
void save_floater_values(base_undo_stack_entry* entry, cruiser* floater, int32_t first,
                         int32_t second);
bool new_undo_queue_record_for_layers(cruiser* item, canvas* document);
// The same for an item just linked in (an undoable insertion).
bool new_undo_change_record_for_layers(cruiser* item, canvas* document);
// The colour plane saved in the document's top undo entry and the size of
// the picture that entry belongs to; false when nothing is saved.
bool top_undo_saved_colour(canvas* document, TilePicture** plane, int16_t* width, int16_t* height);
TilePicture* saved_colour_plane(base_undo_stack_entry* entry);

// Faults for tests: with pushes_before_failure at n >= 0, the entries of the
// pushes fail to be made (as when memory is short) after n more succeed.
struct UndoStackFaults {
  int32_t pushes_before_failure = -1;
};
UndoStackFaults& undo_stack_faults();

// Forgets the level limit, the failure count, the faults and the published
// states (tests).
void reset_undo_state_for_tests();

// --- Script commands "undo" and "redo" ---
// Their lines and records are their declarations' (a header-only record,
// nothing after the name; app/document/DocumentScriptCommands.cpp).

// Plays a record back: "undo" runs undo_command(false); "redo" runs
// redo_command when the redo list is not empty. 1 for success.
int play_undo_record();
int play_redo_record();
