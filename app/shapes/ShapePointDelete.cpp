#include "app/shapes/ShapePointDelete.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePointRecords.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace shape_point_delete {

constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kDeleteRecordBytes = kHeaderBytes + 2;
constexpr int32_t kPointRecordBytes = kHeaderBytes + 8;
constexpr int16_t kWord16 = 1;
constexpr int16_t kWord32 = 2;

bool selected(const ShapeOutlinePoint& p) {
  return (p.flags & kPointSelected) != 0;
}

int16_t selected_count(shape* s) {
  if (!shape_has_points(s)) return 0;
  ShapeUpdateLock lock(s);
  const ShapeOutlinePoint* p = shape_points(s);
  int16_t count = 0;
  for (int16_t i = 0; i < s->point_count; ++i)
    if (selected(p[i])) ++count;
  return count;
}

// The path's points replaced by `records` (the count's closing copy
// written); false, the path as it was, when memory runs out.
bool replace_points(shape* s, const std::vector<ShapeOutlinePoint>& records) {
  const auto n = int16_t(records.size());
  if (!resize_shape_points(s, n)) return false;
  ShapeUpdateLock lock(s);
  if (n > 0) std::memcpy(shape_points(s), records.data(), records.size() * sizeof records[0]);
  s->point_count = n;
  rewrite_closing_copy(s);
  return true;
}

// Taken out of whatever list holds it, into the open undo entry when there
// is one (which then owns it), else released.
void remove_undoably(canvas* document, cruiser* layer) {
  if (is_shape_layer(layer)) forget_pen_shape(static_cast<shape*>(layer));
  if (document != nullptr && document->current_floater == layer)
    document->current_floater = nullptr;
  if (current_undo_entry(document) != nullptr) {
    new_undo_queue_record(layer, nullptr);
  } else {
    unlink_floater(layer);
    release_cruiser(layer);
  }
}

// The members of a shape about to go move into the list it stands in,
// right after it, each place recorded for undo.
void hand_members_on(shape* s) {
  ListLinks* head = &s->compound_members;
  while (!list_is_empty(head)) {
    auto* m = static_cast<shape*>(queue_of(head->next));
    new_undo_insert_record(m);
    list_remove(&m->link);
    list_insert_after(&s->link, &m->link);
    compute_shape_bounds(m);
    invalidate_shape_layer(m);
  }
}

// The runs of unselected points in path order from the first run start;
// the caller has made sure that 1 <= selected < n.
std::vector<std::vector<ShapeOutlinePoint>> unselected_runs(shape* s) {
  ShapeUpdateLock lock(s);
  const ShapeOutlinePoint* p = shape_points(s);
  const int16_t n = s->point_count;
  const bool open = shape_is_open(s);
  int16_t start = 0;
  if (!open || selected(p[0])) {
    start = -1;
    for (int16_t i = 0; i < n && start < 0; ++i)
      if (!selected(p[i]) && (i > 0 ? selected(p[i - 1]) : selected(p[n - 1]))) start = i;
  }
  std::vector<std::vector<ShapeOutlinePoint>> runs;
  std::vector<ShapeOutlinePoint> run;
  // A closed path's walk from a run start ends on a selected point, so no
  // run wraps past the walk's end.
  const int16_t steps = open ? int16_t(n - start) : n;
  for (int16_t k = 0; k < steps; ++k) {
    const ShapeOutlinePoint& q = p[(start + k) % n];
    if (!selected(q)) {
      run.push_back(q);
      continue;
    }
    if (!run.empty()) runs.push_back(std::move(run));
    run.clear();
  }
  if (!run.empty()) runs.push_back(std::move(run));
  for (auto& r : runs) set_segment_kind(r.back(), 0);
  return runs;
}

// The shape's own points severed; true when they changed.
bool sever_own_points(shape* s, canvas* document) {
  const int16_t count = selected_count(s);
  if (count == 0) return false;
  invalidate_shape_layer(s);
  save_shape_outline(s);
  if (count == s->point_count) {
    s->point_count = 0;
    return true;
  }
  std::vector<std::vector<ShapeOutlinePoint>> runs = unselected_runs(s);
  cruiser* after = s;
  for (size_t r = 0; r + 1 < runs.size(); ++r) {
    shape* piece = make_open_path_like(s, runs[r].data(), int16_t(runs[r].size()));
    // Out of memory: the walk stops here and the shape keeps every point of
    // the runs not yet made, joined as if dissolved, so that nothing is
    // lost; undo puts it back whole like the rest.
    if (piece == nullptr) {
      std::vector<ShapeOutlinePoint> rest;
      for (size_t k = r; k < runs.size(); ++k)
        rest.insert(rest.end(), runs[k].begin(), runs[k].end());
      runs.clear();
      runs.push_back(std::move(rest));
      break;
    }
    list_insert_after(&after->link, &piece->link);
    new_undo_change_record(piece, nullptr, document);
    compute_shape_bounds(piece);
    after = piece;
  }
  replace_points(s, runs.back());
  s->flags |= kShapeOpen;
  return true;
}

// The shape's own points dissolved; true when they changed.
bool dissolve_own_points(shape* s) {
  const int16_t count = selected_count(s);
  if (count == 0) return false;
  invalidate_shape_layer(s);
  save_shape_outline(s);
  if (count == s->point_count) {
    s->point_count = 0;
    return true;
  }
  std::vector<ShapeOutlinePoint> kept;
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count;
    const bool open = shape_is_open(s);
    std::vector<ShapeOutlinePoint> handed(p, p + n);
    for (int16_t q = 0; q < n; ++q) {
      if (selected(p[q]) || (open && q == 0)) continue;
      const int16_t before = q > 0 ? int16_t(q - 1) : int16_t(n - 1);
      if (!selected(p[before])) continue;
      // Back over the selected run to the nearest unselected anchor; on an
      // open path a run reaching point 0 has none, and q becomes the start.
      int16_t u = before;
      while (selected(p[u])) {
        if (open && u == 0) break;
        u = u > 0 ? int16_t(u - 1) : int16_t(n - 1);
      }
      if (selected(p[u])) continue;
      handed[size_t(u)].c2x = p[before].c2x;
      handed[size_t(u)].c2y = p[before].c2y;
    }
    for (int16_t i = 0; i < n; ++i)
      if (!selected(p[i])) kept.push_back(handed[size_t(i)]);
    if (open) set_segment_kind(kept.back(), 0);
  }
  replace_points(s, kept);
  return true;
}

// Deleting in the members of a shape: members left without points are
// removed undoably; the shape's area is drawn again once, before the first
// changed member.
template <typename F>
bool delete_in_members(shape* s, canvas* document, F&& own) {
  bool changed = false;
  for_each_compound_member(s, [&](shape* m) {
    if (selected_count(m) == 0 && list_is_empty(&m->compound_members)) return;
    if (!changed) invalidate_shape_layer(s);
    bool member_changed = own(m);
    member_changed = delete_in_members(m, document, own) || member_changed;
    if (!member_changed) return;
    changed = true;
    if (m->point_count == 0) {
      hand_members_on(m);
      remove_undoably(document, m);
    } else {
      compute_shape_bounds(m);
    }
  });
  return changed;
}

int32_t word_at(const uint8_t* bytes, size_t offset) {
  return int32_t(bw::platform::LoadBE32(bytes + offset));
}

bool play_delete_control_points(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kDeleteRecordBytes)) return false;
  delete_selected_points(int16_t(bw::platform::LoadBE16(bytes + 8)) != 0);
  return true;
}

constexpr ScriptField kSeverFields[] = {
    {.name = "sever", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 1, .label = 830},
};
}  // namespace shape_point_delete

// --- Severing and dissolving -------------------------------------------------------

bool sever_selected_points(shape* s) {
  if (s == nullptr) return false;
  canvas* document = get_current_picture();
  bool changed = shape_point_delete::sever_own_points(s, document);
  // A shape cut at its own points keeps its members as they are: only a
  // shape with none of its own selected has its members severed.
  if (!changed)
    changed = shape_point_delete::delete_in_members(s, document, [document](shape* m) {
      return shape_point_delete::sever_own_points(m, document);
    });
  if (changed && s->point_count > 0) compute_shape_bounds(s);
  return changed;
}

bool dissolve_selected_points(shape* s) {
  if (s == nullptr) return false;
  canvas* document = get_current_picture();
  bool changed = shape_point_delete::dissolve_own_points(s);
  changed = shape_point_delete::delete_in_members(
                s, document, [](shape* m) { return shape_point_delete::dissolve_own_points(m); }) ||
            changed;
  if (changed && s->point_count > 0) compute_shape_bounds(s);
  return changed;
}

bool delete_selected_points_in_tree(cruiser* container, int32_t depth, bool sever) {
  ListLinks* head = container != nullptr ? child_list(container) : nullptr;
  if (head == nullptr) return false;
  canvas* document = get_current_picture();
  bool changed = false;
  for (ListLinks* l = head->next; l != nullptr && l != head;) {
    // The layer may leave the list, and severing puts new ones after it:
    // the walk goes on after those.
    ListLinks* next = l->next;
    cruiser* f = floater_of(l);
    if (f->kind == kFloaterGroup) {
      if (delete_selected_points_in_tree(f, depth + 1, sever)) {
        changed = true;
        ListLinks* members = child_list(f);
        if (members != nullptr && list_is_empty(members))
          shape_point_delete::remove_undoably(document, f);
      }
    } else if (is_shape_layer(f)) {
      auto* s = static_cast<shape*>(f);
      ListLinks* after = s->link.next;
      if (sever ? sever_selected_points(s) : dissolve_selected_points(s)) {
        changed = true;
        // New layers of the runs stand between the shape and `after`.
        next = after;
        if (s->point_count > 0) {
          invalidate_shape_layer(s);
        } else {
          shape_point_delete::hand_members_on(s);
          next = s->link.next;
          shape_point_delete::remove_undoably(document, s);
        }
      }
    }
    l = next;
  }
  // A document's rectangle is its canvas, not the union of its layers.
  if (changed && container->kind == kFloaterGroup) update_group_bounds(container);
  return changed;
}

void delete_selected_points(bool sever) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  prepare_undo(kUndoDeletePoints, document);
  if (delete_selected_points_in_tree(document, 0, sever)) mark_document_changed(document);
  refresh_after_shape_removal();
  record_delete_control_points(sever);
}

// --- The remove-point tool ---------------------------------------------------------

void remove_point_at(EditArea* view, LongPoint point) {
  canvas* document = view != nullptr ? view->document : get_current_picture();
  if (document == nullptr) return;
  if (!find_shape_point_at(document, point) || pointer_hit_state().kind != kHitAnchor ||
      pointer_hit_state().layer == nullptr) {
    Beep(1);
    return;
  }
  shape* hit = pointer_hit_state().layer;
  const int16_t index = pointer_hit_state().index;
  prepare_undo(kUndoRemovePoint, document);
  save_shape_outline(hit);
  deselect_all_shape_points();
  {
    ShapeUpdateLock lock(hit);
    shape_points(hit)[index].flags |= kPointSelected;
  }
  if (delete_selected_points_in_tree(document, 0, false)) mark_document_changed(document);
  record_shape_point(kRecordControlPointSub, point);
  refresh_after_shape_removal();
  rebuild_channel_list(document);
  update_layer_commands(true);
}

void remove_point_click(const DocEventContext* event) {
  if (event == nullptr || event->document == nullptr) return;
  if ((event->modifiers & kModifierCommand) != 0) {
    direct_selection_click(event);
    return;
  }
  // A curved text's baseline takes the press as its own nodes.
  if (curved_text_took_click(event, TextCurveClick::kDeleteNode)) return;
  remove_point_at(event->view, shape_click_point(*event));
}

// --- New paths ---------------------------------------------------------------------

shape* make_open_path_like(const shape* like, const ShapeOutlinePoint* records, int16_t count) {
  auto* s = new (std::nothrow) shape();
  if (s == nullptr) return nullptr;
  s->kind = like->kind;
  s->flags = (like->flags & ~kShapeUpdateLock) | kShapeOpen;
  s->nesting_depth = like->nesting_depth;
  s->name = like->name;
  s->fill_colour = like->fill_colour;
  s->stroke_colour = like->stroke_colour;
  s->stroke_width = like->stroke_width;
  s->fill_opacity = like->fill_opacity;
  s->stroke_opacity = like->stroke_opacity;
  s->miter_limit = like->miter_limit;
  s->flatness = like->flatness;
  s->group_level = like->group_level;
  s->cap_join = like->cap_join;
  s->cap_join_extra = like->cap_join_extra;
  s->render_cache_stale = 1;
  if (!shape_point_delete::replace_points(
          s, std::vector<ShapeOutlinePoint>(records, records + count))) {
    release_cruiser(s);
    return nullptr;
  }
  return s;
}

// --- Script commands ----------------------------------------------------------------

void record_delete_control_points(bool sever) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordDeleteControlPoints, 0, shape_point_delete::kDeleteRecordBytes);
  const int16_t value = sever ? 1 : 0;
  write(&value, 2, shape_point_delete::kWord16);
}

void register_point_delete_commands() {
  ScriptCommandDecl del =
      script_command(kRecordDeleteControlPoints, shape_point_delete::kSeverFields);
  del.entries.play = &shape_point_delete::play_delete_control_points;
  register_script_command_decl(del);
  register_shape_point_command(kRecordControlPointSub, &remove_point_at);
}
