#include "app/shapes/ShapeJoin.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapeSelection.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;

namespace shape_join {
namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace bp = bw::platform;

constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kAverageRecordBytes = kHeaderBytes + 4;
constexpr int16_t kSwapWord16 = 1;

constexpr ScriptField kAverageFields[] = {
    {.name = "x", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 1, .label = 814},
    {.name = "y", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 1, .label = 815},
};

struct JoinState {
  AverageAxes axes;
};

JoinState& join_state() {
  static JoinState s;
  return s;
}

bool selected_end(const shape* s, int16_t index) {
  return shape_is_open(s) && (index == 0 || index == s->point_count - 1);
}

std::vector<ShapeOutlinePoint> copy_records(shape* s) {
  const ShapeOutlinePoint* p = shape_points(s);
  return std::vector<ShapeOutlinePoint>(p, p + s->point_count + 1);
}

void put_records(shape* s, const std::vector<ShapeOutlinePoint>& r) {
  ShapeUpdateLock lock(s);
  std::memcpy(shape_points(s), r.data(), r.size() * sizeof(ShapeOutlinePoint));
}

// Both ends of one open path: a straight closing side, or, when the ends
// lie on each other, the last anchor folded into the closing copy.
void close_path_by_join(shape* a) {
  const int16_t n = a->point_count;
  bool shrink = false;
  {
    ShapeUpdateLock lock(a);
    ShapeOutlinePoint* p = shape_points(a);
    a->flags &= ~kShapeOpen;
    if (same_point(anchor_of(p[n - 1]), anchor_of(p[0]))) {
      p[n - 1] = p[n];
      a->point_count = int16_t(n - 1);
      shrink = true;
    } else {
      ShapeOutlinePoint& last = p[n - 1];
      last.c1x = last.x;
      last.c1y = last.y;
      last.c2x = p[0].x;
      last.c2y = p[0].y;
      set_segment_kind(last, 1);
    }
    rewrite_closing_copy(a);
  }
  if (shrink) resize_shape_points(a, a->point_count);
  apply_closed_shape_preferences(a);
}

// A's selected end made its last point and B's its first, then B's
// records appended to A. False when A's block cannot grow (nothing is
// changed then).
bool append_path(shape* a, int16_t a_index, shape* b, int16_t b_index) {
  const std::vector<ShapeOutlinePoint> b_before = copy_records(b);
  if (a_index != a->point_count - 1) reverse_shape_path(a);
  const bool b_reversed = b_index == b->point_count - 1;
  if (b_reversed) reverse_shape_path(b);
  const std::vector<ShapeOutlinePoint> b_records = copy_records(b);
  // B goes with the command; its records are put back exactly as they
  // were (a second reversal would move its end handle), so that undo
  // brings back the path the user had.
  if (b_reversed) put_records(b, b_before);
  const int16_t na = a->point_count, nb = b->point_count;
  const bool touching = same_point(anchor_of(shape_points(a)[na - 1]), anchor_of(b_records[0]));
  const auto joined = int16_t(touching ? na + nb - 1 : na + nb);
  if (!resize_shape_points(a, joined)) return false;
  ShapeUpdateLock lock(a);
  ShapeOutlinePoint* p = shape_points(a);
  int16_t at = int16_t(na - 1);
  if (!touching) {
    ShapeOutlinePoint& last = p[na - 1];
    last.c1x = last.x;
    last.c1y = last.y;
    last.c2x = b_records[0].x;
    last.c2y = b_records[0].y;
    set_segment_kind(last, 1);
    at = na;
  }
  std::memcpy(p + at, b_records.data(), size_t(nb) * sizeof(ShapeOutlinePoint));
  a->point_count = joined;
  rewrite_closing_copy(a);
  return true;
}

void remove_joined_layer(canvas* document, shape* b) {
  invalidate_shape_layer(b);
  forget_pen_shape(b);
  if (document->current_floater == b) SetCurrentFloater(document, nullptr);
  if (!new_undo_queue_record_for_layers(b, document)) {
    unlink_floater(b);
    release_cruiser(b);
  }
  refresh_after_shape_removal();
}

// Sums and counts the selected anchors on the chosen axes.
struct AverageSums {
  double x = 0, y = 0;
  int32_t count = 0;
};

AverageSums sum_selected_points(canvas* document, AverageAxes axes) {
  AverageSums sums;
  for_each_selected_point(document, [&](shape* s, int16_t i) {
    const ShapeOutlinePoint& p = shape_points(s)[i];
    if (axes.x) sums.x += p.x / 65536.0;
    if (axes.y) sums.y += p.y / 65536.0;
    ++sums.count;
  });
  return sums;
}

// The average itself, one undo step; false when fewer than two anchors
// are selected.
bool move_to_average(canvas* document, AverageAxes axes) {
  if (document == nullptr || collect_selected_points(document).count < 2) return false;
  const AverageSums sums = sum_selected_points(document, axes);
  if (sums.count == 0) return false;
  const auto mx = int32_t(std::trunc(sums.x / sums.count * 65536 + 0.5));
  const auto my = int32_t(std::trunc(0.5 + sums.y / sums.count * 65536));
  prepare_undo(kRecordAveragePoints, document);
  for_each_selected_point(
      document,
      [&](shape* s, int16_t i) {
        ShapeOutlinePoint& p = shape_points(s)[i];
        if (axes.x) p.x = mx;
        if (axes.y) p.y = my;
      },
      [](shape* s, bool before) {
        invalidate_shape_layer(s);
        if (before) {
          save_shape_outline(s);
        } else {
          rewrite_closing_copy(s);
          compute_shape_bounds(s);
        }
      });
  // A member's bounds are its shape's too.
  for_each_document_shape(document, [](shape* s) {
    if (!list_is_empty(&s->compound_members)) compute_shape_bounds(s);
  });
  mark_document_changed(document);
  return true;
}

// The two selected layers when both are closed shapes; false otherwise.
bool compound_pair(shape** first, shape** last) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  int32_t count = 0;
  bool fit = true;
  for_each_selected_layer_from_top(document, [&](cruiser* l) {
    ++count;
    if (!is_shape_layer(l) || shape_is_open(static_cast<shape*>(l))) fit = false;
  });
  if (!fit || count != 2) return false;
  first_and_last_selected_shapes(first, last);
  return *first != nullptr && *last != nullptr && *first != *last;
}

int64_t width_of(const shape* s) {
  return int64_t(s->outline_bounds[2]) - s->outline_bounds[0];
}
int64_t height_of(const shape* s) {
  return int64_t(s->outline_bounds[3]) - s->outline_bounds[1];
}

// Radio behaviour over the three check boxes: the one hit is marked, the
// others cleared.
void average_item_hit(void*, bp::ModalDialog& dialog, int16_t number) {
  if (number < kAverageItemBoth || number > kAverageItemX) return;
  for (int16_t i = kAverageItemBoth; i <= kAverageItemX; ++i)
    if (bp::DialogItem* item = dialog.Find(i)) item->checked = i == number;
}

bool play_join(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  join_endpoints();
  return true;
}

bool play_make_compound(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kHeaderBytes)) return false;
  make_compound_shape(current_edit_area());
  return true;
}

bool play_average_points(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kAverageRecordBytes)) return false;
  const int16_t x = int16_t((bytes[8] << 8) | bytes[9]);
  const int16_t y = int16_t((bytes[10] << 8) | bytes[11]);
  set_average_axes({.x = x != 0, .y = y != 0});
  replay_average_points(current_edit_area());
  record_average_points(average_axes());
  return true;
}

// A guarded command does nothing for a shortcut typed while the Brush
// Creator has the keyboard (the call's valid flag clear).
void register_menu(const char* key, int32_t command, void (*run)(), bool (*can)(),
                   bool guarded = false) {
  menus::register_command(
      key, command,
      [run, guarded](const menus::CommandCall& call) {
        if (!guarded || call.valid != 0) run();
      },
      [can](menus::CommandEnableRecord& e) { e.enable = e.enable && can(); });
}

}  // namespace
}  // namespace shape_join

bool can_join_endpoints() {
  using namespace shape_join;
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  const SelectedPointTally t = collect_selected_points(document);
  return t.count == 2 && selected_end(t.layers[0], t.indices[0]) &&
         selected_end(t.layers[1], t.indices[1]);
}

void join_endpoints() {
  using namespace shape_join;
  if (!can_join_endpoints()) return;
  canvas* document = get_current_picture();
  const SelectedPointTally t = collect_selected_points(document);
  shape* a = t.layers[0];
  shape* b = t.layers[1];
  // A member's end cannot take another layer's path in: only whole layers
  // are joined across shapes.
  if (a != b && !is_shape_layer(b)) return;
  prepare_undo(kRecordJoin, document);
  save_shape_outline(a);
  invalidate_shape_layer(a);
  if (a == b) {
    save_shape_attributes(a);
    close_path_by_join(a);
  } else {
    if (!append_path(a, t.indices[0], b, t.indices[1])) return;
    remove_joined_layer(document, b);
  }
  compute_shape_bounds(a);
  invalidate_shape_layer(a);
  mark_document_changed(document);
  menus::update_menus();
  record_join();
}

void record_join() {
  using namespace shape_join;
  write_script_record_header(kRecordJoin, 0, kHeaderBytes);
}

AverageAxes average_axes() {
  using namespace shape_join;
  return join_state().axes;
}

void set_average_axes(AverageAxes axes) {
  using namespace shape_join;
  join_state().axes = axes;
}

bool has_two_selected_points(const EditArea* view) {
  canvas* document =
      view != nullptr && view->document != nullptr ? view->document : get_current_picture();
  // The menu update asks this too: without a document there is nothing to
  // tally, and the tally's own message would come with every update.
  return document != nullptr && collect_selected_points(document).count >= 2;
}

bool run_average_points_dialog() {
  using namespace shape_join;
  bp::ModalDialog dialog;
  dialog.resource_id = kAveragePointsDialog;
  const AverageAxes axes = average_axes();
  using bp::DialogItemKind;
  dialog.items.push_back({kAverageItemBoth, DialogItemKind::kCheckBox, {}, axes.x && axes.y});
  dialog.items.push_back({kAverageItemY, DialogItemKind::kCheckBox, {}, !axes.x && axes.y});
  dialog.items.push_back({kAverageItemX, DialogItemKind::kCheckBox, {}, axes.x && !axes.y});
  for (bp::DialogItem& item : dialog.items) item.radio = true;
  dialog.item_hit = &average_item_hit;
  menus::disable_menus(true);
  const bool confirmed = bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed;
  menus::disable_menus(false);
  if (!confirmed) return false;
  auto checked = [&dialog](int16_t n) {
    const bp::DialogItem* item = dialog.Find(n);
    return item != nullptr && item->checked;
  };
  const bool both = checked(kAverageItemBoth);
  set_average_axes({.x = both || checked(kAverageItemX), .y = both || checked(kAverageItemY)});
  return true;
}

void average_selected_points(EditArea* view) {
  using namespace shape_join;
  if (!has_two_selected_points(view)) return;
  if (!run_average_points_dialog()) return;
  canvas* document = get_current_picture();
  if (!move_to_average(document, average_axes())) return;
  cruiser* current = document->current_floater;
  for_each_selected_layer([](cruiser* l) { deselect_shape_points(l); });
  deselect_all_layers(document);
  if (current != nullptr) select_layer(document, current, false, false, false);
  record_average_points(average_axes());
  menus::update_menus();
}

void replay_average_points(EditArea* view) {
  using namespace shape_join;
  canvas* document =
      view != nullptr && view->document != nullptr ? view->document : get_current_picture();
  if (move_to_average(document, average_axes())) menus::update_menus();
}

void record_average_points(AverageAxes axes) {
  using namespace shape_join;
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordAveragePoints, 0, kAverageRecordBytes);
  const int16_t words[2] = {int16_t(axes.x ? 1 : 0), int16_t(axes.y ? 1 : 0)};
  write(&words[0], 2, kSwapWord16);
  write(&words[1], 2, kSwapWord16);
}

void for_each_selected_point(cruiser* root, const std::function<void(shape*, int16_t)>& routine,
                             const std::function<void(shape*, bool)>& around) {
  for_each_document_shape(root, [&](shape* top) {
    for_each_path(top, [&](shape* s) {
      if (!shape_has_points(s)) return;
      bool started = false;
      {
        ShapeUpdateLock lock(s);
        for (int16_t i = 0; i < s->point_count; ++i) {
          if ((shape_points(s)[i].flags & kPointSelected) == 0) continue;
          if (!started && around) around(s, true);
          started = true;
          routine(s, i);
        }
      }
      if (started && around) around(s, false);
    });
  });
}

bool can_make_compound() {
  using namespace shape_join;
  shape* first = nullptr;
  shape* last = nullptr;
  return compound_pair(&first, &last);
}

void make_compound_shape(EditArea*) {
  using namespace shape_join;
  shape* first = nullptr;
  shape* last = nullptr;
  if (!compound_pair(&first, &last)) return;
  canvas* document = get_current_picture();
  const bool last_smaller = width_of(last) < width_of(first) && height_of(last) < height_of(first);
  shape* outer = last_smaller ? first : last;
  shape* inner = last_smaller ? last : first;
  prepare_undo(kRecordMakeCompoundPath, document);
  new_undo_insert_record(inner);
  invalidate_shape_layer(outer);
  invalidate_shape_layer(inner);
  save_shape_outline(outer);
  save_shape_outline(inner);
  forget_pen_shape(inner);
  list_remove(&inner->link);
  list_insert_after(outer->compound_members.previous, &inner->link);
  compute_shape_bounds(outer);
  set_shape_orientation(outer, 1);
  mark_document_changed(document);
  invalidate_shape_layer(outer);
  SetCurrentFloater(document, outer);
  rebuild_channel_list(document);
  update_layer_commands(true);
  record_make_compound_path();
  menus::update_menus();
}

void record_make_compound_path() {
  using namespace shape_join;
  write_script_record_header(kRecordMakeCompoundPath, 0, kHeaderBytes);
}

void for_each_selected_layer_from_top(cruiser* container,
                                      const std::function<void(cruiser*)>& routine, int16_t depth) {
  ListLinks* head = child_list(container);
  if (head == nullptr) return;
  for (cruiser* l = last_child(container); l != nullptr;) {
    cruiser* below = previous_floater(l, head);
    l->nesting_depth = depth;
    if (l->selected != 0) {
      routine(l);
    } else if (l->kind == kFloaterGroup && l->expanded != 0) {
      for_each_selected_layer_from_top(l, routine, int16_t(depth + 1));
    }
    l = below;
  }
}

void first_and_last_selected_shapes(shape** first, shape** last) {
  *first = nullptr;
  *last = nullptr;
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  for_each_selected_layer_from_top(document, [&](cruiser* l) {
    if (!is_shape_layer(l)) return;
    auto* s = static_cast<shape*>(l);
    if (*first == nullptr) *first = s;
    *last = s;
  });
}

void register_shape_join_commands() {
  using namespace shape_join;
  ScriptCommandDecl join = script_command(kRecordJoin);
  join.entries.play = &play_join;
  register_script_command_decl(join);
  ScriptCommandDecl compound = script_command(kRecordMakeCompoundPath);
  compound.entries.play = &play_make_compound;
  register_script_command_decl(compound);
  ScriptCommandDecl average = script_command(kRecordAveragePoints, kAverageFields);
  average.entries.play = &play_average_points;
  register_script_command_decl(average);
  register_menu("MenuShapes|Join_Endpoints", kJoinEndpointsCommand, &join_endpoints,
                &can_join_endpoints, true);
  register_menu(
      "MenuShapes|Average_Points", kAveragePointsCommand,
      [] { average_selected_points(current_edit_area()); },
      [] { return has_two_selected_points(current_edit_area()); });
  register_menu(
      "MenuShapes|Make_Compound", kMakeCompoundCommand,
      [] { make_compound_shape(current_edit_area()); }, &can_make_compound);
}

void reset_shape_join_for_tests() {
  using namespace shape_join;
  join_state() = JoinState{};
}
