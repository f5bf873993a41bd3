#include "app/effects/image/ResizeImage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CanvasMargin.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/image/ResampleRows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/text/TextToolSettings.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/ResampleDialog.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/PicDB.h"

namespace fximage {
namespace resize_image_detail {

constexpr int16_t kProgressTable = 1;
constexpr int16_t kProgressMessage = 156;
constexpr int16_t kAlertScaleTooCloseToOne = 349;
constexpr int32_t kResizeRecordBytes = 20;
constexpr int32_t kDataSourceResized = 356;

Status out_of_memory() {
  return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
}
Status out_of_range() {
  return Status::alert(kAlertCannotResizeCanvas, kVXErrParameter);
}

double scaled_size(int32_t v, double scale) {
  return std::trunc(scale * double(v) + 0.5);
}
int16_t scaled(int32_t v, double scale) {
  return int16_t(scaled_size(v, scale));
}
bool fits(int32_t v, double scale) {
  const double n = scaled_size(v, scale);
  return n >= 1 && n <= kLargestPictureSide;
}
// A position or rectangle value: trunc(0.5 + scale x v), held to 16 bits.
int16_t scaled_position(int32_t v, double scale) {
  return int16_t(std::clamp(std::trunc(0.5 + scale * double(v)), -32768.0, 32767.0));
}
int32_t fixed_factor(double scale) {
  return int32_t(std::trunc(scale * 65536.0 + 0.5));
}

bool has_planes(const cruiser* f) {
  switch (f->kind) {
    case kFloaterGroup:
    case kFloaterShape:
    case kFloaterText:
      return false;
    default:
      return true;
  }
}

// Every size the resize makes, checked before anything changes.
bool sizes_fit(cruiser* f, double scale) {
  if (has_planes(f)) {
    const auto* p = static_cast<picture*>(f);
    if (p->colour_plane.IsValid() && (!fits(p->height, scale) || !fits(p->width, scale)))
      return false;
    for (const ListLinks* l = p->channels.next; l != nullptr && l != &p->channels; l = l->next) {
      const auto* c = static_cast<const mask_channel*>(l);
      if (c->plane.IsValid() && (!fits(c->height, scale) || !fits(c->width, scale))) return false;
    }
  }
  if (f->mask_entry != nullptr && f->mask_entry->plane.IsValid()) {
    const QDRect r = f->mask_entry->mask_rect;
    if (!fits(r.bottom - r.top, scale) || !fits(r.right - r.left, scale)) return false;
  }
  if (ListLinks* children = child_list(f); children != nullptr)
    for (ListLinks* l = children->next; l != children; l = l->next)
      if (!sizes_fit(floater_of(l), scale)) return false;
  return true;
}

// Where the old state goes: the undo entry's snapshots, or a list of our
// own that is freed when the picture is done.
struct Records {
  undo_stack_entry* entry = nullptr;  // null: no undo
  ListLinks own;
  Records() { list_init(&own); }
  ~Records() {
    while (!list_is_empty(&own)) {
      ListLinks* l = own.next;
      list_remove(l);
      free_undo_snapshot_item(reinterpret_cast<UndoSnapshotItem*>(l));
    }
  }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  void keep(UndoSnapshotItem* item) {
    ListLinks* head = entry != nullptr ? &entry->snapshots : &own;
    list_insert_after(head->previous, &item->link);
  }
};

// One plane resampled into a new one; progress runs from `base` by `step`
// a written row.
bool resample_plane(const TilePictureRef& from, const TilePictureRef& to, int16_t rows,
                    int16_t cols, int16_t new_rows, int16_t new_cols, bool smooth, bool mask,
                    float base, float step) {
  picture_row_pump in, out;
  in.picture_ref = from;
  in.height = rows;
  in.width = cols;
  out.picture_ref = to;
  out.height = new_rows;
  out.width = new_cols;
  out.progress_base = base;
  out.progress_step = step;
  TilePicture* source = from.GetPicture();
  const int8_t method = mask ? 4 : GetPictureKind(source);
  return resample_rows(smooth, rows, cols, new_rows, new_cols,
                       mask ? &read_next_mask_row : &read_next_picture_row, &in,
                       mask ? &write_next_mask_row : &write_next_picture_row, &out, false, method,
                       GetPictureRangeMin(source), GetPictureRangeMax(source)) == 0;
}

// The picture's five planes, resampled together; the old ones, its size,
// position, friskets and annotations kept in one record.
Status resize_planes(picture* p, double scale, bool watercolour, Records* records) {
  if (!p->colour_plane.IsValid()) return Status::success();
  const int16_t rows = p->height, cols = p->width;
  const int16_t new_rows = scaled(rows, scale), new_cols = scaled(cols, scale);
  TilePictureRef* live[kSavedPlaneCount] = {&p->colour_plane, &p->wet_plane, &p->depth_plane,
                                            &p->wet_paint_plane, &p->wet_paint_plane_2};
  TilePictureRef fresh[kSavedPlaneCount];
  int passes = 0;
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    if (!live[i]->IsValid()) continue;
    ++passes;
    if (!fresh[i].CreateLike(p, new_cols, new_rows, *live[i]) || !fresh[i].IsValid())
      return out_of_memory();
  }
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return out_of_memory();
  int pass = 0;
  bool done = true;
  for (int i = 0; i < kSavedPlaneCount && done; ++i) {
    if (!live[i]->IsValid()) continue;
    const float step = 1.0f / (float(passes) * float(new_rows));
    // The colour plane is always smooth; a watercolour layer's extra planes
    // hold densities and water that the cubic overshoot would disturb.
    const bool smooth = i == 0 || !watercolour;
    done = resample_plane(*live[i], fresh[i], rows, cols, new_rows, new_cols, smooth, false,
                          float(pass) / float(passes), step);
    ++pass;
  }
  // A canvas's mosaic tiles are vector data over it: they scale with it,
  // and the undo keeps them whole (the scaling does not run backwards
  // exactly).
  auto* tiled = dynamic_cast<canvas*>(p);
  if (tiled != nullptr && list_is_empty(&tiled->mosaic_lists[kMosaicTileRing]) &&
      list_is_empty(&tiled->mosaic_lists[kMosaicStyleRing]))
    tiled = nullptr;
  if (!done ||
      (!list_is_empty(&p->friskets) && !copy_frisket_list(&item->friskets, &p->friskets)) ||
      !copy_annotation_list(&item->annotations, &p->annotations) ||
      (tiled != nullptr && !copy_mosaic_rings(tiled, item->mosaic))) {
    free_undo_snapshot_item(item);
    return out_of_memory();
  }
  item->target = p;
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    item->planes[i] = *live[i];
    *live[i] = fresh[i];
  }
  item->keep_geometry_of(*p);
  item->annotations_kept = true;
  // Where the wet paint lies is found again over the resized plane, as a
  // rotation does; the old place goes back with the old planes.
  if (p->wet_paint_state != nullptr) {
    copy_wet_area(&item->wet_area, p->wet_paint_state);
    item->wet_area_kept = true;
  }
  const int32_t factor = fixed_factor(scale);
  if (auto* document = dynamic_cast<canvas*>(p); document != nullptr) {
    // The view keeps showing the same part of the picture.
    item->view_kept = true;
    item->view_centre = document->picture_centre;
    const auto by = [factor](int32_t v) { return int32_t((int64_t(v) * factor) / 65536); };
    document->picture_centre =
        LongPoint{by(document->picture_centre.x), by(document->picture_centre.y)};
    if (tiled != nullptr) {
      item->mosaic_kept = true;
      scale_mosaic(document, rows, cols, new_rows, new_cols);
    }
  }
  records->keep(item);
  p->height = new_rows;
  p->width = new_cols;
  p->content_h = scaled_position(p->content_h, scale);
  p->content_v = scaled_position(p->content_v, scale);
  if (!list_is_empty(&p->friskets))
    transform_frisket_list(&p->friskets, LongPoint{0, 0}, factor, factor, LongPoint{0, 0});
  scale_annotations(p, rows, cols, new_rows, new_cols);
  if (p->wet_paint_state != nullptr && p->wet_paint_plane.IsValid())
    wet_paint_bounds(p->wet_paint_state, p);
  return Status::success();
}

// One 8-bit channel picture (four samples a word) resampled to the new
// size; its old picture and size (and a layer mask's rectangles) kept.
Status resize_channel(mask_channel* c, int16_t rows, int16_t cols, int16_t new_rows,
                      int16_t new_cols, const QDRect* old_layer_bounds, const QDRect* old_mask_rect,
                      Records* records) {
  if (!c->plane.IsValid()) return Status::success();
  TilePictureRef fresh;
  TilePicture* old = c->plane.GetPicture();
  fresh.Create(c->owner, int16_t((new_cols + 3) / 4), new_rows, int32_t(GetPictureFillValue(old)),
               GetPictureKind(old), c->plane.Flag(), 0.0, 0.0);
  if (!fresh.IsValid()) return out_of_memory();
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return out_of_memory();
  if (!resample_plane(c->plane, fresh, rows, cols, new_rows, new_cols, true, true, 0.0f,
                      1.0f / float(new_rows))) {
    delete item;
    return out_of_memory();
  }
  item->channel = static_cast<channel_object*>(c);
  item->planes[kSavedColour] = c->plane;
  item->channel_geometry = true;
  item->channel_width = c->width;
  item->channel_height = c->height;
  if (old_layer_bounds != nullptr) item->mask_layer_bounds = *old_layer_bounds;
  if (old_mask_rect != nullptr) item->mask_rect = *old_mask_rect;
  records->keep(item);
  c->plane = fresh;
  c->width = new_cols;
  c->height = new_rows;
  return Status::success();
}

Status resize_channels(picture* p, double scale, Records* records) {
  for (ListLinks* l = p->channels.next; l != nullptr && l != &p->channels; l = l->next) {
    auto* c = static_cast<mask_channel*>(l);
    if (Status s = resize_channel(c, c->height, c->width, scaled(c->height, scale),
                                  scaled(c->width, scale), nullptr, nullptr, records);
        !s.ok())
      return s;
  }
  return Status::success();
}

// The layer mask follows its rectangles: their scaled size is the new
// picture's, so mask and rectangle always agree.
Status resize_layer_mask(cruiser* f, double scale, Records* records) {
  LayerMask* mask = f->mask_entry;
  if (mask == nullptr || !mask->plane.IsValid()) return Status::success();
  const QDRect old_bounds = mask->layer_bounds, old_rect = mask->mask_rect;
  const auto rows = int16_t(old_rect.bottom - old_rect.top);
  const auto cols = int16_t(old_rect.right - old_rect.left);
  scale_channel_rects(mask, scale, scale);
  const auto new_rows = int16_t(mask->mask_rect.bottom - mask->mask_rect.top);
  const auto new_cols = int16_t(mask->mask_rect.right - mask->mask_rect.left);
  Status s = Status::success();
  if (rows > 0 && cols > 0 && new_rows > 0 && new_cols > 0)
    s = resize_channel(mask, rows, cols, new_rows, new_cols, &old_bounds, &old_rect, records);
  if (!s.ok()) {
    mask->layer_bounds = old_bounds;
    mask->mask_rect = old_rect;
  }
  return s;
}

Status resize_floater(cruiser* f, double scale, Records* records, canvas* document);

Status resize_children(cruiser* f, double scale, Records* records, canvas* document) {
  ListLinks* children = child_list(f);
  if (children == nullptr) return Status::success();
  for (ListLinks* l = children->next; l != children; l = l->next)
    if (Status s = resize_floater(floater_of(l), scale, records, document); !s.ok()) return s;
  return Status::success();
}

Status resize_floater(cruiser* f, double scale, Records* records, canvas* document) {
  switch (f->kind) {
    case kFloaterShape: {
      auto* s = static_cast<shape*>(f);
      if (records->entry != nullptr) save_shape_outline(s);
      scale_shape_by_factor(s, fixed_factor(scale));
      return resize_layer_mask(f, scale, records);
    }
    case kFloaterText:
      scale_text_layer(static_cast<text_cruiser*>(f), float(scale));
      return resize_layer_mask(f, scale, records);
    case kFloaterGroup: {
      Status s = resize_children(f, scale, records, document);
      if (s.ok()) update_group_bounds(f);
      return s;
    }
    default:
      break;
  }
  auto* p = static_cast<picture*>(f);
  if (Status s = resize_planes(p, scale, f->kind == kFloaterWaterColour, records); !s.ok())
    return s;
  if (Status s = resize_channels(p, scale, records); !s.ok()) return s;
  if (f != document) {
    if (Status s = resize_layer_mask(f, scale, records); !s.ok()) return s;
  }
  if (Status s = resize_children(f, scale, records, document); !s.ok()) return s;
  if (f == document) {
    document->bounds = QDRect{0, 0, document->height, document->width};
    clear_canvas_to_paper_color(document);
  } else {
    f->origin_h = scaled_position(f->origin_h, scale);
    f->origin_v = scaled_position(f->origin_v, scale);
    update_layer_bounds(f, true);
  }
  return Status::success();
}

std::string progress_message() {
  return localized_string_or(kProgressTable, kProgressMessage, "Resizing").ToStdString();
}

// --- The script command --------------------------------------------------------

constexpr bw::scriptcore::ScriptField kResizeFields[] = {
    {.name = "scale",
     .type = bw::scriptcore::ScriptFieldType::kExtended,
     .minimum = 0.01,
     .maximum = 100.0,
     .refuse = true,
     .label = 231,
     .form = "%8.5f",
     .exact = true},
};

bool play_resize_image(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (size != size_t(kResizeRecordBytes)) return false;
  const double scale = bw::platform::extended_to_double(bytes + 8);
  // A stored record holds any number: only what a line can give plays.
  if (!(scale >= 0.01 && scale <= 100.0)) return false;
  const Status done = resize_image_document(scale, nullptr, false);
  if (!done.ok()) {
    if (!done.cancelled()) report_failure(done);
    return false;
  }
  record_resize_image(scale);
  return true;
}

constexpr bw::scriptcore::ScriptCommandDecl kResizeImageDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordResizeImage, kResizeFields, {.play = &play_resize_image});

}  // namespace resize_image_detail

Status scale_layer_mask(undo_stack_entry* entry, cruiser* f, double x_scale, double y_scale,
                        const QDRect& layer_bounds) {
  using namespace resize_image_detail;
  LayerMask* mask = f->mask_entry;
  if (mask == nullptr || !mask->plane.IsValid()) return Status::success();
  Records records;
  records.entry = entry;
  const QDRect old_bounds = mask->layer_bounds, old_rect = mask->mask_rect;
  const auto rows = int16_t(old_rect.bottom - old_rect.top);
  const auto cols = int16_t(old_rect.right - old_rect.left);
  scale_channel_rects(mask, x_scale, y_scale);
  mask->layer_bounds = layer_bounds;
  const auto new_rows = int16_t(mask->mask_rect.bottom - mask->mask_rect.top);
  const auto new_cols = int16_t(mask->mask_rect.right - mask->mask_rect.left);
  Status s = Status::success();
  if (rows > 0 && cols > 0 && new_rows > 0 && new_cols > 0)
    s = resize_channel(mask, rows, cols, new_rows, new_cols, &old_bounds, &old_rect, &records);
  if (!s.ok()) {
    mask->layer_bounds = old_bounds;
    mask->mask_rect = old_rect;
  }
  return s;
}

// The layers that draw themselves are turned into pixels first; false when
// the user declines (or they cannot be), with nothing changed.
bool convert_plugin_layers(ListLinks* list, bool interactive) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->kind == kFloaterPlugin) {
      const auto commit = document_plugin_host_services().commit_dynamic_layers;
      if (commit == nullptr || !confirm_commit_dynamic_layer(interactive, f->name.ToStdString()))
        return false;
      commit(f);
      if (f->kind == kFloaterPlugin) return false;
    }
    if (ListLinks* children = child_list(f); children != nullptr && !list_is_empty(children))
      if (!convert_plugin_layers(children, interactive)) return false;
  }
  return true;
}

void resize_layer_for_document(layer* l, float scale) {
  using namespace resize_image_detail;
  if (l == nullptr) return;
  canvas* document = get_current_picture();
  const bool with_undo = document != nullptr && top_undo_entry(document) != nullptr;
  if (Status s = resize_picture(l, double(scale), !with_undo); !s.ok()) report_failure(s);
}

void scale_shape_by_factor(shape* s, int32_t factor) {
  // A block without the closing copy after the last record is never
  // written past its end.
  if (s == nullptr || !shape_has_points(s)) return;
  const bool locked = lock_layer_update(s);
  ShapeOutlinePoint* points = shape_points(s);
  const auto by = [factor](int32_t v) { return int32_t((int64_t(v) * factor) / 65536); };
  for (int16_t i = 0; i < s->point_count; ++i) {
    ShapeOutlinePoint& r = points[i];
    r.x = by(r.x);
    r.y = by(r.y);
    r.c1x = by(r.c1x);
    r.c1y = by(r.c1y);
    r.c2x = by(r.c2x);
    r.c2y = by(r.c2y);
  }
  rewrite_closing_copy(s);
  unlock_layer_update(s, locked);
  compute_shape_bounds(s);
}

QDRect scale_selection_rect(const QDRect& r, double scale, int16_t height, int16_t width) {
  const auto down = [scale](int16_t v) { return std::trunc(scale * v); };
  const auto up = [scale](int16_t v) { return std::trunc(scale * v + 0.5); };
  const double top = std::max(0.0, down(r.top) - 2), left = std::max(0.0, down(r.left) - 2);
  const double bottom = std::min(double(height), up(r.bottom) + 2);
  const double right = std::min(double(width), up(r.right) + 2);
  return QDRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

Status resize_picture(picture* p, double scale, bool no_undo) {
  using namespace resize_image_detail;
  if (p == nullptr || !(scale > 0) || !std::isfinite(scale))
    return Status::alert(kAlertCannotResizeCanvas, kVXErrParameter);
  if (!sizes_fit(p, scale)) return out_of_range();
  Records records;
  auto* document = dynamic_cast<canvas*>(p);
  if (!no_undo) {
    canvas* owner = document != nullptr ? document : get_current_picture();
    records.entry = owner != nullptr ? top_undo_entry(owner) : nullptr;
    if (records.entry == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrGeneral);
  }
  begin_progress(progress_message());
  Status s = resize_floater(p, scale, &records, document);
  end_progress();
  return s;
}

Status resize_image_document(double scale, const float* resolution_before, bool interactive) {
  using namespace resize_image_detail;
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::alert(kAlertCannotResizeCanvas, kVXErrNotFound);
  if (!(scale > 0) || !std::isfinite(scale) || !sizes_fit(document, scale)) return out_of_range();
  if (!convert_plugin_layers(&document->children, interactive))
    return Status::from_code(kVXErrUserCancelled);
  const float resolution = resolution_before != nullptr ? *resolution_before : document->resolution;
  const bool changed = document->change_marker.changed != 0;
  const bool recording = suspend_script_recording();
  if (auto* tool = Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool(); tool != nullptr)
    tool->CommitPending();
  deselect_layer(document, false);
  if (ChannelSelection* channels = channel_state(document);
      channels != nullptr && !list_is_empty(&channels->entries))
    select_channel(document, channel_entry_of(channels->entries.next));
  deselect_document(document);
  if (!push_undo_entry(document, kUndoResize, bw::scriptcore::kRecordResizeImage, false)) {
    restore_script_recording(recording);
    return out_of_memory();
  }
  if (undo_stack_entry* e = top_undo_entry(document); e != nullptr)
    e->saved_resolution = resolution;
  Status done = resize_picture(document, scale, false);
  if (!done.ok()) {
    // Whatever was resized goes back, and no undo step is left for it.
    undo_command(true);
    document->resolution = resolution;
    MarkDocumentChanged(document, changed);
  } else {
    MarkDocumentChanged(document, true);
    if (document->has_marquee != 0 || document->selection_active != 0)
      document->marquee_rect =
          scale_selection_rect(document->marquee_rect, scale, document->height, document->width);
    finish_undo_entry();
    rebuild_channel_list();
    document_layout_changed(document);
  }
  restore_script_recording(recording);
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void record_resize_image(double scale) {
  uint8_t record[resize_image_detail::kResizeRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(bw::scriptcore::kRecordResizeImage));
  bw::platform::StoreBE32(record + 4, uint32_t(resize_image_detail::kResizeRecordBytes));
  bw::platform::double_to_extended(scale, record + 8);
  WriteScriptField(record, resize_image_detail::kResizeRecordBytes, bw::scriptcore::kSwapRaw);
}

Status apply_resize_choice(const ResizeChoice& choice) {
  using namespace resize_image_detail;
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::alert(kAlertCannotResizeCanvas, kVXErrNotFound);
  if (choice.width < 1 || choice.height < 1 || choice.width > kLargestPictureSide ||
      choice.height > kLargestPictureSide || !(choice.resolution > 0))
    return out_of_range();
  const float before = document->resolution;
  if (choice.size_unit != 7) {
    document->resolution_settings[1] = choice.size_unit;
    document->resolution_settings[2] = choice.size_unit;
  }
  document->resolution_settings[3] = choice.resolution_unit;
  if (float(choice.resolution) != document->resolution) {
    document->resolution = float(choice.resolution);
    MarkDocumentChanged(document, true);
    refresh_text_layers_after_resolution_change(document);
    Quarn::Brushwerk::Menus::update_menus();
  }
  const double scale = choice.keep_pixels
                           ? 1.0
                           : std::sqrt((double(choice.width) * double(choice.height)) /
                                       (double(document->width) * double(document->height)));
  Status done = Status::success();
  if (scale <= 0.999 || scale >= 1.001) {
    done = resize_image_document(scale, &before, true);
    if (done.ok())
      record_resize_image(scale);
    else
      document->resolution = before;
  } else if (scale != 1.0) {
    show_alert(kAlertScaleTooCloseToOne);
  } else if (before != document->resolution) {
    // Only the resolution changed: an undo step of its own restores it.
    if (push_undo_entry(document, kUndoResolution, bw::scriptcore::kRecordResizeImage, false)) {
      if (undo_stack_entry* e = top_undo_entry(document); e != nullptr)
        e->saved_resolution = before;
      finish_undo_entry();
    }
  }
  notify_data_source_flag(kDataSourceResized, false);
  return done;
}

void show_resize_image_dialog() {
  ResampleDialogResult result;
  if (!RunResampleDialog(result)) return;
  const ResizeChoice choice{result.width,    result.height,         result.resolution,
                            result.sizeUnit, result.resolutionUnit, result.constrain};
  if (Status done = apply_resize_choice(choice); !done.ok() && !done.cancelled()) show_status(done);
}

void register_resize_image() {
  using namespace resize_image_detail;
  bw::scriptcore::register_script_command_decl(kResizeImageDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "resize_image_command", [](const Quarn::Brushwerk::Menus::EffectArguments&) {
        show_resize_image_dialog();
        return Quarn::Brushwerk::Menus::EntryOutcome::kDone;
      });
}

}  // namespace fximage
