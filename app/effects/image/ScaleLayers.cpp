#include "app/effects/image/ScaleLayers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/image/ResampleRows.h"
#include "app/effects/image/ResizeImage.h"
#include "app/effects/image/RotateDocument.h"
#include "app/menus/CommandConditions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace scale_layers_detail {

constexpr int32_t kScaleRecordBytes = 16;
constexpr int16_t kProgressTable = 1;
constexpr int16_t kProgressMessage = 189;

int32_t scaled_side(int32_t v, double f) {
  return int32_t(std::trunc(double(v) * f + 0.5));
}
bool side_fits(int32_t v) {
  return v >= 1 && v <= kLargestPictureSide;
}

bool is_pixel_layer(const cruiser* f) {
  return f->kind == kFloaterPixel && static_cast<const layer*>(f)->reference_kind == 0;
}

// One plane resampled from the source's content rectangle into the
// result's, smoothly; its value range clamps the numeric kinds.
bool resample_plane(const TilePictureRef& from, const TilePictureRef& to, const picture* src,
                    const picture* dst, int32_t rows, int32_t cols, int32_t new_rows,
                    int32_t new_cols, float base, float step) {
  TilePicture* model = from.GetPicture();
  picture_row_pump in, out;
  in.picture_ref = from;
  in.height = int16_t(rows);
  in.width = int16_t(cols);
  in.left = src->content_h;
  in.top = src->content_v;
  out.picture_ref = to;
  out.height = int16_t(new_rows);
  out.width = int16_t(new_cols);
  out.left = dst->content_h;
  out.top = dst->content_v;
  out.progress_base = base;
  out.progress_step = step;
  return resample_rows(true, int16_t(rows), int16_t(cols), int16_t(new_rows), int16_t(new_cols),
                       &read_next_picture_row, &in, &write_next_picture_row, &out, false,
                       GetPictureKind(model), GetPictureRangeMin(model),
                       GetPictureRangeMax(model)) == 0;
}

// The layer's content resampled into a new layer of the scaled size about
// the same centre; its placement is the caller's.
Result<layer*> scale_layer_by_resampling(layer* l, double fx, double fy) {
  const QDRect b = l->bounds;
  const int32_t w = b.right - b.left, h = b.bottom - b.top;
  const int32_t nw = scaled_side(w, fx), nh = scaled_side(h, fy);
  if (!side_fits(nw) || !side_fits(nh)) return Status::alert(kAlertUndoFailed, kVXErrParameter);
  l->content_h = int16_t(b.left - l->origin_h);
  l->content_v = int16_t(b.top - l->origin_v);
  const int32_t top = b.top - (nh - h) / 2, left = b.left - (nw - w) / 2;
  const QDRect r{int16_t(top), int16_t(left), int16_t(top + nh), int16_t(left + nw)};
  layer* s = new_layer_for_rect(get_current_picture(), r, kTransparentFill);
  if (s == nullptr) return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
  const auto fail = [s](Status why) -> Result<layer*> {
    release_layer(s);
    return why;
  };
  const bool depth = l->depth_plane.IsValid();
  // Dry pixels (0) would darken the wet paint they are averaged with: as
  // white without paint they blend with it as paper does. Both wet planes
  // go through such a copy (the marker methods keep theirs apart).
  const auto wet_copy_of = [&](const TilePictureRef& plane, TilePictureRef* copy) {
    copy->CreateLike(nullptr, l->width, l->height, plane);
    if (!copy->IsValid()) return false;
    std::vector<uint32_t> row(static_cast<size_t>(std::max(w, 1)));
    for (int32_t y = 0; y < h; ++y) {
      ReadPictureRow(plane.GetPicture(), l->content_v + y, l->content_h, w, row.data());
      for (uint32_t& v : row)
        if (v == 0) v = 0x00FFFFFFu;
      WritePictureRow(copy->GetPicture(), l->content_v + y, l->content_h, w, row.data());
    }
    return true;
  };
  const bool wet = l->wet_paint_plane.IsValid();
  const bool marker = l->wet_paint_plane_2.IsValid();
  TilePictureRef wet_copy, marker_copy;
  if (wet) {
    s->wet_paint_plane.CreateLike(s, s->width, s->height, l->wet_paint_plane);
    if (!s->wet_paint_plane.IsValid() || !wet_copy_of(l->wet_paint_plane, &wet_copy))
      return fail(Status::alert(kAlertUndoFailed, kVXErrNoMemory));
  }
  if (marker) {
    s->wet_paint_plane_2.CreateLike(s, s->width, s->height, l->wet_paint_plane_2);
    if (!s->wet_paint_plane_2.IsValid() || !wet_copy_of(l->wet_paint_plane_2, &marker_copy))
      return fail(Status::alert(kAlertUndoFailed, kVXErrNoMemory));
  }
  if ((wet || marker) && l->wet_paint_state != nullptr)
    s->wet_paint_state = new (std::nothrow) WetPaintRecord;
  const int32_t planes = 1 + (depth ? 1 : 0) + (wet ? 1 : 0) + (marker ? 1 : 0);
  const float step = 1.0f / float(planes * nh);
  begin_progress(localized_string_or(kProgressTable, kProgressMessage, "Scaling"));
  int32_t k = 0;
  bool done = resample_plane(l->colour_plane, s->colour_plane, l, s, h, w, nh, nw,
                             float(k++) / float(planes), step);
  if (done && depth)
    done = resample_plane(l->depth_plane, s->depth_plane, l, s, h, w, nh, nw,
                          float(k++) / float(planes), step);
  if (done && wet)
    done = resample_plane(wet_copy, s->wet_paint_plane, l, s, h, w, nh, nw,
                          float(k++) / float(planes), step);
  if (done && marker)
    done = resample_plane(marker_copy, s->wet_paint_plane_2, l, s, h, w, nh, nw,
                          float(k++) / float(planes), step);
  end_progress();
  if (!done) return fail(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
  // Where only dry paper was averaged the copy's white comes back: dry again.
  std::vector<uint32_t> wet_row(static_cast<size_t>(nw));
  for (TilePictureRef* plane : {&s->wet_paint_plane, &s->wet_paint_plane_2}) {
    if (!plane->IsValid()) continue;
    for (int32_t y = 0; y < nh; ++y) {
      ReadPictureRow(plane->GetPicture(), s->content_v + y, s->content_h, nw, wet_row.data());
      for (uint32_t& v : wet_row)
        if (v == 0x00FFFFFFu) v = 0;
      WritePictureRow(plane->GetPicture(), s->content_v + y, s->content_h, nw, wet_row.data());
    }
  }
  if (wet && s->wet_paint_state != nullptr) wet_paint_bounds(s->wet_paint_state, s);
  s->bounds = r;
  s->plane_rect =
      QDRect{s->content_v, s->content_h, int16_t(s->content_v + nh), int16_t(s->content_h + nw)};
  // The selection outline scales with the pixels, centre on centre.
  if (!list_is_empty(&l->friskets)) {
    if (!copy_frisket_list(s, l)) return fail(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
    const LongPoint from{l->content_h * 65536 + w * 32768, l->content_v * 65536 + h * 32768};
    const LongPoint to{s->content_h * 65536 + nw * 32768, s->content_v * 65536 + nh * 32768};
    transform_frisket_list(&s->friskets, from, int32_t(std::trunc(fx * 65536.0 + 0.5)),
                           int32_t(std::trunc(fy * 65536.0 + 0.5)), to);
    s->frisket_mode = l->frisket_mode;
    s->feathered = l->feathered;
    s->feather = l->feather;
  }
  return s;
}

void scale_shape(shape* s, double cx, double cy, int32_t sx, int32_t sy) {
  if (s == nullptr || !shape_has_points(s)) return;
  save_shape_outline(s);
  const bool locked = lock_layer_update(s);
  const auto by = [](int32_t v, double c, int32_t f) {
    return int32_t(std::clamp(c + std::trunc((double(v) - c) * double(f) / 65536.0), -2147483648.0,
                              2147483647.0));
  };
  ShapeOutlinePoint* points = shape_points(s);
  for (int16_t i = 0; i < s->point_count; ++i) {
    ShapeOutlinePoint& r = points[i];
    r.x = by(r.x, cx, sx);
    r.y = by(r.y, cy, sy);
    r.c1x = by(r.c1x, cx, sx);
    r.c1y = by(r.c1y, cy, sy);
    r.c2x = by(r.c2x, cx, sx);
    r.c2y = by(r.c2y, cy, sy);
  }
  rewrite_closing_copy(s);
  unlock_layer_update(s, locked);
  compute_shape_bounds(s);
}

int32_t fixed_factor(double f) {
  return int32_t(std::trunc(f * 65536.0 + 0.5));
}

Status scale_shapes(canvas* doc, const std::vector<cruiser*>& chosen, double fx, double fy) {
  // About the mean centre of the selected shapes and groups.
  double cx = 0, cy = 0;
  if (!mean_shape_centre(chosen, &cx, &cy)) return Status::success();
  if (!push_undo_entry(doc, kUndoWholePicture2, bw::scriptcore::kRecordScaleSelection, false))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  for (cruiser* f : chosen)
    if (f->kind == kFloaterShape)
      scale_shape(static_cast<shape*>(f), cx, cy, fixed_factor(fx), fixed_factor(fy));
  finish_undo_entry();
  return Status::success();
}

Status scale_pixel_layers(canvas* doc, cruiser* current, const std::vector<cruiser*>& chosen,
                          double fx, double fy) {
  std::vector<layer*> layers;
  for (cruiser* f : chosen)
    if (is_pixel_layer(f)) layers.push_back(static_cast<layer*>(f));
  // Every new size is checked before anything changes.
  for (layer* l : layers) {
    const int32_t w = l->bounds.right - l->bounds.left, h = l->bounds.bottom - l->bounds.top;
    if (w <= 0 || h <= 0) continue;
    if (!side_fits(scaled_side(w, fx)) || !side_fits(scaled_side(h, fy)))
      return Status::alert(kAlertUndoFailed, kVXErrParameter);
  }
  if (layers.empty()) return Status::success();
  const QDRect cb = current->bounds;
  const double px = fixed_midpoint(cb.left * 65536, cb.right * 65536);
  const double py = fixed_midpoint(cb.top * 65536, cb.bottom * 65536);
  if (!push_undo_entry(doc, kUndoWholePicture2, bw::scriptcore::kRecordScaleSelection, false))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  undo_stack_entry* entry = top_undo_entry(doc);
  Status done =
      entry != nullptr ? Status::success() : Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  for (layer* l : layers) {
    if (!done.ok()) break;
    const QDRect b = l->bounds;
    if (b.right <= b.left || b.bottom <= b.top) continue;
    const double cx = fixed_midpoint(b.left * 65536, b.right * 65536);
    const double cy = fixed_midpoint(b.top * 65536, b.bottom * 65536);
    const ContentOffset offset = ContentOffset::of(*l);
    Result<layer*> scaled = scale_layer_by_resampling(l, fx, fy);
    offset.put_back(l);
    if (!scaled.ok()) {
      done = scaled.status();
      break;
    }
    layer* s = scaled.value();
    // The centre scales about the current layer's; whole pixels, rounded.
    const double qx = px + std::trunc(fx * (cx - px) + 0.5);
    const double qy = py + std::trunc(fy * (cy - py) + 0.5);
    const QDRect sb = s->bounds;
    const double own_x = fixed_midpoint(sb.left * 65536, sb.right * 65536);
    const double own_y = fixed_midpoint(sb.top * 65536, sb.bottom * 65536);
    const auto dx = int16_t((int64_t(qx - own_x) + 32768) >> 16);
    const auto dy = int16_t((int64_t(qy - own_y) + 32768) >> 16);
    s->origin_h = int16_t(s->origin_h + dx);
    s->origin_v = int16_t(s->origin_v + dy);
    s->bounds = QDRect{int16_t(sb.top + dy), int16_t(sb.left + dx), int16_t(sb.bottom + dy),
                       int16_t(sb.right + dx)};
    done = replace_picture_planes(entry, l, s);
    release_layer(s);
    if (done.ok()) {
      fit_margin_layer(l);
      done = scale_layer_mask(entry, l, fx, fy, l->bounds);
    }
  }
  if (!done.ok()) {
    // What was scaled goes back, and no undo step is left for it.
    undo_command(true);
    return done;
  }
  finish_undo_entry();
  return Status::success();
}

bool play_scale_selection(const uint8_t* bytes, size_t size,
                          const bw::scriptcore::ScriptPlayback&) {
  if (size != size_t(kScaleRecordBytes)) return false;
  const float x = std::bit_cast<float>(bw::platform::LoadBE32(bytes + 8));
  const float y = std::bit_cast<float>(bw::platform::LoadBE32(bytes + 12));
  if (!(x >= kSmallestScalePercent && x <= kLargestScalePercent) ||
      !(y >= kSmallestScalePercent && y <= kLargestScalePercent))
    return false;
  const Status done = scale_selected_layers(x, y);
  if (!done.ok()) {
    if (!done.cancelled()) report_failure(done);
    return false;
  }
  record_scale_selection(x, y);
  return true;
}

constexpr bw::scriptcore::ScriptField kScaleFields[] = {
    {.name = "xfactor",
     .type = bw::scriptcore::ScriptFieldType::kFloat,
     .minimum = kSmallestScalePercent,
     .maximum = kLargestScalePercent,
     .label = 252,
     .form = "%7.2f"},
    {.name = "yfactor",
     .type = bw::scriptcore::ScriptFieldType::kFloat,
     .minimum = kSmallestScalePercent,
     .maximum = kLargestScalePercent,
     .label = 253,
     .form = "%7.2f"},
};

constexpr bw::scriptcore::ScriptCommandDecl kScaleSelectionDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordScaleSelection, kScaleFields, {.play = &play_scale_selection});

}  // namespace scale_layers_detail

Status scale_selected_layers(float x_percent, float y_percent) {
  using namespace scale_layers_detail;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return Status::from_code(kVXErrNotFound);
  cruiser* current = doc->current_floater;
  if (current == nullptr || !std::isfinite(x_percent) || !std::isfinite(y_percent))
    return Status::success();
  const double fx =
      double(std::clamp(x_percent, kSmallestScalePercent, kLargestScalePercent)) / 100;
  const double fy =
      double(std::clamp(y_percent, kSmallestScalePercent, kLargestScalePercent)) / 100;
  std::vector<cruiser*> chosen;
  selected_floaters(&doc->children, false, &chosen);
  if (std::find(chosen.begin(), chosen.end(), current) == chosen.end()) {
    chosen.push_back(current);
    if (ListLinks* children = child_list(current); children != nullptr)
      selected_floaters(children, true, &chosen);
  }
  const bool recording = suspend_script_recording();
  Status done = Status::success();
  if (current->kind == kFloaterShape ||
      (current->kind == kFloaterGroup && group_has_only_shapes(current)))
    done = scale_shapes(doc, chosen, fx, fy);
  else if (is_pixel_layer(current) ||
           (current->kind == kFloaterGroup && group_has_only_pixel_layers(current)))
    done = scale_pixel_layers(doc, current, chosen, fx, fy);
  restore_script_recording(recording);
  if (done.ok()) {
    MarkDocumentChanged(doc, true);
    rebuild_channel_list();
    document_layout_changed(doc);
  }
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void record_scale_selection(float x_percent, float y_percent) {
  using namespace scale_layers_detail;
  uint8_t record[kScaleRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(bw::scriptcore::kRecordScaleSelection));
  bw::platform::StoreBE32(record + 4, uint32_t(kScaleRecordBytes));
  bw::platform::StoreBE32(record + 8, std::bit_cast<uint32_t>(x_percent));
  bw::platform::StoreBE32(record + 12, std::bit_cast<uint32_t>(y_percent));
  WriteScriptField(record, kScaleRecordBytes, bw::scriptcore::kSwapRaw);
}

void register_scale_selection() {
  bw::scriptcore::register_script_command_decl(scale_layers_detail::kScaleSelectionDecl);
}

}  // namespace fximage
