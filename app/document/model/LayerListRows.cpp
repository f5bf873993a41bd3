#include "app/document/model/LayerListRows.h"

#include <algorithm>
#include <new>

#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"

namespace {

constexpr int32_t kLayerListDataSource = 192;

void notify_layer_list(bool flag) {
  notify_data_source_flag(kLayerListDataSource, flag);
}

bool is_excluded_layer(const cruiser* f) {
  auto* l = dynamic_cast<const layer*>(f);
  return l != nullptr && l->list_excluded != 0;
}

}  // namespace

bool floater_view_bounds(void* view, cruiser* f, QDRect* out) {
  return picture_rect_to_view_bounds(static_cast<const EditArea*>(view), f, out);
}

// --- The indexed walk ---

FloaterWalkState& floater_walk_state() {
  static FloaterWalkState state;
  return state;
}

void reset_floater_walk() {
  floater_walk_state() = FloaterWalkState{};
}

void walk_layers_indexed(cruiser* root, IndexedWalkCallback callback, int16_t level, void* extra) {
  ListLinks* head = root != nullptr ? child_list(root) : nullptr;
  if (head == nullptr) return;
  FloaterWalkState& w = floater_walk_state();
  for (ListLinks* l = head->next; l != nullptr && l != head;) {
    cruiser* f = floater_of(l);
    l = l->next;  // before the callback, which may move f
    f->nesting_depth = level;
    if (callback != nullptr && callback(root, f, w.counter, level, extra) == 0) {
      w.found_holder = root;
      w.found = 1;
      return;
    }
    ++w.counter;
    if (is_container(f)) {
      walk_layers_indexed(f, callback, static_cast<int16_t>(level + 1), extra);
      if (w.found != 0) {
        if (level == 1) w.found_top_level = f;
        return;
      }
    }
  }
}

void walk_floater_tree(cruiser* p, IndexedWalkCallback callback, int16_t depth, void* extra) {
  if (p == nullptr) return;
  ListLinks* head = child_list(p);
  if (head == nullptr) return;
  FloaterWalkState& st = floater_walk_state();
  ListLinks* l = head->previous;
  while (l != nullptr && l != head) {
    cruiser* f = floater_of(l);
    ListLinks* before = l->previous;  // read first: a callback may unlink f
    f->nesting_depth = depth;
    if (callback != nullptr && callback(p, f, st.counter, depth, extra) == 0) {
      st.found = 1;
      st.found_holder = p;
      return;
    }
    ++st.counter;
    const bool enter = (f->kind == kFloaterGroup && f->expanded != 0) ||
                       (f->kind == kFloaterPixel && first_child(f) != nullptr);
    if (enter) {
      walk_floater_tree(f, callback, static_cast<int16_t>(depth + 1), extra);
      if (st.found != 0) {
        if (depth == 1) st.found_top_level = f;
        return;
      }
    }
    l = before;
  }
}

int16_t walk_result() {
  return floater_walk_state().counter;
}

int stop_at_floater(cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
  return f != static_cast<cruiser*>(extra) ? 1 : 0;
}

int16_t list_index_of_floater(const cruiser* floater) {
  reset_floater_walk();
  walk_layers_indexed(get_current_picture(), stop_at_floater, 1, const_cast<cruiser*>(floater));
  return walk_result();
}

int16_t count_list_floaters(cruiser* document) {
  if (document == nullptr) return 0;
  reset_floater_walk();
  walk_layers_indexed(document, nullptr, 1, nullptr);
  return walk_result();
}

int16_t count_excluded_layers(cruiser* document) {
  if (document == nullptr) return 0;
  int16_t n = 0;
  reset_floater_walk();
  walk_layers_indexed(
      document,
      [](cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
        if (is_excluded_layer(f)) ++*static_cast<int16_t*>(extra);
        return 1;
      },
      1, &n);
  return n;
}

int16_t list_row_count(cruiser* document) {
  if (document == nullptr) return 0;
  return static_cast<int16_t>(count_list_floaters(document) - count_excluded_layers(document) + 1);
}

int16_t list_row_of_index(cruiser* document, int16_t index) {
  if (document == nullptr) return index;
  struct Context {
    int16_t index;
    int16_t excluded;
  } context{index, 0};
  reset_floater_walk();
  walk_layers_indexed(
      document,
      [](cruiser*, cruiser* f, int16_t counter, int16_t, void* extra) {
        auto* c = static_cast<Context*>(extra);
        if (counter > c->index) return 0;
        if (is_excluded_layer(f)) ++c->excluded;
        return 1;
      },
      1, &context);
  if (index < context.excluded) return -1;
  return static_cast<int16_t>(index - context.excluded);
}

int16_t layer_list_row_height() {
  const int16_t thumb = thumbnail_pixels(layer_thumbnail_size(&thumbnail_list_settings()));
  return static_cast<int16_t>(thumb + 6);
}

namespace {
int16_t g_list_height = 0;
}  // namespace

int16_t layer_list_height() {
  return g_list_height;
}

void set_layer_list_height(int16_t pixels) {
  g_list_height = pixels;
}

void reset_layer_list_for_tests() {
  g_list_height = 0;
}

int16_t layer_list_visible_rows() {
  const int16_t height = layer_list_height();
  const int16_t r = layer_list_row_height();
  return r > 0 ? static_cast<int16_t>(height / r) : 0;
}

bool scroll_list_to_current(canvas* document) {
  if (document == nullptr) return false;
  const int v = layer_list_visible_rows();
  if (v <= 0) return false;  // no list to scroll
  const int n = list_row_count(document);
  const int row = list_row_of_index(document, list_index_of_floater(document->current_floater));
  int first = document->first_list_row;
  if (first <= row && row < first + v) return false;
  if (row < v / 2)
    first = 0;
  else if (v / 2 + n - v < row)
    first = n - v;
  else
    first = row - v / 2;
  document->first_list_row = static_cast<int16_t>(first);
  return true;
}

void clamp_list_scroll() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  const int v = layer_list_visible_rows();
  const int c = count_list_floaters(document);
  const int first = document->first_list_row;
  if (c + 1 < v + first && first > 0) {
    const int clamped = std::max(0, c + 1 - v);
    if (clamped != first) {
      document->first_list_row = static_cast<int16_t>(clamped);
      notify_layer_list(false);
    }
  }
  layer_list_scrolled();
}

bool track_list_scroll(LayerListScrollBar* bar, LongPoint where) {
  if (bar == nullptr) return false;
  const int16_t part = bar->part_at(where);
  int32_t step = 0;
  const int32_t v = layer_list_visible_rows();
  const int32_t page = std::max<int32_t>(2, std::min<int32_t>(v - 1, bar->maximum() / 2));
  switch (part) {
    case kListScrollUpArrow:
      step = -1;
      break;
    case kListScrollDownArrow:
      step = 1;
      break;
    case kListScrollPageUp:
      step = -page;
      break;
    case kListScrollPageDown:
      step = page;
      break;
    case kListScrollThumb:
      step = 0;
      break;
    default:
      return false;
  }
  int32_t last = bar->value();
  bar->track(where, [&](int16_t now) {
    if (now != part) return;
    const int32_t value = std::clamp<int32_t>(bar->value() + step, 0, bar->maximum());
    if (value == last) return;
    bar->set_value(value);
    if (canvas* document = get_current_picture())
      document->first_list_row = static_cast<int16_t>(value);
    last = value;
    notify_layer_list(true);
  });
  return true;
}

// --- Statistics ---

namespace {

struct StatisticsWalk {
  LayerStatistics* results;
  void* view;
};

int statistics_step(cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
  if (f->selected == 0) return 1;
  auto* walk = static_cast<StatisticsWalk*>(extra);
  LayerStatistics& r = *walk->results;
  ++r.total;
  switch (f->kind) {
    case kFloaterPixel:
    case kFloaterWaterColour:
    case kFloaterLiquidInk:
      ++r.pixel_layers;
      r.has_pixel = true;
      r.all_shapes = false;
      r.all_plugin = false;
      break;
    case kFloaterGroup:
      ++r.groups;
      if (group_has_shape(f)) r.has_shape = true;
      if (group_has_pixel_layer(f)) r.has_pixel = true;
      if (group_has_plugin_layer(f)) r.has_plugin = true;
      if (!(group_has_only_shapes(f) && r.has_shape)) r.all_shapes = false;
      if (!(group_has_only_pixel_layers(f) && r.has_pixel)) r.all_pixel = false;
      if (!(group_has_only_plugin_layers(f) && r.has_plugin)) r.all_plugin = false;
      if (group_has_flagged_layer(f)) r.none_locked = false;
      if (f->expanded != 0) r.any_open_group = true;
      break;
    case kFloaterShape:
      ++r.shapes;
      r.all_pixel = false;
      r.all_plugin = false;
      r.has_shape = true;
      if (static_cast<shape*>(f)->point_count != 0) ++r.shapes_with_points;
      break;
    case kFloaterPlugin:
      r.has_plugin = true;
      r.all_pixel = false;
      r.all_shapes = false;
      break;
    case kFloaterText:
      ++r.texts;
      // A text layer is none of the three kinds the all-flags stand for.
      r.all_shapes = false;
      r.all_pixel = false;
      r.all_plugin = false;
      break;
    default:
      break;
  }
  QDRect vb;
  if (floater_view_bounds(walk->view, f, &vb)) qd_rect_union_into(&r.bounds, &r.bounds_set, vb);
  if ((f->flags & kFloaterLocked) != 0) r.none_locked = false;
  return 1;
}

}  // namespace

bool get_layer_statistics(LayerStatistics* results) {
  void* view = current_edit_area();
  if (view == nullptr) return false;
  *results = LayerStatistics{};
  StatisticsWalk walk{results, view};
  reset_floater_walk();
  walk_layers_indexed(get_current_picture(), statistics_step, 1, &walk);
  return results->total > 0;
}

cruiser* last_selected_floater(canvas* document, cruiser* fallback) {
  LayerStatistics stats;
  get_layer_statistics(&stats);
  if (stats.pixel_layers == 1 && stats.groups == 0 && stats.shapes == 0 && !stats.has_plugin)
    return fallback;
  cruiser* last = nullptr;
  reset_floater_walk();
  walk_layers_indexed(
      document,
      [](cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
        if (f->selected != 0) *static_cast<cruiser**>(extra) = f;
        return 1;
      },
      1, &last);
  return last != nullptr ? last : fallback;
}

// --- Finding ---

int find_first_watercolour(cruiser*, cruiser* f, int16_t, int16_t, void*) {
  if (f->kind != kFloaterWaterColour) return 1;
  floater_walk_state().found_floater = f;
  return 0;
}

int find_first_liquid_ink(cruiser*, cruiser* f, int16_t, int16_t, void*) {
  if (f->kind != kFloaterLiquidInk) return 1;
  floater_walk_state().found_floater = f;
  return 0;
}

int find_shape_at_point(cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
  if (f->kind != kFloaterShape) return 1;
  if (extra != nullptr) {
    if (!shape_kind().hit_test(f, *static_cast<const LongPoint*>(extra))) return 1;
  }
  floater_walk_state().found_floater = f;
  return 0;
}

cruiser* row_to_floater(canvas* document, int16_t row) {
  if (document == nullptr || row < 0) return nullptr;
  reset_floater_walk();
  walk_floater_tree(
      document,
      [](cruiser*, cruiser* f, int16_t counter, int16_t, void* extra) {
        if (counter != *static_cast<const int16_t*>(extra)) return 1;
        floater_walk_state().found_floater = f;
        return 0;
      },
      1, &row);
  cruiser* found = floater_walk_state().found_floater;
  reset_floater_walk();
  return found != nullptr ? found : document;
}

bool get_selected_floaters_bounds(QDRect* bounds, int16_t* count, cruiser** first) {
  struct Context {
    void* view;
    QDRect bounds;
    bool set;
    int16_t count;
    cruiser* first;
  } c{current_edit_area(), {0, 0, 0, 0}, false, 0, nullptr};
  if (c.view == nullptr) return false;
  reset_floater_walk();
  walk_floater_tree(
      get_current_picture(),
      [](cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
        if (f->selected == 0) return 1;
        auto* ctx = static_cast<Context*>(extra);
        ++ctx->count;
        if (ctx->first == nullptr) ctx->first = f;
        QDRect vb;
        if (floater_view_bounds(ctx->view, f, &vb)) qd_rect_union_into(&ctx->bounds, &ctx->set, vb);
        return 1;
      },
      1, &c);
  if (count != nullptr) *count = c.count;
  if (c.count == 0) return false;
  if (bounds != nullptr) *bounds = c.bounds;
  if (first != nullptr) *first = c.first;
  return true;
}

// --- Selecting ---

void select_floater_cb(cruiser* floater, int16_t index) {
  if (floater->selected != 0) return;
  floater->selected = 1;
  if (floater->kind == kFloaterShape) shape_kind().select_all_points(static_cast<shape*>(floater));
  layer_row_changed(floater, index);
  invalidate_floater(get_current_picture(), floater);
}

void deselect_floater_cb(cruiser* floater, int16_t index) {
  if (floater->selected == 0) return;
  floater->selected = 0;
  if (floater->kind == kFloaterShape) shape_kind().deselect_points(static_cast<shape*>(floater));
  layer_row_changed(floater, index);
}

namespace {

// A walk of its own (counter and stop flag apart from the shared state).
void deselect_walk(cruiser* root, int16_t level) {
  ListLinks* head = child_list(root);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head;) {
    cruiser* f = floater_of(l);
    l = l->next;
    f->nesting_depth = level;
    f->selected = 0;
    if (f->kind == kFloaterShape) shape_kind().deselect_points(static_cast<shape*>(f));
    if (is_container(f)) deselect_walk(f, static_cast<int16_t>(level + 1));
  }
}

}  // namespace

void deselect_all_in(canvas* document) {
  if (document == nullptr) return;
  canvas* saved = get_current_picture();
  set_current_picture(document);
  count_list_floaters(document);
  deselect_walk(document, 1);
  set_current_picture(saved);
}

void floater_marquee_rect(const cruiser* floater, QDRect* result) {
  *result = floater->bounds;
  bool outset = floater->kind == kFloaterShape;
  if (auto* l = dynamic_cast<const layer*>(floater);
      l != nullptr && floater->kind == kFloaterPixel && l->reference != 0 && l->reference_kind >= 1)
    outset = true;
  if (outset) {
    result->top = static_cast<int16_t>(result->top - 5);
    result->left = static_cast<int16_t>(result->left - 5);
    result->bottom = static_cast<int16_t>(result->bottom + 5);
    result->right = static_cast<int16_t>(result->right + 5);
  }
}

void redraw_layer_list() {
  layer_list_rows_changed();
}
