// Undo entries and change records.
//
// Every change to a document is undone by exchange: an entry holds the other
// state of what the operation touched (saved tiles of the target's planes,
// floaters taken out of the document, old attribute values, typed change
// records), and its `exchange` swaps that state with the live document. One
// exchange serves Undo and Redo; several kinds flip their kind code on every
// exchange (a floater-added entry becomes a floater-removed entry and back).
//
// Entries are `queue` nodes in a canvas's undo and redo lists, newest first.
// An entry owns what it holds: saved planes, held floaters and channels,
// frisket copies, snapshots and change records; its destructor frees them.
//
// Pushing and saving into entries, the lists and the Undo and Redo commands
// are in UndoStack.h; the exchange by kind in UndoExchange.cpp.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/signals.h"
#include "rip/TilePictureRef.h"

// An undo or a redo changed a canvas's mosaic (its tiles, their colours or
// the grout colour) within the rectangle: the mosaic is drawn again there.
inline bw::signals::Signal<canvas*, const QDRect&> mosaic_rect_changed{"mosaic_rect_changed"};

// An entry moved between the current canvas's undo and redo lists (undone or
// redone): what the Undo and Redo items name changed.
inline bw::signals::Signal<> undo_lists_changed{"undo_lists_changed"};

// The saved planes of an entry, in order.
enum SavedPlaneIndex : int {
  kSavedColour = 0,
  kSavedWet = 1,
  kSavedDepth = 2,
  kSavedWetPaint = 3,
  kSavedWetPaint2 = 4,
  kSavedPlaneCount = 5,
};

// True for the kinds whose saved colour plane holds pixels (kUndoPixels,
// kUndoPixelsFloaterAdded, kUndoPixelsFloaterRemoved, kUndoDropped, kUndoLifted,
// kUndoMosaicInit).
bool is_pixel_undo_kind(int16_t kind);

class base_undo_stack_entry : public queue {
 public:
  base_undo_stack_entry();
  ~base_undo_stack_entry() override;
  // Undo and Redo without a receiving list, as a group runs its members.
  virtual void undo() = 0;
  virtual void redo() = 0;
  // Ends deferred tile sharing (once, by finish_undo_entry).
  virtual void close() = 0;
  // Swaps the entry's state with the document's.
  virtual void exchange() = 0;
  // Undo: undo(), then (with a list) leave the list the entry is on; with
  // `discard` delete the entry, else link it at the front of `list` (the
  // redo list). Entries override it to refresh the document as well.
  virtual void undo(bool discard, ListLinks* list);
  // Redo: move to the front of `list` (the undo list), then redo().
  virtual void redo(ListLinks* list);

 protected:
  // After an undo: with `discard` the entry leaves its list and is deleted;
  // else it moves to the front of `list` when one is given.
  void settle_after_undo(bool discard, ListLinks* list);
  // Leaves the list the entry is on for the front of `list` (null: stays).
  void move_to_front_of(ListLinks* list);
};

// A record of a floater moved by a grouping or drop operation: the floater
// and the floater that preceded it (null at the front of its list); for
// pairwise replacements the second floater.
struct FloaterMoveRecord {
  ListLinks link;
  cruiser* floater;
  cruiser* previous;
  // The floater's parent when `previous` is null (null: the document's top
  // list), and the exact link it followed once an exchange has moved it.
  cruiser* parent = nullptr;
  ListLinks* place = nullptr;
};

// --- Change records ---

enum : int16_t {
  kRecordInserted = 0,
  kRecordRemoved = 1,
  kRecordMoved = 2,
  kRecordOffset = 3,
  kRecordMove = 4,
  kRecordTransform = 5,
  kRecordGroupBounds = 6,
  kRecordLayerPlanes = 7,
  kRecordPlugin = 8,
  kRecordTextInserted = 9,
  kRecordTextDeleted = 10,
  kRecordTextState = 11,
  kRecordTextStyle = 12,
  kRecordFloaterFlags = 13,
  kRecordAnnotationRemoval = 14,
};

struct UndoChangeRecord;

// A change record's list link, naming the record it belongs to.
struct RecordLink : ListLinks {
  UndoChangeRecord* record;
};

struct UndoChangeRecord {
  UndoChangeRecord(int16_t kind, queue* item) : record_kind(kind), object(item) {
    link.record = this;
  }
  virtual ~UndoChangeRecord() = default;
  UndoChangeRecord(const UndoChangeRecord&) = delete;
  UndoChangeRecord& operator=(const UndoChangeRecord&) = delete;

  RecordLink link{{nullptr, nullptr}, nullptr};
  int16_t record_kind;
  queue* object;  // the item, floater, layer or text layer concerned
};

inline UndoChangeRecord* record_of(ListLinks* l) {
  return static_cast<RecordLink*>(l)->record;
}

// Kinds 0, 1 and 2: an item inserted, removed or moved in a list. The
// predecessor is the link before the item (the list head for the first
// item); null in a fresh kind-0 record.
struct UndoListRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  ListLinks* predecessor = nullptr;
  cruiser* associated = nullptr;  // kinds 0 and 1
};

// Kind 3 (16-bit offsets) and kind 4 (32-bit offsets).
struct UndoOffsetRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  int32_t a = 0;
  int32_t b = 0;
};

// Kind 14: an annotation taken off its picture's list (held by the record,
// which frees it when the step goes) or put back after its predecessor;
// each exchange does the other.
struct UndoAnnotationRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  PictureAnnotation* annotation = nullptr;
  ListLinks* predecessor = nullptr;
  bool unlinked = false;
};

// Kind 5: a reference layer's transform, flag byte and two values.
struct UndoTransformRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  int32_t transform[12] = {};
  uint8_t flag = 0;
  int16_t value_1 = 0;
  int16_t value_2 = 0;
};

// Kind 7: saved planes of a layer.
struct UndoPlanesRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  // Colour, depth and wet-paint, with a used flag each.
  TilePictureRef planes[3];
  uint8_t used[3] = {0, 0, 0};
  uint8_t whole_planes = 0;
  int16_t height = 0, width = 0, content_h = 0, content_v = 0;
  int16_t origin_h = 0, origin_v = 0;
  QDRect bounds{0, 0, 0, 0};
};

// Kind 8: plug-in layer data.
struct UndoPluginRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  void* handle_1 = nullptr;  // owned
  void* handle_2 = nullptr;  // owned
  int32_t word_1 = 0;
  int32_t word_2 = 0;
  uint8_t refresh = 0;
};

// Kind 13: some flag bits of a floater (its visibility, ...) as they were;
// the exchange swaps those bits with the floater's.
struct UndoFlagsRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  uint32_t mask = 0;
  uint32_t bits = 0;
};

// Kinds 9 and 10: text inserted into or deleted from a text layer.
struct UndoTextRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  int32_t position = 0;
  int32_t end = -1;
  TVXStringUTF8 text;
};

// Kinds 11 and 12: a text layer's state block or style, owned by the text
// code's format.
struct UndoTextBlockRecord : UndoChangeRecord {
  using UndoChangeRecord::UndoChangeRecord;
  void* block = nullptr;  // owned
};

// --- Snapshot items ---

// A whole picture kept by the entry (kUndoWholePicture, kUndoResize,
// kUndoWholePicture2, kUndoWholePicture3): its planes, size,
// position and friskets; for a channel item only the channel's picture.
struct UndoSnapshotItem {
  ListLinks link{nullptr, nullptr};
  picture* target = nullptr;  // the canvas or layer; null for a channel
  void* channel = nullptr;    // the mask channel of a channel item
  TilePictureRef planes[kSavedPlaneCount];
  int16_t height = 0, width = 0, content_h = 0, content_v = 0;
  int16_t origin_h = 0, origin_v = 0;
  QDRect bounds{0, 0, 0, 0};
  // The layer's selection bounds in its planes, which a turn or a scaling
  // of the planes moves with them.
  QDRect plane_rect{0, 0, 0, 0};
  ListLinks friskets;
  // A resize also keeps what changes with the size: a channel's size in
  // samples (with a layer mask's two rectangles), and a picture's
  // annotations (PictureAnnotation records, owned). Each is exchanged only
  // when its flag is set, so the other snapshots leave them alone.
  bool channel_geometry = false;
  int16_t channel_width = 0, channel_height = 0;
  QDRect mask_layer_bounds{0, 0, 0, 0}, mask_rect{0, 0, 0, 0};
  bool annotations_kept = false;
  ListLinks annotations;
  // A rotation also keeps the canvas's two composition grids, whose centres
  // and angles turn with it; exchanged only when the flag is set.
  bool grids_kept = false;
  GoldenGridSettings golden_grid;
  LayoutGrid layout_grid;
  uint8_t layout_grid_enabled = 0;
  // A resized canvas's view centre (the 16.16 picture point shown at the
  // view's centre), which scales with the picture; exchanged by the resize.
  bool view_kept = false;
  LongPoint view_centre{0, 0};
  // A resized canvas's mosaic (its tile and style rings, owned), whose
  // polygons and sizes scale with it; exchanged only when the flag is set.
  bool mosaic_kept = false;
  ListLinks mosaic[2];
  // A resized picture's wet-paint record (where its wet paint lies), which
  // the resize finds again over the new planes; exchanged only when the
  // flag is set.
  bool wet_area_kept = false;
  WetPaintRecord wet_area;

  UndoSnapshotItem();
  // Takes the picture's size and placement (height, width, content and
  // origin offsets, bounds, plane rectangle), which the exchange gives back.
  void keep_geometry_of(const picture& p);
};

// Frees a snapshot item taken off its list, with its friskets and the
// annotations and mosaic it owns.
void free_undo_snapshot_item(UndoSnapshotItem* item);

// A snapshot of a shape's outline (points) or attributes, in the shape
// code's own format.
struct UndoShapeItem {
  ListLinks link{nullptr, nullptr};
  shape* target = nullptr;
  void* data = nullptr;  // owned
};

// A mask channel's attributes as they were (kUndoChannelAttributes).
struct UndoChannelAttributes {
  uint8_t mode = 0;
  int16_t value_1 = 0;
  int32_t value_2 = 0;
  TVXStringUTF8 name;
};

class undo_stack_entry : public base_undo_stack_entry {
 public:
  undo_stack_entry();
  ~undo_stack_entry() override;

  void undo() override { undo(false, nullptr); }
  void redo() override { redo(nullptr); }
  void undo(bool discard, ListLinks* list) override;
  void redo(ListLinks* list) override;
  void close() override;
  void exchange() override;

  // Whether saved plane i is in use (the colour plane by kind, the others by
  // their flags).
  bool saved_plane_in_use(int i) const;

  uint32_t time_stamp = 0;  // ticks at the push
  uint8_t layer_entry = 0;  // the target is a layer
  uint8_t force_tiles = 0;  // exchange tiles even for a layer entry
  uint8_t option_a = 0;     // the canvas's current_layer_options at the push
  uint8_t option_b = 0;
  uint8_t mask_mode = 0;            // the entry covers the selection
  uint8_t label_flags[2] = {0, 0};  // read by the Edit-menu labeller
  uint8_t creating_planes = 0;
  uint8_t has_wet = 0;
  uint8_t has_depth = 0;
  uint8_t has_wet_paint = 0;
  uint8_t has_wet_paint_2 = 0;
  uint8_t deferred = 0;             // tiles shared with the live planes until closed
  int16_t kind = 0;                 // an UndoKind
  int16_t command_id = 0;           // the operation's script record type (ScriptRecordTypes.h)
  std::u16string* label = nullptr;  // owned; used before command_id
  canvas* document = nullptr;       // the document
  picture* target = nullptr;        // the canvas or the layer whose planes were saved
  int16_t saved_height = 0;
  int16_t saved_width = 0;
  int16_t saved_content_h = 0;
  int16_t saved_content_v = 0;
  int16_t saved_origin_h = 0;
  int16_t saved_origin_v = 0;
  TilePictureRef saved_planes[kSavedPlaneCount];
  // The plane saved instead of the colour plane (a mask channel's picture);
  // shares the channel's picture.
  TilePictureRef mask_picture;
  void* channel_place = nullptr;  // kUndoChannelAdded/Removed: the channel or its predecessor
  void* held_channel = nullptr;   // kUndoChannelRemoved: owned
  uint32_t tool_state[2] = {0, 0};
  ListLinks friskets;               // saved frisket list (owned)
  cruiser* held_floater = nullptr;  // owned while out of the document
  cruiser* floater_link = nullptr;
  QDRect saved_bounds{0, 0, 0, 0};
  QDRect saved_marquee{0, 0, 0, 0};
  QDRect saved_plane_rect{0, 0, 0, 0};
  ListLinks held_floaters;     // owned floaters (cruiser links)
  ListLinks floater_moves;     // FloaterMoveRecord, oldest first
  ListLinks snapshots;         // UndoSnapshotItem
  ListLinks change_records;    // UndoChangeRecord, oldest first
  ListLinks shape_outlines;    // UndoShapeItem
  ListLinks shape_attributes;  // UndoShapeItem
  TVXStringUTF8 saved_name;
  TVXStringUTF8 saved_second_name;
  // kUndoLayerAttributes from the attributes dialogs: the layer's link and
  // its image-map bits, exchanged only when link_saved.
  TVXStringUTF8 saved_link;
  uint32_t saved_map_flags = 0;
  bool link_saved = false;
  int16_t saved_value_1 = 0;
  int16_t saved_value_2 = 0;      // pixel/selection kinds: marquee_shown
  int16_t saved_value_3 = 0;      // pixel/selection kinds: selection_draw_mode
  uint8_t saved_has_marquee = 0;  // pixel/selection kinds: has_marquee
  int32_t saved_word = 0;
  float saved_resolution = 0;
  ListLinks mosaic_records;  // the mosaic code's records
  // kUndoResize: how far the canvas's tiles moved with it (16.16, x then y).
  int32_t mosaic_offset[2] = {0, 0};
  ListLinks mosaic_changes;
  UndoChannelAttributes saved_channel_attributes;
  uint8_t saved_channel_flag = 0;
  LayerMask* layer_mask = nullptr;  // owned while held
  void* attribute_owner = nullptr;  // kUndoChannelAttributes: the mask channel
  TilePictureRef saved_layer_pixels;
  std::u16string label_text;

  // The link (node or list head) that `held_floater` or the moved floater
  // followed, kept by the floater exchanges; null: use floater_link.
  ListLinks* floater_place = nullptr;
  // Set by a change record whose exchange wants the refresh to go through
  // the current dynamic layer.
  uint8_t refresh_through_dynamic_layer = 0;
  // The rectangle the last exchange changed (document or layer pixels).
  QDRect update_rect{0, 0, 0, 0};
};

// An entry is being destroyed: code that keeps entries by address (the
// plug-in host's undo barriers) lets go of it.
inline bw::signals::Signal<undo_stack_entry*> undo_entry_destroyed{"undo_entry_destroyed"};

// A group of entries that undo and redo as one. Owns its members.
class group_undo_stack_entry : public base_undo_stack_entry {
 public:
  group_undo_stack_entry();
  ~group_undo_stack_entry() override;

  void undo() override { undo(false, nullptr); }
  void redo() override { redo(nullptr); }
  void undo(bool discard, ListLinks* list) override;
  void redo(ListLinks* list) override;
  void close() override;
  void exchange() override;

  ListLinks members;  // undo_stack_entry, most recent first
};

// The newest entry of the picture's undo_head list, or null.
base_undo_stack_entry* GetCurrentUndoRecord(canvas* document);
// The same as an undo_stack_entry (null for a group entry).
undo_stack_entry* current_undo_entry(canvas* document);
// The operation of Stroke Selection's entry (the brush painted along the
// selection's outline); a brush stroke's entry carries the stroke's start
// record type.
inline constexpr int16_t kUndoStrokeSelection = 151;

// True when the newest entry is an undo_stack_entry of that kind and
// operation.
bool top_undo_entry_is(canvas* document, int16_t kind, int16_t operation);
// Unlinks (when linked) and deletes an entry that is not wanted after all.
void discard_undo_entry(base_undo_stack_entry* entry);

// --- Change-record appenders ---
// Each appends to the top entry of the current canvas (the given picture for
// new_undo_change_record) and does nothing when there is none or memory is
// short. The caller prepares the entry first (prepare_undo).
void new_undo_change_record(queue* item, cruiser* associated, canvas* document);
// Remembers the item's predecessor, then unlinks the item.
void new_undo_queue_record(queue* item, cruiser* associated);
// Takes the annotation off its list into the top entry of `document`;
// false (nothing changed) without an entry or memory.
bool new_undo_annotation_removal(canvas* document, PictureAnnotation* annotation);
// Before the item moves: remembers its predecessor.
void new_undo_insert_record(queue* item);
void new_undo_shape_record(cruiser* floater, int16_t dh, int16_t dv);
void new_undo_move_record(cruiser* object, int32_t a, int32_t b);
void new_undo_transform_record(layer* reference_layer);
void new_undo_pointer_record(cruiser* group);
// Before the floater's flag bits under `mask` change: remembers them.
void new_undo_flags_record(cruiser* floater, uint32_t mask);

struct UndoPlanesParams {
  layer* target;
  QDRect rect;  // layer pixels
  bool copy;
  bool whole_planes;
  bool save_colour;
  bool save_wet_paint;
  bool save_depth;
};
// 1 when a record was appended, 0 for an empty clipped rectangle or no
// entry.
int new_undo_planes_record(const UndoPlanesParams& params);

struct UndoPluginParams {
  cruiser* plugin_layer;
  void* handle_1;
  void* handle_2;
  int32_t word_1;
  int32_t word_2;
  bool refresh;
};
void new_undo_plugin_record(const UndoPluginParams& params);
void new_undo_text_insert_record(text_cruiser* text, int32_t position, const TVXStringUTF8& s);
void new_undo_text_delete_record(text_cruiser* text, int32_t position, int32_t end,
                                 const TVXStringUTF8& s);
void new_undo_text_record(text_cruiser* text);
void new_undo_text_style_record(text_cruiser* text);

// Closes the top entry, then answers whether the current canvas's top entry
// has this kind and command id (callers merge a repeated operation into it).
bool is_top_undo_entry(int16_t kind, int16_t command_id);
// The nearest group (kind 1) enclosing the floater in the tree under `root`
// (a list head), or null.
cruiser_group* find_floater_group(ListLinks* root, const cruiser* floater);

// Shape snapshots into the top entry.
void save_shape_outline(shape* s);
void save_shape_attributes(shape* s);
// Keeps the canvas's planes, geometry and friskets in the top entry and
// leaves the canvas with copies; then snapshot_channels. Alert 11 when memory
// runs out (the items made so far stay).
void snapshot_canvas(canvas* document);
void snapshot_channels(canvas* document);
// Keeps a layer whole in the top entry (kUndoResize).
void snapshot_layer(layer* l);
