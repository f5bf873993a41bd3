#include "app/shapes/ShapeRender.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selectionops/ShapeStroke.h"
#include "app/document/undo/UndoStack.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeStrokes.h"
#include "rip/CoverageSpans.h"
#include "rip/PicDB.h"

namespace {

constexpr int32_t kFull = 0x10000;
constexpr uint32_t kTopByte = 0xFF000000u;

bool straight(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3) {
  return (same_point(c1, p0) || same_point(c1, p3)) && (same_point(c2, p0) || same_point(c2, p3));
}

LongPoint mapped(const fixed_xform& xf, LongPoint p) {
  LongPoint out{};
  fixed_xform_point_to(xf, p, &out);
  return out;
}

struct EdgeSink {
  CScanConverterBase* converter;
  int64_t rows_bottom;  // 16.16
};

void add_line(const EdgeSink& sink, LongPoint a, LongPoint b) {
  scan_converter_add_edge(sink.converter, a.x, a.y, b.x, b.y);
}

bool add_path_edges(shape* s, const fixed_xform& xf, const EdgeSink& sink) {
  if (shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count;
    const bool open = shape_is_open(s);
    const int32_t segments = open ? n - 1 : n;
    for (int32_t i = 0; i < segments; ++i) {
      const LongPoint p0 = anchor_of(p[i]), c1 = c1_of(p[i]), c2 = c2_of(p[i]);
      const LongPoint p3 = anchor_of(p[i + 1]);
      const LongPoint m0 = mapped(xf, p0), m3 = mapped(xf, p3);
      if (straight(p0, c1, c2, p3)) {
        add_line(sink, m0, m3);
        continue;
      }
      const LongPoint m1 = mapped(xf, c1), m2 = mapped(xf, c2);
      const int32_t top = std::min({m0.y, m1.y, m2.y, m3.y});
      const int32_t bottom = std::max({m0.y, m1.y, m2.y, m3.y});
      // Rows the segment cannot reach are not flattened: its edges would be
      // dropped by the converter anyway.
      if (bottom < 0 || int64_t(top) >= sink.rows_bottom) continue;
      const int count = flatten_segment_xy(m0, m1, m2, m3, kShapeRenderTolerance);
      if (count == 0) return false;
      const LongPoint* q = flattened_points_xy();
      // The flattener's buffer is reused by the next segment, so its points
      // go to the converter now.
      for (int k = 1; k < count; ++k) add_line(sink, q[k - 1], q[k]);
    }
    if (open && n > 1) add_line(sink, mapped(xf, anchor_of(p[n - 1])), mapped(xf, anchor_of(p[0])));
  }
  bool ok = true;
  for_each_compound_member(s, [&](shape* m) { ok = add_path_edges(m, xf, sink) && ok; });
  return ok;
}

// The flattened centre lines of the shape and its members, in picture
// coordinates, for the stroker.
struct CentreLines {
  std::vector<std::vector<LongPoint>> points;
  std::vector<bool> closed;
};

bool collect_centre_lines(shape* s, CentreLines* out) {
  if (shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count;
    const bool open = shape_is_open(s);
    std::vector<LongPoint> line{anchor_of(p[0])};
    const int32_t segments = open ? n - 1 : n;
    for (int32_t i = 0; i < segments; ++i) {
      const int count = flatten_segment_xy(anchor_of(p[i]), c1_of(p[i]), c2_of(p[i]),
                                           anchor_of(p[i + 1]), kShapeRenderTolerance);
      if (count == 0) return false;
      const LongPoint* q = flattened_points_xy();
      line.insert(line.end(), q + 1, q + count);
    }
    out->points.push_back(std::move(line));
    out->closed.push_back(!open);
  }
  bool ok = true;
  for_each_compound_member(s, [&](shape* m) { ok = collect_centre_lines(m, out) && ok; });
  return ok;
}

std::vector<StrokeSubpath> subpaths_of(const CentreLines& lines) {
  std::vector<StrokeSubpath> paths;
  for (size_t i = 0; i < lines.points.size(); ++i)
    paths.push_back(
        StrokeSubpath{lines.points[i].data(), int32_t(lines.points[i].size()), lines.closed[i]});
  return paths;
}

void stroke_edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* context) {
  scan_converter_add_edge(static_cast<CScanConverterBase*>(context), x1, y1, x2, y2);
}

int32_t pass_opacity(const shape* s, bool stroke) {
  const uint16_t o = stroke ? s->stroke_opacity : s->fill_opacity;
  return o == 0xFFFF ? kFull : int32_t(o);
}

int16_t pass_method(const shape* s, bool stroke) {
  return int16_t((s->flags >> (stroke ? 26 : 20)) & 0x3F);
}

uint32_t pass_colour(const shape* s, bool stroke) {
  return (stroke ? s->stroke_colour : s->fill_colour) & 0x00FFFFFFu;
}

// One pass through `to_buffer` into the buffer, within `clip` (buffer
// coordinates, already inside the buffer).
void run_pass(shape* s, const fixed_xform& to_buffer, uint32_t* pixels, int32_t width,
              const QDRect& clip, bool stroke, bool direct, bool mask) {
  // Each pass answers to its own opacity: a transparent fill does not take
  // the stroke with it.
  const int32_t opacity = pass_opacity(s, stroke);
  if (opacity == 0) return;
  IntRect box{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
              s->outline_bounds[3]};
  if (fixed_bounds_empty(box)) return;
  fixed_xform_bbox(to_buffer, &box);
  const int64_t left = std::max<int64_t>(int64_t(box.left) >> 16, clip.left);
  const int64_t top = std::max<int64_t>(int64_t(box.top) >> 16, clip.top);
  const int64_t right = std::min<int64_t>((int64_t(box.right) + 0xFFFF) >> 16, clip.right);
  const int64_t bottom = std::min<int64_t>((int64_t(box.bottom) + 0xFFFF) >> 16, clip.bottom);
  if (right <= left || bottom <= top) return;
  const auto w = int32_t(right - left), h = int32_t(bottom - top);

  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr || !alloc_shape_work_buffers()) return;
  const uint8_t rule = (s->flags & kShapeEvenOdd) != 0 ? kScanFillEvenOdd : kScanFillNonZero;
  if (!scan_converter_begin(converter, rule, w, h)) return;
  fixed_xform xf = to_buffer;
  fixed_xform_offset_dest(&xf, LongPoint{int32_t(-left * kFull), int32_t(-top * kFull)});
  if (!stroke) {
    if (!add_shape_path_edges(s, xf, h, converter)) return;
  } else {
    CentreLines lines;
    if (!collect_centre_lines(s, &lines)) return;
    const std::vector<StrokeSubpath> paths = subpaths_of(lines);
    draw_stroke_outline(paths.data(), int32_t(paths.size()), shape_stroke_style(s), xf,
                        StrokeLineSink{&stroke_edge, converter});
  }
  ShapeSpanContext context;
  context.pixels = pixels + top * width + left;
  context.row_pixels = width;
  context.x = int32_t(left);
  context.y = int32_t(top);
  context.colour = pass_colour(s, stroke);
  context.direct = direct;
  context.mask = mask;
  context.method = pass_method(s, stroke);
  context.opacity = opacity;
  scan_converter_render(converter, &context, &shape_span_proc);
}

QDRect intersect(const QDRect& a, int32_t width, int32_t height) {
  return QDRect{int16_t(std::max<int32_t>(a.top, 0)), int16_t(std::max<int32_t>(a.left, 0)),
                int16_t(std::min<int32_t>(a.bottom, height)),
                int16_t(std::min<int32_t>(a.right, width))};
}

frisket* fill_frisket(shape* s) {
  if (!shape_has_points(s)) return nullptr;
  frisket* f = frisket_init();
  if (f == nullptr) return nullptr;
  f->name = s->name;
  f->group_level = s->group_level;
  f->flags |= (s->flags & kShapeEvenOdd) != 0 ? 0xA00A : 0xA80A;
  {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count;
    // The frisket's control-point path closes itself: the shape's closing
    // copy is not a control point of its own there.
    try {
      f->control_points.resize(size_t(n));
    } catch (const std::bad_alloc&) {
      free_frisket(f);
      return nullptr;
    }
    for (int16_t i = 0; i < n; ++i)
      f->control_points[size_t(i)] =
          ShapeControlPoint{p[i].flags, p[i].x, p[i].y, p[i].c1x, p[i].c1y, p[i].c2x, p[i].c2y};
  }
  f->opacity = kFrisketFullOpacity;
  flatten_frisket(f);
  bool members = false;
  bool ok = true;
  for_each_compound_member(s, [&](shape* m) {
    if (!ok || !shape_has_points(m)) return;
    frisket* child = fill_frisket(m);
    if (child == nullptr) {
      ok = false;
      return;
    }
    append_frisket(&f->children, child);
    members = true;
  });
  if (!ok) {
    free_frisket(f);
    return nullptr;
  }
  if (members) set_frisket_orientation(f, 0);
  compute_frisket_bounds(f);
  return f;
}

frisket* stroke_frisket(shape* s) {
  CentreLines lines;
  if (!collect_centre_lines(s, &lines) || lines.points.empty()) return nullptr;
  const std::vector<StrokeSubpath> paths = subpaths_of(lines);
  ListLinks built;
  list_init(&built);
  if (!stroke_to_friskets(paths.data(), int32_t(paths.size()), shape_stroke_style(s), &built)
           .ok()) {
    free_frisket_list(&built);
    return nullptr;
  }
  if (built.next == &built) return nullptr;
  frisket* result = nullptr;
  if (built.next->next == &built) {
    result = frisket_of(built.next);
    list_remove(result);
  } else {
    // Several sub-paths: one frisket answers for all of them.
    result = frisket_init();
    if (result == nullptr) {
      free_frisket_list(&built);
      return nullptr;
    }
    result->group = 1;
    result->name = s->name;
    result->flags |= kFrisketSelected;
    while (built.next != &built) {
      frisket* f = frisket_of(built.next);
      list_remove(f);
      append_frisket(&result->children, f);
    }
  }
  compute_frisket_bounds(result);
  return result;
}

// A new layer of the shape's rectangle holding one pass, or null.
layer* pass_layer(shape* s, bool stroke) {
  canvas* document = get_current_picture();
  layer* l = new_layer_for_rect(document, s->bounds, kTopByte);
  if (l == nullptr) return nullptr;
  l->bounds = s->bounds;
  if (!render_shape_into_layer(s, l, stroke)) {
    release_layer(l);
    return nullptr;
  }
  l->composite_method = pass_method(s, stroke);
  if (frisket* f = shape_to_frisket(s, stroke)) {
    translate_frisket(f, LongPoint{-int32_t(l->origin_h) * kFull, -int32_t(l->origin_v) * kFull});
    append_frisket(&l->friskets, f);
  }
  return l;
}

}  // namespace

void shape_span_proc(void* context, int32_t row, int32_t x, int32_t count,
                     const int32_t* coverage) {
  const auto* c = static_cast<const ShapeSpanContext*>(context);
  uint32_t* out = c->pixels + int64_t(row) * c->row_pixels + x;
  if (c->mask) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = std::clamp(coverage[i], 0, kFull);
      const uint32_t t = v == kFull ? 0u : 255u - ((uint32_t(v) >> 8) & 255u);
      if (t < (out[i] >> 24)) out[i] = (t << 24) | (out[i] & ~kTopByte);
    }
  } else if (c->direct) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = std::clamp(coverage[i], 0, kFull);
      out[i] = v == kFull ? c->colour : c->colour | ((255u - ((uint32_t(v) >> 8) & 255u)) << 24);
    }
  } else {
    blend_colour_coverage_row(c->method, c->opacity, out, c->colour, coverage, count, c->x + x,
                              c->y + row);
  }
}

bool add_shape_path_edges(shape* s, const fixed_xform& to_converter, int32_t rows,
                          CScanConverterBase* converter) {
  if (!alloc_shape_work_buffers()) return false;
  return add_path_edges(s, to_converter, EdgeSink{converter, int64_t(rows) * kFull});
}

void render_shape_pass(shape* s, const fixed_xform& to_buffer, uint32_t* pixels, int32_t width,
                       int32_t height, const QDRect& clip, bool stroke) {
  if (s == nullptr || pixels == nullptr) return;
  run_pass(s, to_buffer, pixels, width, intersect(clip, width, height), stroke, false, false);
}

void render_shape_to_buffer(shape* s, const QDRect& source, int32_t n, uint32_t* pixels,
                            int32_t width, int32_t height, const QDRect& destination, bool stroke,
                            bool direct, bool mask) {
  if (s == nullptr || pixels == nullptr || n < 1) return;
  fixed_xform xf;
  fixed_xform_identity(&xf);
  xf.a = xf.d = kFull / n;
  xf.offset_x = int32_t(int64_t(destination.left) * kFull - int64_t(source.left) * kFull / n);
  xf.offset_y = int32_t(int64_t(destination.top) * kFull - int64_t(source.top) * kFull / n);
  run_pass(s, xf, pixels, width, intersect(destination, width, height), stroke, direct, mask);
}

bool render_shape_into_layer(shape* s, layer* l, bool stroke) {
  TilePicture* plane = l->colour_plane.GetPicture();
  if (plane == nullptr) return false;
  const QDRect r = l->bounds;
  const uint32_t blank = pass_colour(s, stroke) | kTopByte;
  std::vector<uint32_t> tile;
  try {
    tile.resize(size_t(kTileWords));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Pieces follow the plane's tile grid, so each write fills one tile.
  const int32_t plane_top = r.top - l->origin_v, plane_left = r.left - l->origin_h;
  for (int32_t ty = plane_top - plane_top % kTileSize; ty < r.bottom - l->origin_v;
       ty += kTileSize) {
    for (int32_t tx = plane_left - plane_left % kTileSize; tx < r.right - l->origin_h;
         tx += kTileSize) {
      const int32_t top = std::max(ty, plane_top), left = std::max(tx, plane_left);
      const int32_t bottom = std::min<int32_t>(ty + kTileSize, r.bottom - l->origin_v);
      const int32_t right = std::min<int32_t>(tx + kTileSize, r.right - l->origin_h);
      const int32_t rows = bottom - top, cols = right - left;
      if (rows <= 0 || cols <= 0) continue;
      std::fill(tile.begin(), tile.begin() + int64_t(rows) * cols, blank);
      const QDRect source{int16_t(top + l->origin_v), int16_t(left + l->origin_h),
                          int16_t(bottom + l->origin_v), int16_t(right + l->origin_h)};
      render_shape_to_buffer(s, source, 1, tile.data(), cols, rows,
                             QDRect{0, 0, int16_t(rows), int16_t(cols)}, stroke, true, false);
      for (int32_t y = 0; y < rows; ++y)
        if (!WritePictureRow(plane, top + y, left, cols, tile.data() + int64_t(y) * cols))
          return false;
    }
  }
  l->name = s->name;
  l->layer_opacity = stroke ? s->stroke_opacity : s->fill_opacity;
  l->selected = 0;
  return true;
}

bool render_shape_layer(shape* s, layer** fill, layer** stroke) {
  *fill = nullptr;
  *stroke = nullptr;
  if (s == nullptr || s->point_count < 2) return false;
  const bool filled = (s->flags & kFloaterShapeFilled) != 0;
  const bool stroked = (s->flags & kFloaterShapeStroked) != 0 && s->stroke_width > 0;
  if (!filled && !stroked) return false;
  compute_shape_bounds(s);
  if (filled) {
    set_shape_orientation(s, 1);
    *fill = pass_layer(s, false);
    if (*fill == nullptr) return false;
  }
  if (stroked) {
    *stroke = pass_layer(s, true);
    if (*stroke == nullptr) {
      release_layer(*fill);
      *fill = nullptr;
      return false;
    }
  }
  return true;
}

frisket* shape_to_frisket(shape* s, bool stroke) {
  if (s == nullptr) return nullptr;
  return stroke ? stroke_frisket(s) : fill_frisket(s);
}

bool shape_to_selection(canvas* document, shape* s, int16_t mode, bool remove_undoably,
                        bool record) {
  if (document == nullptr || s == nullptr) return false;
  frisket* f = shape_to_frisket(s, false);
  if (f == nullptr) return false;
  // The mask is rendered from the flattened points; a curved frisket stays
  // a path and never reaches the mask.
  f->flags = uint16_t((f->flags | kFrisketActive) & ~kFrisketCurved);
  if (mode == 2) f->flags |= kFrisketInverted;
  if (record) record_incremental_selection(f, mode, selection_antialias_enabled() ? 1 : 0, false);
  invalidate_shape_layer(s);
  delete_layer(document, s, remove_undoably);
  if (!remove_undoably) release_cruiser(s);
  frisket_to_selection(document, f, mode);
  return true;
}

bool convert_shape_to_layers(shape* s) {
  if (s == nullptr || s->point_count < 2) return false;
  const bool filled = (s->flags & kFloaterShapeFilled) != 0;
  const bool stroked = (s->flags & kFloaterShapeStroked) != 0 && s->stroke_width > 0;
  if (!filled && !stroked) return false;
  canvas* document = get_current_picture();
  invalidate_shape_layer(s);
  layer* fill = nullptr;
  layer* stroke = nullptr;
  if (!render_shape_layer(s, &fill, &stroke)) return false;
  cruiser* item = fill != nullptr ? static_cast<cruiser*>(fill) : stroke;
  if (fill != nullptr && stroke != nullptr) {
    cruiser_group* group = new_layer_group();
    if (group == nullptr) {
      release_layer(fill);
      release_layer(stroke);
      return false;
    }
    group->name = s->name;
    append_child(group, fill);
    append_child(group, stroke);
    item = group;
  }
  release_layer_render_cache(s);
  item->nesting_depth = s->nesting_depth;
  ListLinks* before = s->link.previous;
  const bool selected = s->selected != 0;
  const bool was_current = document != nullptr && document->current_floater == s;
  const bool removed_for_undo = new_undo_queue_record_for_layers(s, document);
  if (!removed_for_undo) unlink_floater(s);
  list_insert_after(before, &item->link);
  new_undo_change_record_for_layers(item, document);
  if (item->kind == kFloaterGroup) update_group_bounds(item);
  if (selected) {
    item->selected = 1;
    if (document != nullptr) SetCurrentFloater(document, item);
  } else if (was_current && document != nullptr) {
    document->current_floater = nullptr;
  }
  if (document != nullptr && document->current_floater != nullptr) {
    document->current_floater->name = s->name;
    set_layer_needs_render(document->current_floater, true);
  }
  if (!removed_for_undo) release_cruiser(s);
  invalidate_floater(document, item);
  rebuild_channel_list();
  update_layer_commands(false);
  command_states_changed();
  return true;
}
