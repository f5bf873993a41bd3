// The layer list's rows and the indexed layer walk: one row per floater of the
// current picture in walk order (layers excluded from the list have none),
// plus one for the canvas; scrolling so the current floater shows; the
// statistics of the selection that enable the layer commands; selecting and
// deselecting; and the small callbacks used with the walk.
//
// Main thread only. The walk state is one set for the application.
#pragma once

#include <cstdint>
#include <functional>

#include "app/document/model/Floater.h"
#include "platform/os/signals.h"

class canvas;

// --- The indexed walk ---
struct FloaterWalkState {
  int16_t counter = 0;                 // floaters visited so far
  uint8_t found = 0;                   // a callback stopped the walk
  cruiser* found_holder = nullptr;     // the picture or group holding that floater
  cruiser* found_top_level = nullptr;  // its top-level floater (stop below level 1)
  cruiser* found_floater = nullptr;    // what a find callback stored
};

FloaterWalkState& floater_walk_state();
// Clears the shared walk state; every walk user calls it first.
void reset_floater_walk();

// Returns 0 to stop the walk at `floater`.
using IndexedWalkCallback = int (*)(cruiser* root, cruiser* floater, int16_t counter, int16_t level,
                                    void* extra);

// Every child of root in list order, then its children when it is a
// container; writes each floater's nesting_depth. Null callback: count only.
void walk_layers_indexed(cruiser* root, IndexedWalkCallback callback, int16_t level, void* extra);
int16_t walk_result();

// The layers-list walk, top of the stack first, entering open groups (and
// pixel layers that hold children) but not closed groups.
// Visits the floaters below `p` from the last of its list to the first,
// writing each one's nesting_depth. A callback answering 0 accepts the
// floater: the walk state records it as found with its holder (and, below
// depth 1, the top-level floater containing it) and the walk ends.
void walk_floater_tree(cruiser* p, IndexedWalkCallback callback, int16_t depth, void* extra);

// The floater's 0-based position in walk order in the current picture (the
// number of floaters when it is not there).
int16_t list_index_of_floater(const cruiser* floater);
// Floaters of the picture (0 for none).
int16_t count_list_floaters(cruiser* document);
// Layers of the picture excluded from the list (0 for none).
int16_t count_excluded_layers(cruiser* document);
// Rows of the list: floaters - excluded + the canvas row; 0 for none.
int16_t list_row_count(cruiser* document);
// The row of the floater at walk index `index`; -1 when excluded layers
// before it outnumber it; the index itself for no picture.
int16_t list_row_of_index(cruiser* document, int16_t index);

// Row height = thumbnail size + 6 (ThumbnailSizes.h); visible rows = list
// height / row height.
int16_t layer_list_row_height();
int16_t layer_list_visible_rows();
// The list's height in pixels, which the palette that shows the list sets;
// 0 while none does (no rows show, nothing scrolls).
int16_t layer_list_height();
void set_layer_list_height(int16_t pixels);
// Tests: no list shown.
void reset_layer_list_for_tests();

// Scrolls the picture's list so the current floater's row shows; true when
// the first visible row changed.
bool scroll_list_to_current(canvas* document);
// Pulls the first visible row back when rows were removed below it, then
// announces layer_list_scrolled.
void clamp_list_scroll();

// --- What the palettes that show the list hear ---
// The list's scroll position was checked again (the simplified layer panel
// refreshes).
inline bw::signals::Signal<> layer_list_scrolled{"layer_list_scrolled"};
// The row of the floater (at that walk index; -1: not given) shows
// something else: its selection, its name, its attributes.
inline bw::signals::Signal<cruiser*, int16_t> layer_row_changed{"layer_row_changed"};
// Every row of the list shows something else.
inline bw::signals::Signal<> layer_list_rows_changed{"layer_list_rows_changed"};
// The information the layer palette shows of the current layer changed.
inline bw::signals::Signal<> layer_info_changed{"layer_info_changed"};

// The layer list's scroll bar (the list's own control).
enum : int16_t {
  kListScrollNone = 0,
  kListScrollUpArrow = 20,
  kListScrollDownArrow = 21,
  kListScrollPageUp = 22,
  kListScrollPageDown = 23,
  kListScrollThumb = 129,
};

class LayerListScrollBar {
 public:
  virtual ~LayerListScrollBar() = default;
  virtual int16_t part_at(LongPoint where) = 0;
  virtual int32_t value() = 0;
  virtual int32_t maximum() = 0;
  virtual void set_value(int32_t value) = 0;
  // Tracks the mouse from `where` until it is released, calling `action` with
  // the part under the mouse (0 when none) while it is held.
  virtual void track(LongPoint where, const std::function<void(int16_t part)>& action) = 0;
};

// False when no part of the bar is under the point.
bool track_list_scroll(LayerListScrollBar* bar, LongPoint where);

// --- Selection statistics ---
struct LayerStatistics {
  QDRect bounds{0, 0, 0, 0};  // union of the selected floaters' view bounds
  bool bounds_set = false;
  int16_t groups = 0;
  int16_t shapes = 0;
  int16_t pixel_layers = 0;  // pixel, watercolour and liquid-ink layers
  int16_t shapes_with_points = 0;
  int16_t texts = 0;
  int16_t total = 0;
  bool all_shapes = true;
  bool all_pixel = true;
  bool all_plugin = true;
  bool none_locked = true;
  bool has_shape = false;
  bool has_pixel = false;
  bool has_plugin = false;
  bool any_open_group = false;
};

// False without a current edit area or when nothing is selected.
bool get_layer_statistics(LayerStatistics* results);
// The default when exactly one pixel-kind layer (and no group, shape or
// plug-in layer) is selected; otherwise the selected floater latest in walk
// order.
cruiser* last_selected_floater(canvas* document, cruiser* fallback);

// The floater of list row `row` (the layers-list walk's visit of that count);
// the picture itself at or past the last walked floater (the canvas row);
// null for a negative row or no picture.
cruiser* row_to_floater(canvas* document, int16_t row);
// Bounds (in the current view), count and first of the selected floaters of
// the current picture as the layers list shows them: top of the stack first,
// collapsed groups' children left out. False, with nothing written, without
// a current edit area; count is always written otherwise, bounds and first
// only when something is selected.
bool get_selected_floaters_bounds(QDRect* bounds, int16_t* count, cruiser** first);

// --- Selecting ---
// Select or deselect one floater (row `index` in the list) and redraw its
// row; selecting a shape selects all its points and invalidates it.
void select_floater_cb(cruiser* floater, int16_t index);
void deselect_floater_cb(cruiser* floater, int16_t index);
// Clears every selected flag and shape point selection of the picture.
void deselect_all_in(canvas* document);
// The floater's bounds in the view's window; false when it does not show.
bool floater_view_bounds(void* view, cruiser* f, QDRect* out);

// --- Walk callbacks (extra as noted) ---
int find_first_watercolour(cruiser* root, cruiser* f, int16_t counter, int16_t level, void* extra);
int find_first_liquid_ink(cruiser* root, cruiser* f, int16_t counter, int16_t level, void* extra);
// extra: const LongPoint* or null (then the first shape).
int find_shape_at_point(cruiser* root, cruiser* f, int16_t counter, int16_t level, void* extra);
// extra: the floater to stop at; returns whether f differs from it.
int stop_at_floater(cruiser* root, cruiser* f, int16_t counter, int16_t level, void* extra);

// The floater's bounds, outset by 5 on every side for shapes and reference
// pixel layers.
void floater_marquee_rect(const cruiser* floater, QDRect* result);

// Announces layer_list_rows_changed.
void redraw_layer_list();
