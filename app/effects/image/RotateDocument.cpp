#include "app/effects/image/RotateDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/colour/CurrentColours.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/image/ResizeImage.h"
#include "app/effects/image/RotateLayer.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/services/DialogFields.h"
#include "app/services/Progress.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/tools/TransformDialogs.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Lists.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace rotate_document_detail {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kRotateRecordBytes = 12;

struct RotationState {
  float angle = 0;  // degrees
};
RotationState& state() {
  static RotationState s;
  return s;
}

double radians_of(double degrees) {
  return degrees * kPi / 180.0;
}

// A point turned about `from` and placed about `to` (16.16): the pixels'
// own matrix, x' = k dx + s dy, y' = -s dx + k dy.
struct Turn {
  double k = 1, s = 0;
  double from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  void apply(int32_t& x, int32_t& y) const {
    const double dx = double(x) - from_x, dy = double(y) - from_y;
    const double nx = to_x + std::trunc(k * dx + s * dy + 0.5);
    const double ny = to_y + std::trunc(-s * dx + k * dy + 0.5);
    x = int32_t(std::clamp(nx, -2147483648.0, 2147483647.0));
    y = int32_t(std::clamp(ny, -2147483648.0, 2147483647.0));
  }
};

void move_all(ListLinks* to, ListLinks* from) {
  while (!list_is_empty(from)) {
    ListLinks* n = from->next;
    list_remove(n);
    list_insert_after(to->previous, n);
  }
}

// The old state of what turned goes to the open undo step.
void keep(undo_stack_entry* entry, UndoSnapshotItem* item) {
  list_insert_after(entry->snapshots.previous, &item->link);
}

// A layer that would have to be rebuilt from what it draws: text, wet
// media, a plug-in or a reference layer.
bool must_become_pixels(const cruiser* f) {
  switch (f->kind) {
    case kFloaterText:
    case kFloaterWaterColour:
    case kFloaterLiquidInk:
    case kFloaterPlugin:
      return true;
    case kFloaterPixel:
      return static_cast<const layer*>(f)->reference_kind != 0;
    default:
      return false;
  }
}

// One question for all of them (naming the last met), then each becomes
// pixels in its place; false when the user declines, with nothing changed.
bool convert_layers_for_turning(canvas* doc, bool interactive) {
  std::vector<cruiser*> found;
  for_each_layer_and_group(doc, [&found](cruiser* f) {
    if (must_become_pixels(f)) found.push_back(f);
  });
  if (found.empty()) return true;
  if (!confirm_commit_dynamic_layer(interactive, found.back()->name.ToStdString())) return false;
  for (cruiser* f : found) commit_floater_to_pixels(f);
  return true;
}

}  // namespace rotate_document_detail

bool layers_move_as_pixels(const ListLinks* list) {
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    auto* f = floater_of(const_cast<ListLinks*>(l));
    switch (f->kind) {
      case kFloaterText:
      case kFloaterWaterColour:
      case kFloaterLiquidInk:
        return false;
      case kFloaterPixel:
        if (static_cast<layer*>(f)->reference_kind != 0) return false;
        break;
      default:
        break;
    }
    if (ListLinks* children = child_list(f);
        children != nullptr && !layers_move_as_pixels(children))
      return false;
  }
  return true;
}

Status replace_picture_planes(undo_stack_entry* entry, picture* p, layer* turned) {
  using namespace rotate_document_detail;
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  TilePictureRef* live[kSavedPlaneCount] = {&p->colour_plane, &p->wet_plane, &p->depth_plane,
                                            &p->wet_paint_plane, &p->wet_paint_plane_2};
  TilePictureRef* fresh[kSavedPlaneCount] = {&turned->colour_plane, &turned->wet_plane,
                                             &turned->depth_plane, &turned->wet_paint_plane,
                                             &turned->wet_paint_plane_2};
  item->target = p;
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    item->planes[i] = *live[i];
    *live[i] = *fresh[i];
  }
  item->keep_geometry_of(*p);
  move_all(&item->friskets, &p->friskets);
  move_all(&p->friskets, &turned->friskets);
  keep(entry, item);
  p->height = turned->height;
  p->width = turned->width;
  p->content_h = turned->content_h;
  p->content_v = turned->content_v;
  p->origin_h = turned->origin_h;
  p->origin_v = turned->origin_v;
  p->bounds = turned->bounds;
  p->plane_rect = turned->plane_rect;
  if (p->wet_paint_state != nullptr && p->wet_paint_plane.IsValid())
    wet_paint_bounds(p->wet_paint_state, p);
  return Status::success();
}

ContentOffset ContentOffset::of(const picture& p) {
  return ContentOffset{p.content_h, p.content_v};
}

void ContentOffset::put_back(picture* p) const {
  p->content_h = h;
  p->content_v = v;
}

namespace rotate_document_detail {

// One 8-bit channel turned, its old picture and size kept.
Status turn_channel(undo_stack_entry* entry, mask_channel* c, double radians, uint8_t fill,
                    const QDRect* new_layer_bounds, const QDRect* new_mask_rect) {
  if (!c->plane.IsValid()) return Status::success();
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  TilePictureRef plane = c->plane;
  int16_t w = c->width, h = c->height;
  if (Status s = rotate_channel_picture(plane, w, h, radians, fill); !s.ok()) {
    delete item;
    return s;
  }
  item->channel = static_cast<channel_object*>(c);
  item->planes[kSavedColour] = c->plane;
  item->channel_geometry = true;
  item->channel_width = c->width;
  item->channel_height = c->height;
  if (c->is_layer_mask != 0) {
    auto* mask = static_cast<LayerMask*>(c);
    item->mask_layer_bounds = mask->layer_bounds;
    item->mask_rect = mask->mask_rect;
    if (new_layer_bounds != nullptr) mask->layer_bounds = *new_layer_bounds;
    if (new_mask_rect != nullptr) mask->mask_rect = *new_mask_rect;
  }
  keep(entry, item);
  c->plane = plane;
  c->width = w;
  c->height = h;
  return Status::success();
}

// A layer mask turns about its own centre, which moves with the layer's.
Status turn_layer_mask(undo_stack_entry* entry, cruiser* f, double radians, const Turn& turn,
                       const QDRect& new_bounds) {
  LayerMask* mask = f->mask_entry;
  if (mask == nullptr || !mask->plane.IsValid()) return Status::success();
  const QDRect old_rect = mask->mask_rect, old_bounds = mask->layer_bounds;
  int32_t mx = (old_bounds.left + (old_rect.left + old_rect.right) / 2) * 65536;
  int32_t my = (old_bounds.top + (old_rect.top + old_rect.bottom) / 2) * 65536;
  turn.apply(mx, my);
  const TurnedSize size = turned_size(mask->width, mask->height, radians);
  const int32_t left = ((mx + 32768) >> 16) - size.width / 2 - new_bounds.left;
  const int32_t top = ((my + 32768) >> 16) - size.height / 2 - new_bounds.top;
  const QDRect rect{int16_t(top), int16_t(left), int16_t(top + size.height),
                    int16_t(left + size.width)};
  return turn_channel(entry, mask, radians, 255, &new_bounds, &rect);
}

}  // namespace rotate_document_detail

void selected_floaters(ListLinks* list, bool inside_selected, std::vector<cruiser*>* out) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    cruiser* f = floater_of(l);
    const bool selected = inside_selected || f->selected != 0;
    if (selected) out->push_back(f);
    if (ListLinks* children = child_list(f); children != nullptr)
      selected_floaters(children, selected, out);
  }
}

int32_t fixed_midpoint(int32_t low, int32_t high) {
  // In 16.16, halves truncated toward zero.
  return int32_t((int64_t(low) + int64_t(high)) / 2);
}

bool mean_shape_centre(const std::vector<cruiser*>& floaters, double* x, double* y) {
  double sum_x = 0, sum_y = 0;
  int32_t count = 0;
  for (cruiser* f : floaters) {
    if (f->kind == kFloaterShape) {
      const int32_t* o = static_cast<shape*>(f)->outline_bounds;
      sum_x += double(fixed_midpoint(o[0], o[2])) / 65536.0;
      sum_y += double(fixed_midpoint(o[1], o[3])) / 65536.0;
      ++count;
    } else if (f->kind == kFloaterGroup) {
      sum_x += (f->bounds.left + f->bounds.right) * 0.5;
      sum_y += (f->bounds.top + f->bounds.bottom) * 0.5;
      ++count;
    }
  }
  if (count == 0) return false;
  *x = std::trunc(sum_x / count * 65536.0 + 0.5);
  *y = std::trunc(sum_y / count * 65536.0 + 0.5);
  return true;
}

namespace rotate_document_detail {

void turn_shape(shape* s, const Turn& turn) {
  if (s == nullptr || !shape_has_points(s)) return;
  save_shape_outline(s);
  const bool locked = lock_layer_update(s);
  ShapeOutlinePoint* points = shape_points(s);
  for (int16_t i = 0; i < s->point_count; ++i) {
    ShapeOutlinePoint& r = points[i];
    turn.apply(r.x, r.y);
    turn.apply(r.c1x, r.c1y);
    turn.apply(r.c2x, r.c2y);
  }
  rewrite_closing_copy(s);
  unlock_layer_update(s, locked);
  compute_shape_bounds(s);
}

struct DocumentTurn {
  canvas* document = nullptr;
  undo_stack_entry* entry = nullptr;
  double radians = 0;
  Turn turn;  // old canvas centre to new, 16.16
};

// A pixel layer turned in place and placed about the canvas centre.
Status turn_pixel_layer(const DocumentTurn& t, layer* l) {
  const QDRect b = l->bounds;
  int32_t cx = ((b.left + b.right) * 65536) / 2, cy = ((b.top + b.bottom) * 65536) / 2;
  t.turn.apply(cx, cy);
  // A layer without an outline gets one over its bounds first, so that the
  // turned outline shows where the layer went; the undo entry keeps the
  // untouched one with the old planes.
  make_layer_bounds_frisket(nullptr, l);
  TurnCentres centres;
  const ContentOffset before = ContentOffset::of(*l);
  Result<layer*> turned = rotate_layer_by_shears(l, t.radians, t.document, 0, &centres);
  before.put_back(l);
  if (!turned.ok()) return turned.status();
  layer* r = turned.value();
  const int32_t own_x = r->origin_h * 65536 + centres.result_x;
  const int32_t own_y = r->origin_v * 65536 + centres.result_y;
  const auto dx = int16_t((int64_t(cx) - own_x + 32768) >> 16);
  const auto dy = int16_t((int64_t(cy) - own_y + 32768) >> 16);
  r->origin_h = int16_t(r->origin_h + dx);
  r->origin_v = int16_t(r->origin_v + dy);
  r->bounds = QDRect{int16_t(r->bounds.top + dy), int16_t(r->bounds.left + dx),
                     int16_t(r->bounds.bottom + dy), int16_t(r->bounds.right + dx)};
  Status s = replace_picture_planes(t.entry, l, r);
  release_layer(r);
  if (!s.ok()) return s;
  fit_margin_layer(l);
  return turn_layer_mask(t.entry, l, t.radians, t.turn, l->bounds);
}

Status turn_floaters(const DocumentTurn& t, ListLinks* list) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    cruiser* f = floater_of(l);
    Status s = Status::success();
    switch (f->kind) {
      case kFloaterGroup:
        s = turn_floaters(t, child_list(f));
        if (s.ok()) update_group_bounds(f);
        break;
      case kFloaterShape:
        turn_shape(static_cast<shape*>(f), t.turn);
        break;
      case kFloaterPixel:
        s = turn_pixel_layer(t, static_cast<layer*>(f));
        break;
      default:
        break;
    }
    if (!s.ok()) return s;
  }
  return Status::success();
}

Status turn_document(DocumentTurn& t) {
  canvas* doc = t.document;
  const int16_t old_w = doc->width, old_h = doc->height;
  const uint32_t background = background_colour_slot().rgb & 0x00FFFFFFu;
  Result<layer*> turned = rotate_layer_by_shears(doc, t.radians, nullptr, background);
  if (!turned.ok()) return turned.status();
  layer* r = turned.value();
  r->origin_h = 0;
  r->origin_v = 0;
  const int16_t new_w = r->width, new_h = r->height;
  r->bounds = QDRect{0, 0, new_h, new_w};
  Status s = replace_picture_planes(t.entry, doc, r);
  release_layer(r);
  if (!s.ok()) return s;
  // The canvas's item is the last kept: it holds the grids as they were.
  auto* kept = reinterpret_cast<UndoSnapshotItem*>(t.entry->snapshots.previous);
  kept->grids_kept = true;
  kept->golden_grid = doc->grid_settings;
  kept->layout_grid = layout_grid(doc);
  kept->layout_grid_enabled = doc->layout_grid_settings.enabled;
  for (ListLinks* l = doc->channels.next; l != nullptr && l != &doc->channels; l = l->next) {
    auto* c = static_cast<mask_channel*>(l);
    if (c->is_layer_mask != 0) continue;
    if (Status cs = turn_channel(t.entry, c, t.radians, 0, nullptr, nullptr); !cs.ok()) return cs;
  }
  const double radians = t.radians;
  t.turn.k = std::cos(radians);
  t.turn.s = std::sin(radians);
  // The centres are whole pixels (halves truncated), as the layers' are.
  const int32_t from_x = (old_w / 2) * 65536, from_y = (old_h / 2) * 65536;
  const int32_t to_x = (new_w / 2) * 65536, to_y = (new_h / 2) * 65536;
  t.turn.from_x = from_x;
  t.turn.from_y = from_y;
  t.turn.to_x = to_x;
  t.turn.to_y = to_y;
  golden_grid_canvas_rotated(doc, radians, old_w, old_h);
  layout_grid_canvas_rotated(doc, radians, old_w, old_h);
  if (doc->has_marquee != 0 || doc->selection_active != 0)
    doc->marquee_rect = QDRect{0, 0, new_h, new_w};
  return turn_floaters(t, &doc->children);
}

// The record's angle, held to what a line can give.
bool read_angle(const uint8_t* bytes, size_t size, float* degrees) {
  if (size != size_t(kRotateRecordBytes)) return false;
  const float v = std::bit_cast<float>(bw::platform::LoadBE32(bytes + 8));
  if (!(v >= -360.0f && v <= 360.0f)) return false;
  *degrees = v;
  return true;
}

bool play_canvas_rotate(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  float degrees = 0;
  if (!read_angle(bytes, size, &degrees)) return false;
  return played_ok(rotate_document(double(degrees), false));
}

bool play_rotate(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  float degrees = 0;
  if (!read_angle(bytes, size, &degrees)) return false;
  const Status done = rotate_selected_layers(double(degrees));
  if (!done.ok()) {
    if (!done.cancelled()) report_failure(done);
    return false;
  }
  record_rotation(false);
  return true;
}

// One real without a keyword, held to -360..360, printed "%6.2f".
constexpr bw::scriptcore::ScriptField kAngleFields[] = {
    {.type = bw::scriptcore::ScriptFieldType::kFloat,
     .minimum = -360.0,
     .maximum = 360.0,
     .label = 251,
     .form = "%6.2f",
     .exact = true},
};

constexpr bw::scriptcore::ScriptCommandDecl kCanvasRotateDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordCanvasRotate, kAngleFields, {.play = &play_canvas_rotate});
constexpr bw::scriptcore::ScriptCommandDecl kRotateDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordRotate, kAngleFields, {.play = &play_rotate});

// Into -180 .. 180 (both ends kept).
double normalised_degrees(double d) {
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

// What the dialog's callbacks share.
struct DialogRun {
  EditControlHelper arrows;
};

bool step_angle(void* data, bw::platform::ModalDialog& dialog,
                const bw::platform::EventRecord& event, int16_t* item) {
  auto* run = static_cast<DialogRun*>(data);
  if (dialog.focus == 0 || !run->arrows.OnArrowKey(dialog.focus, event)) return false;
  *item = dialog.focus;
  return true;
}

// A number typed in range becomes the angle the records store.
void angle_typed(void*, bw::platform::ModalDialog& dialog, int16_t item) {
  if (item != kRotateDialogAngleItem) return;
  double d = 0;
  if (parse_number_in_range(dialog.Find(item)->text, &d, -360, 360, false))
    set_rotation_angle(float(normalised_degrees(d)));
}

}  // namespace rotate_document_detail

Status run_rotate_canvas_dialog() {
  using namespace rotate_document_detail;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return Status::from_code(kVXErrNotFound);
  bw::platform::ModalDialog dialog;
  make_rotate_dialog(dialog);
  const double shown = double(doc->rotation) / 65536.0 * 180.0 / kPi;
  set_rotation_angle(float(shown));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", shown);
  dialog.Find(kRotateDialogAngleItem)->text = text;
  dialog.Find(kRotateDialogAngleItem)->select_text = true;
  DialogRun run;
  run.arrows.SetDialog(&dialog);
  run.arrows.AddFloatField(kRotateDialogAngleItem, -360, 360, 0.1);
  dialog.filter = &step_angle;
  dialog.item_hit = &angle_typed;
  dialog.item_hit_data = &run;
  // OK on a field that holds no angle in range leaves the dialog up.
  for (;;) {
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
      return Status::from_code(kVXErrUserCancelled);
    double d = 0;
    if (get_dialog_item_float(dialog.Find(kRotateDialogAngleItem), &d, -360, 360, true)) {
      d = normalised_degrees(d);
      set_rotation_angle(float(d));
      return rotate_document(d, true);
    }
  }
}

float rotation_angle() {
  return rotate_document_detail::state().angle;
}
void set_rotation_angle(float degrees) {
  rotate_document_detail::state().angle = degrees;
}
void reset_rotation_for_tests() {
  rotate_document_detail::state() = {};
}

Status rotate_document(double degrees, bool interactive) {
  using namespace rotate_document_detail;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return Status::from_code(kVXErrNotFound);
  if (!std::isfinite(degrees)) return Status::alert(kAlertUndoFailed, kVXErrParameter);
  const double radians = radians_of(degrees);
  const TurnedSize size = turned_size(doc->width, doc->height, radians);
  if (size.width < 1 || size.height < 1 || size.width > kLargestPictureSide ||
      size.height > kLargestPictureSide)
    return Status::alert(kAlertUndoFailed, kVXErrParameter);
  if (!convert_layers_for_turning(doc, interactive)) return Status::from_code(kVXErrUserCancelled);
  if (!layers_move_as_pixels(&doc->children))
    return Status::alert(kAlertConversionFailed, kVXErrNotSupported);
  set_rotation_angle(float(degrees));
  const bool changed = doc->change_marker.changed != 0;
  const bool recording = suspend_script_recording();
  deselect_layer(doc, false);
  if (!push_undo_entry(doc, kUndoWholePicture2, bw::scriptcore::kRecordCanvasRotate, false)) {
    restore_script_recording(recording);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  DocumentTurn t;
  t.document = doc;
  t.entry = top_undo_entry(doc);
  t.radians = radians;
  Status done =
      t.entry != nullptr ? turn_document(t) : Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  if (!done.ok()) {
    // What turned goes back, and no undo step is left for it.
    undo_command(true);
    MarkDocumentChanged(doc, changed);
  } else {
    MarkDocumentChanged(doc, true);
    finish_undo_entry();
    mark_flattened_copy_dirty(doc);
    rebuild_channel_list();
    composition_grids_changed();
    document_layout_changed(doc);
  }
  restore_script_recording(recording);
  if (done.ok()) record_rotation(true);
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

Status rotate_selected_layers(double degrees) {
  using namespace rotate_document_detail;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return Status::from_code(kVXErrNotFound);
  cruiser* current = doc->current_floater;
  if (current == nullptr || !std::isfinite(degrees)) return Status::success();
  set_rotation_angle(float(degrees));
  const double radians = radians_of(degrees);
  const bool recording = suspend_script_recording();
  if (!push_undo_entry(doc, kUndoWholePicture2, bw::scriptcore::kRecordRotate, false)) {
    restore_script_recording(recording);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  DocumentTurn t;
  t.document = doc;
  t.entry = top_undo_entry(doc);
  t.radians = radians;
  t.turn.k = std::cos(radians);
  t.turn.s = std::sin(radians);
  std::vector<cruiser*> chosen;
  selected_floaters(&doc->children, false, &chosen);
  if (std::find(chosen.begin(), chosen.end(), current) == chosen.end()) {
    chosen.push_back(current);
    if (ListLinks* children = child_list(current); children != nullptr)
      selected_floaters(children, true, &chosen);
  }
  const bool shapes = current->kind == kFloaterShape ||
                      (current->kind == kFloaterGroup && group_has_only_shapes(current));
  const bool pixels =
      (current->kind == kFloaterPixel && static_cast<layer*>(current)->reference_kind == 0) ||
      (current->kind == kFloaterGroup && group_has_only_pixel_layers(current));
  if (shapes) {
    // About the mean centre of the selected shapes and groups.
    double x = 0, y = 0;
    if (mean_shape_centre(chosen, &x, &y)) {
      t.turn.from_x = t.turn.to_x = x;
      t.turn.from_y = t.turn.to_y = y;
    }
  } else {
    const QDRect b = current->bounds;
    const int32_t centre_x = ((b.left + b.right) * 65536) / 2;
    const int32_t centre_y = ((b.top + b.bottom) * 65536) / 2;
    t.turn.from_x = t.turn.to_x = centre_x;
    t.turn.from_y = t.turn.to_y = centre_y;
  }
  Status done =
      t.entry != nullptr ? Status::success() : Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  for (cruiser* f : chosen) {
    if (!done.ok()) break;
    if (shapes && f->kind == kFloaterShape)
      turn_shape(static_cast<shape*>(f), t.turn);
    else if (pixels && f->kind == kFloaterPixel && static_cast<layer*>(f)->reference_kind == 0)
      done = turn_pixel_layer(t, static_cast<layer*>(f));
  }
  if (!done.ok()) {
    undo_command(true);
  } else {
    MarkDocumentChanged(doc, true);
    finish_undo_entry();
    rebuild_channel_list();
    document_layout_changed(doc);
  }
  restore_script_recording(recording);
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void record_rotation(bool document) {
  using namespace rotate_document_detail;
  uint8_t record[kRotateRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(document ? bw::scriptcore::kRecordCanvasRotate
                                                    : bw::scriptcore::kRecordRotate));
  bw::platform::StoreBE32(record + 4, uint32_t(kRotateRecordBytes));
  bw::platform::StoreBE32(record + 8, std::bit_cast<uint32_t>(rotation_angle()));
  WriteScriptField(record, kRotateRecordBytes, bw::scriptcore::kSwapRaw);
}

void register_rotate_commands() {
  using namespace rotate_document_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  bw::scriptcore::register_script_command_decl(kCanvasRotateDecl);
  bw::scriptcore::register_script_command_decl(kRotateDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "rotate_canvas_by", [](const EffectArguments& a) {
        const double degrees = a.count > 0 ? a.values[0] : 0.0;
        const bool confirm = a.count > 1 && a.values[1] != 0;
        const Status done = rotate_document(degrees, confirm);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "run_rotate_canvas_dialog", [](const EffectArguments&) {
        const Status done = run_rotate_canvas_dialog();
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
  // The half turn is the two flips before it; this only records it, so it
  // plays back as an exact half turn.
  Quarn::Brushwerk::Menus::register_effect_entry_point("record_rotate_180",
                                                       [](const EffectArguments&) {
                                                         set_rotation_angle(180.0f);
                                                         record_rotation(true);
                                                         return EntryOutcome::kDone;
                                                       });
}

}  // namespace fximage
