// Floaters: everything that lives in a document's layer tree (pixel layers,
// groups, shapes, text, plug-in and wet-media layers, and the canvas itself).
//
//   queue <- cruiser <- cruiser_group <- picture <- (canvas, layer)
//   cruiser <- shape, cruiser <- text_cruiser
//
// `queue` is the intrusive list node. A list head is a plain ListLinks pair
// (rip/Lists.h); members link their QueueLink, which also names the object it
// belongs to, so a walk turns a link into its object without pointer
// arithmetic. A null link or the list head ends a walk.
//
// A floater is owned by the list that holds it: a group (or picture) releases
// its children when it is destroyed. A floater outside any list has both
// links null. Every owner gives a floater up through release_cruiser.
//
// Also here: the legacy palette objects' list base TQueue, whose links hold
// the member objects themselves, with the generic queue iterators.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class queue;
class cruiser;
class cruiser_group;
class picture;

struct QueueLink : ListLinks {
  queue* object;
};

class queue {
 public:
  queue();
  queue(const queue&) = delete;
  queue& operator=(const queue&) = delete;
  virtual ~queue();
  // How an owner gives the object up: deletes it, unless a class counts
  // references (picture).
  virtual void release();

  QueueLink link;
};

// The object whose link `l` is; `l` must not be a list head.
inline queue* queue_of(ListLinks* l) {
  return static_cast<QueueLink*>(l)->object;
}

// Unlinks and deletes every object of a list of queue objects (undo and redo
// entries, attached objects).
inline void delete_queue_entries(ListLinks* head) {
  while (!list_is_empty(head)) {
    ListLinks* l = head->next;
    list_remove(l);
    delete queue_of(l);
  }
}

// Floater kinds.
enum : int16_t {
  kFloaterPixel = 0,  // the canvas too
  kFloaterGroup = 1,
  kFloaterShape = 2,
  kFloaterPlugin = 3,
  kFloaterWaterColour = 4,
  kFloaterLiquidInk = 5,
  kFloaterText = 6,
};

// Floater flag bits.
constexpr uint32_t kFloaterShapeFilled = 0x2;
constexpr uint32_t kFloaterShapeStroked = 0x4;
constexpr uint32_t kFloaterHidden = 0x40;
constexpr uint32_t kFloaterAsPixels = 0x100;  // composite as pixels / raster current
// A floater's render_cache_stale after a failed rebuild of its render cache.
constexpr uint8_t kRenderCacheFailed = 2;
// The image-map area of a layer with a link: taking part at all, then its
// shape (the first bit set wins, in this order). On the canvas 0x800 with a
// link is the map's default link.
constexpr uint32_t kFloaterInImageMap = 0x400;
constexpr uint32_t kFloaterMapRectangle = 0x800;
constexpr uint32_t kFloaterMapOval = 0x1000;
constexpr uint32_t kFloaterMapPolygon = 0x2000;
constexpr uint32_t kFloaterMapBits =
    kFloaterInImageMap | kFloaterMapRectangle | kFloaterMapOval | kFloaterMapPolygon;
constexpr uint32_t kFloaterCloneSource = 0x4000;  // clone-source image
constexpr uint32_t kFloaterLocked = 0x40000;
constexpr int kShapeMethodShift = 20;  // shape composite method, bits 20-25
constexpr uint32_t kShapeMethodMask = 0x3Fu << kShapeMethodShift;

// Data source told when a clone-source floater goes away.
constexpr int32_t kDataSourceCSPaletteUpdate = 471;

// The layer-mask record belongs to the selection code.
struct LayerMask;

class cruiser : public queue {
 public:
  cruiser();
  ~cruiser() override;

  int16_t kind = 0;
  // Nesting level written by the walks each time they return the floater:
  // 1 for a top-level floater, at most 16.
  int16_t nesting_depth = 0;
  // Selected in the layer list; on the canvas: no floater is current.
  uint8_t selected = 0;
  // A group shown open; a closed group is one unit in selection walks.
  uint8_t expanded = 0;
  // update_group_bounds leaves the bounds alone.
  uint8_t bounds_frozen = 0;
  // Set on a canvas completed as a document; clear on layers.
  uint8_t is_document = 0;
  int16_t origin_h = 0;
  int16_t origin_v = 0;
  QDRect bounds{0, 0, 0, 0};  // canvas pixels
  uint32_t flags = 0;
  TVXStringUTF8 name;
  // Decimal text of a number unique among live objects; never changed.
  TVXStringUTF8 id_text;
  TVXStringUTF8 note;
  // The link of the layer's image-map area; empty: none.
  TVXStringUTF8 url;
  LayerMask* mask_entry = nullptr;  // owned
  uint8_t mask_enabled = 0;
  uint8_t mask_only_view = 0;
  uint8_t mask_overlay_view = 0;
  // Non-zero forces the full compositing path.
  uint8_t full_composite = 0;
  // 1 (or 0 without a render cache): the cache is rebuilt before it is drawn;
  // kRenderCacheFailed: the last rebuild failed and was reported, so the
  // floater draws without one until it changes.
  uint8_t render_cache_stale = 0;
  // Undo copies a layer's masking options to and from the canvas only while
  // this is set.
  uint8_t options_flag = 0;
  // Cleared when a floater undo entry is pushed.
  uint8_t saved_flag = 0;
  // Drawn in the floater's place when it is transformed or refers to another
  // picture; not owned here.
  picture* render_cache = nullptr;
};

class cruiser_group : public cruiser {
 public:
  cruiser_group();
  ~cruiser_group() override;

  // First = bottom of the stack, last = top.
  ListLinks children;
};

// The floater's hidden flag (kFloaterHidden) is set.
inline bool floater_hidden(const cruiser* f) {
  return (f->flags & kFloaterHidden) != 0;
}

// --- Floater lists ---
inline cruiser* floater_of(ListLinks* l) {
  return static_cast<cruiser*>(queue_of(l));
}
// The group's children list, or null for a floater that cannot hold any.
ListLinks* child_list(cruiser* f);
cruiser* first_child(const cruiser* f);
cruiser* last_child(const cruiser* f);
// Neighbours within the list `head`; null at either end.
cruiser* next_floater(const cruiser* f, const ListLinks* head);
cruiser* previous_floater(const cruiser* f, const ListLinks* head);
// A group, or a pixel layer whose child list is not empty.
bool is_container(const cruiser* f);
// A layer of pixels: plain, watercolour or liquid ink (null: false).
bool is_pixel_kind(const cruiser* f);
// Links f at the end (top) of the group's children / after `after`
// (null: at the front).
void append_child(cruiser_group* group, cruiser* f);
void insert_child_after(cruiser_group* group, cruiser* after, cruiser* f);
// Unlinks f from whatever list holds it and nulls its links; nothing for an
// unlinked floater.
void unlink_floater(cruiser* f);

// --- Operations ---
// Null-safe release: the way every owner gives a floater up.
void release_cruiser(queue* floater);
// An empty unlinked group (kind 1), shown with the busy cursor; null when
// memory ran out.
cruiser_group* new_layer_group();
// True when the floater is one of the owner's direct children.
bool floater_is_child_of(const cruiser* owner, const cruiser* floater);
// Stores the render-cache-stale flag and announces floater_render_changed.
void set_layer_needs_render(cruiser* floater, bool stale);
// A floater's rendering is stale or fresh again (the simplified layer panel
// draws it again).
inline bw::signals::Signal<cruiser*> floater_render_changed{"floater_render_changed"};
void set_floater_note(cruiser* floater, const TVXStringUTF8& note);

// --- Legacy palette object lists ---
// A TQueue list head is itself a TQueue; every link holds a member object and
// a walk ends back at the head.
class TQueue {
 public:
  TQueue();  // an empty list head
  TQueue(const TQueue&) = delete;
  TQueue& operator=(const TQueue&) = delete;
  // Does not unlink the object.
  virtual ~TQueue();
  virtual void Nothing() {}

  TQueue* next;
  TQueue* previous;
};

void init_queue_head(TQueue* head);
// Links item first after the head.
void queue_insert_front(TQueue* head, TQueue* item);
// Links item after node.
void queue_insert_after(TQueue* list, TQueue* node, TQueue* item);
// previous->next = next, next->previous = previous.
void queue_unlink(TQueue* item);
int32_t queue_count(const TQueue* head);
inline TQueue* queue_first(TQueue* head) {
  return head->next;
}
inline TQueue* queue_last(TQueue* head) {
  return head->previous;
}
inline TQueue* queue_next_node(TQueue* node) {
  return node->next;
}
inline TQueue* queue_forward_end(TQueue* head) {
  return head;
}
inline TQueue* queue_backward_end(TQueue* head) {
  return head;
}

// Iterator over the item list of a palette record (owner), of one of its
// sections (second) or of a score-card object (third, backward only).
struct QueueIterator {
  uint8_t forward = 1;
  TQueue* head = nullptr;
  TQueue* current = nullptr;
  TQueue* owner = nullptr;
  TQueue* second = nullptr;
  TQueue* third = nullptr;
};

// Forward over `second` when given, else over `owner`.
void queue_iter_init(QueueIterator* it, TQueue* owner, TQueue* second);
// Backward over `second`, else `third`, else `owner`.
void queue_iter_init_backward(QueueIterator* it, TQueue* owner, TQueue* second, TQueue* third);
// False (out untouched) when the iterator has no current node; false with
// out = null at the end; else out = the node, advances and answers true.
bool queue_iter_next(QueueIterator* it, TQueue** out);
// Unlinks the item (null ignored). Safe for the item last returned.
void queue_iter_remove(QueueIterator* it, TQueue* item);
