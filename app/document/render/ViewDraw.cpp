#include "app/document/render/ViewDraw.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "BrushEngine/dabs/BristleTeam.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/ToolModes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/render/ViewRows.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/DialogEffectSeams.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selectionops/ChannelDisplay.h"
#include "app/document/view/BrushGhost.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "platform/os/threads.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

constexpr int16_t kTextToolIds[] = {15, 16, 18, 19};

struct BandBuffer {
  std::unique_ptr<uint32_t[]> pixels;
};

BandBuffer& band_buffer() {
  static BandBuffer b;
  return b;
}

uint32_t* ensure_band() {
  BandBuffer& b = band_buffer();
  if (!b.pixels) {
    EnsureTileMemory(GetTileManager(), int64_t(kBandPixels) * 4);
    b.pixels.reset(new (std::nothrow) uint32_t[size_t(kBandPixels)]);
  }
  return b.pixels.get();
}

bool& auto_painting_flag() {
  static bool active = false;
  return active;
}

// Mixes the tracing composite into the band: Q x tracing + (1 - Q) x band
// per byte; at exactly 0.5 the bitwise average.
void mix_tracing(uint32_t* band, const uint32_t* trace, int64_t n, float q) {
  if (q == 0.5f) {
    for (int64_t i = 0; i < n; ++i)
      band[i] = ((band[i] >> 1) & 0x7F7F7F7Fu) + ((trace[i] >> 1) & 0x7F7F7F7Fu);
    return;
  }
  q = std::clamp(q, 0.0f, 1.0f);
  for (int64_t i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
      const float t = float((trace[i] >> s) & 0xFF), b = float((band[i] >> s) & 0xFF);
      out |= uint32_t(q * t + (1.0f - q) * b + 0.5f) << s;
    }
    band[i] = out;
  }
}

bool tracing_shown(const EditArea* area, canvas* d, picture* s) {
  if (!tracing_paper_shown()) return false;
  if (!s || s == d) return false;
  const ToolModes& modes = tool_modes();
  if (!(modes.clone_type == 0 || (modes.clone_type == 1 && modes.clone_points_zero))) return false;
  if (!area->tracing_any_size && (s->width != d->width || s->height != d->height)) return false;
  if (picture_globals().current_pattern == s) return false;
  return true;
}

// Fewest view rows a thread is given for the impasto shading, and the rows
// the team takes at a time.
constexpr int32_t kShadeRowsPerThread = 8;

// Shades the call's view rows, in pieces of kShadeRowsPerThread rows taken
// in turn by whichever member of the team is free (each piece writes only
// its own band rows, and a pixel depends only on the depth and its own band
// pixel, so any team gives the same band). A relief is seldom spread evenly
// over the view: a level piece costs a fraction of one under a ridge, and
// equal shares of the rows left the team waiting for the share with the
// strokes.
void shade_rows(const ViewRowsCall& call) {
  const int32_t rows = call.span.bottom - call.span.top;
  int threads =
      omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  threads = std::max(1, std::min(threads, rows / kShadeRowsPerThread));
  if (threads == 1) {
    draw_view_rows(call);
    return;
  }
  // The jobs go to the engine's standing helpers; the calling thread waits
  // only for pieces begun.
  struct Slices {
    const ViewRowsCall* call;
    int32_t rows, threads, pieces;
    std::atomic<int32_t> next{0};
    static void run(void* user, int32_t t, int32_t) {
      auto& w = *static_cast<Slices*>(user);
      if (t >= w.threads) return;  // (nothing to apply)
      const ViewRowsCall& call = *w.call;
      const fixed_xform& to_picture = call.to_picture;
      for (int32_t k = w.next.fetch_add(1, std::memory_order_relaxed); k < w.pieces;
           k = w.next.fetch_add(1, std::memory_order_relaxed)) {
        const int32_t r0 = k * kShadeRowsPerThread;
        const int32_t r1 = std::min(w.rows, r0 + kShadeRowsPerThread);
        ViewRowsCall part = call;
        part.span.top = int16_t(call.span.top + r0);
        part.span.bottom = int16_t(call.span.top + r1);
        // The position steps as the row loop steps it from the span's top.
        part.position.x = static_cast<int32_t>(call.position.x + int64_t(r0) * to_picture.c);
        part.position.y = static_cast<int32_t>(call.position.y + int64_t(r0) * to_picture.d);
        draw_view_rows(part);
      }
    }
  };
  Slices slices{&call, rows, threads, (rows + kShadeRowsPerThread - 1) / kShadeRowsPerThread};
  bristle_team::run_judged_jobs(threads, &Slices::run, &slices);
}

// Fewest band pixels worth a thread of the team when a band is copied to
// the window surface: a refresh of a few thousand pixels is copied sooner by
// the calling thread than by a team woken for it.
constexpr int64_t kBlitPixelsPerThread = 131072;

// Copies the band to the window surface. A large band (a whole view, on the
// calling thread about a third of a millisecond for a window of a million
// pixels) has its rows copied by the team into the surface's pixels, each
// thread its own rows, and its last row through the surface's own copy,
// which clips it the same way and counts the band as one blit. A new
// window's surface is filled by the same team, each thread its share of the
// surface's rows around what it copies (a few megabytes to fill and fault
// in, which the first blit would do alone). Any team gives the same pixels.
void blit_band(bw::platform::Surface* surface, const uint32_t* band, int32_t width,
               const QDRect& r) {
  const int32_t rows = r.bottom - r.top;
  int threads =
      omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  threads = int(std::min<int64_t>(threads, int64_t(rows) * width / kBlitPixelsPerThread));
  int32_t x0 = std::max<int32_t>(r.left, 0), y0 = std::max<int32_t>(r.top, 0);
  int32_t x1 = std::min<int32_t>(r.right, surface->width());
  int32_t y1 = std::min<int32_t>(r.bottom, surface->height());
  if (int32_t clip[4]; surface->GetClip(clip)) {
    x0 = std::max(x0, clip[0]);
    y0 = std::max(y0, clip[1]);
    x1 = std::min(x1, clip[2]);
    y1 = std::min(y1, clip[3]);
  }
  if (threads < 2 || x1 <= x0 || y1 - y0 < 2 * threads) {
    surface->Blit(band, width * 4, r.left, r.top, width, rows);
    return;
  }
  struct Slices {
    const uint32_t* from;  // band pixel (x0, y0)
    uint32_t* to;          // surface pixel (0, 0)
    int32_t from_stride, to_stride, x0, x1, y0, last, threads;
    // Whether the surface was unfilled: then the team's rows are all of the
    // surface's, and each is filled around what it copies.
    bool fill_around;
    int32_t surface_rows;
    uint32_t fill;
    static void run(void* user, int32_t t, int32_t) {
      const Slices& w = *static_cast<const Slices*>(user);
      if (t >= w.threads) return;  // (nothing to apply)
      const int32_t first = w.fill_around ? 0 : w.y0;
      const int32_t span = (w.fill_around ? w.surface_rows : w.last) - first;
      const int32_t r0 = first + int32_t(int64_t(span) * t / w.threads);
      const int32_t r1 = first + int32_t(int64_t(span) * (t + 1) / w.threads);
      for (int32_t y = r0; y < r1; ++y) {
        uint32_t* row = w.to + int64_t(y) * w.to_stride;
        const bool copied = y >= w.y0 && y < w.last;
        if (w.fill_around) {
          std::fill(row, row + (copied ? w.x0 : w.to_stride), w.fill);
          if (copied) std::fill(row + w.x1, row + w.to_stride, w.fill);
        }
        if (copied)
          std::memcpy(row + w.x0, w.from + int64_t(y - w.y0) * w.from_stride,
                      size_t(w.x1 - w.x0) * 4);
      }
    }
  };
  bool unfilled = false;
  uint32_t* pixels = surface->pixels_to_write(&unfilled);
  const int32_t last = y1 - 1;
  Slices slices{band + int64_t(y0 - r.top) * width + (x0 - r.left),
                pixels,
                width,
                surface->width(),
                x0,
                x1,
                y0,
                last,
                threads,
                unfilled,
                surface->height(),
                surface->fill_colour()};
  bristle_team::run_judged_jobs(threads, &Slices::run, &slices);
  surface->Blit(band + int64_t(last - r.top) * width, width * 4, r.left, last, width, 1);
}

// Step 10.2: the impasto lighting of one band.
bool shade_band(canvas* d, uint32_t* band, const QDRect& band_rect, uint32_t* depth,
                int64_t depth_capacity, bool failed, const ImpastoShading& shading) {
  const ViewTransformPair& xf = d->view_transform;
  QDRect pr =
      qd_rect_intersect(view_rect_to_picture(xf, band_rect), QDRect{0, 0, d->height, d->width});
  if (qd_rect_empty(pr)) return failed;
  pr.top = int16_t(std::max(0, pr.top - 1));
  pr.left = int16_t(std::max(0, pr.left - 1));
  const int32_t width = pr.right - pr.left;
  const int32_t rows = int32_t(std::min<int64_t>(depth_capacity / width, 0x7FFF));
  if (rows < 2) return failed;
  ViewTransformPair identity;
  const int32_t unit[4] = {0x10000, 0, 0, 0x10000};
  set_view_transform(&identity, LongPoint{0, 0}, LongPoint{0, 0}, 0x10000, unit);
  for (int32_t y = pr.top; y + 1 < pr.bottom; y += rows - 1) {
    const QDRect chunk{int16_t(y), pr.left, int16_t(std::min<int32_t>(y + rows, pr.bottom)),
                       pr.right};
    if (RenderCanvasDepthUpdate(d, depth, chunk, identity, failed, nullptr, d)) failed = true;
    const QDRect inner{int16_t(chunk.top + 1), int16_t(chunk.left + 1), chunk.bottom, chunk.right};
    if (qd_rect_empty(inner)) continue;
    const QDRect view = qd_rect_intersect(picture_rect_to_view(xf, inner), band_rect);
    if (qd_rect_empty(view)) continue;
    ViewRowsCall call;
    call.mode = kViewImpasto;
    call.to_picture = xf.to_picture;
    call.span = view;
    call.position = view_point_to_picture(xf, QDPoint{view.top, view.left});
    call.source = depth + width + 1;  // second row, second column
    call.origin = QDPoint{inner.top, inner.left};
    call.row_length = width;
    call.source_rows = inner.bottom - inner.top;
    call.clip = QDRect{0, 0, int16_t(inner.bottom - inner.top), int16_t(inner.right - inner.left)};
    call.band = band;
    call.band_rect = band_rect;
    call.shading = &shading;
    call.view_scale = 0x10000;
    shade_rows(call);
  }
  return failed;
}

// The current floater's layer mask is the selected channel, visible, and
// its recorded rectangle differs from the floater's bounds: the whole
// picture is drawn.
bool whole_picture_for_mask(canvas* d) {
  cruiser* f = d->current_floater;
  if (!f) return false;
  LayerMask* mask = active_layer_mask(f);
  ChannelEntryView entry;
  QDRect recorded;
  if (!mask || mask != selected_display_channel(d) || !channel_entry_view(mask, &entry) ||
      !entry.visible || !mask_recorded_rect(mask, &recorded)) {
    return false;
  }
  const QDRect& b = f->bounds;
  return recorded.top != b.top || recorded.left != b.left || recorded.bottom != b.bottom ||
         recorded.right != b.right;
}

void draw_live_text(canvas* d, uint32_t* band, const QDRect& band_rect) {
  const int16_t tool = get_current_tool_id();
  if (std::find(std::begin(kTextToolIds), std::end(kTextToolIds), tool) == std::end(kTextToolIds)) {
    return;
  }
  const QDRect pr = view_band_to_picture(d->view_transform, band_rect);
  const CompositeGlobals& g = composite_globals();
  LayerIterator it;
  layer_iter_init(&it, &d->children, true, true);
  while (cruiser* f = layer_iter_next(&it)) {
    if ((f->flags & kFloaterHidden) || f->kind != kFloaterText || !f->selected) continue;
    auto* t = dynamic_cast<text_cruiser*>(f);
    if (!t || !t->text_attributes) continue;
    QDRect bounds = f->bounds;
    bounds =
        QDRect{int16_t(bounds.top + g.drag_offset_v), int16_t(bounds.left + g.drag_offset_h),
               int16_t(bounds.bottom + g.drag_offset_v), int16_t(bounds.right + g.drag_offset_h)};
    if (!qd_rects_intersect(bounds, pr)) continue;
    fixed_xform xf = d->view_transform.to_view;
    fixed_xform_offset_dest(
        &xf, LongPoint{-int32_t(band_rect.left) * 0x10000, -int32_t(band_rect.top) * 0x10000});
    fixed_xform_offset_origin(
        &xf, LongPoint{-int32_t(g.drag_offset_h) * 0x10000, -int32_t(g.drag_offset_v) * 0x10000});
    text_kind().draw_live(f, xf, band, int16_t(band_rect.bottom - band_rect.top),
                          int16_t(band_rect.right - band_rect.left));
  }
}

}  // namespace

PendingViewUpdates& pending_view_updates() {
  static PendingViewUpdates p;
  return p;
}
void reset_pending_view_updates_for_tests() {
  pending_view_updates() = PendingViewUpdates();
  auto_painting_flag() = false;
}

bool auto_painting_active() {
  return auto_painting_flag();
}
void set_auto_painting_active(bool active) {
  auto_painting_flag() = active;
}

void free_view_band() {
  band_buffer().pixels.reset();
}
bool view_band_allocated() {
  return band_buffer().pixels != nullptr;
}

bool merge_view_update_rect(canvas* p, const QDRect* rect, const void* region) {
  if (!p || !p->edit_area) return false;
  PendingViewUpdates& list = pending_view_updates();
  if (kViewSystemVersion >= 0x1060 && rect) {
    if (int32_t(list.rects.size()) < kPendingRectLimit && list.merges < kPendingMergeLimit &&
        auto_painting_active()) {
      QDRect u = *rect;
      bool merged = false;
      for (;;) {
        auto hit = std::find_if(list.rects.begin(), list.rects.end(),
                                [&](const QDRect& r) { return qd_rects_intersect(r, u); });
        if (hit == list.rects.end()) break;
        u = qd_rect_union(u, *hit);
        list.rects.erase(hit);
        ++list.merges;
        merged = true;
      }
      if (!merged || !list.rects.empty()) {
        list.rects.push_back(u);
        return false;
      }
      list.merges = 0;
      return draw_picture_view(p->edit_area, &u, region);
    }
    QDRect u = *rect;
    for (const QDRect& r : list.rects) u = qd_rect_union(u, r);
    list.rects.clear();
    list.merges = 0;
    return draw_picture_view(p->edit_area, &u, region);
  }
  list.rects.clear();
  list.merges = 0;
  return draw_picture_view(p->edit_area, rect, region);
}

bool flush_pending_view_updates(canvas* p) {
  PendingViewUpdates& list = pending_view_updates();
  if (list.rects.empty()) return false;
  QDRect u = list.rects.front();
  for (const QDRect& r : list.rects) u = qd_rect_union(u, r);
  list.rects.clear();
  list.merges = 0;
  if (!p || !p->edit_area) return false;
  return draw_picture_view(p->edit_area, &u, nullptr);
}

namespace {

// What a redraw lays over the picture, taken once before it starts.
struct ViewDrawLayers {
  bool autopaint = false;
  bool tracing = false;
  picture* source = nullptr;
  void (*toggle_marker)(EditArea*) = nullptr;
  bool marker = false;
  bool impasto = false;
  ImpastoShading shading;
};

// 1-5. Auto-painting, tracing source, tracing paper and impasto; the
// clone-source marker is taken off, to be put back by the caller.
void take_view_draw_layers(EditArea* area, canvas* d, ViewDrawLayers* out) {
  ViewDrawLayers& v = *out;
  v.autopaint = auto_painting_active();
  if (tracing_paper_shown() && d->flattened_copy_dirty) rebuild_flattened_copy(d);
  v.source = d->flattened_copy ? d->flattened_copy : picture_globals().clone_source;
  v.tracing = tracing_shown(area, d, v.source);
  // The clone-source marker is taken off while the area is redrawn.
  v.toggle_marker = document_dialog_effect_services().toggle_clone_marker;
  v.marker = v.source && v.source == picture_globals().clone_source && area->clone_marker_shown &&
             v.toggle_marker;
  if (v.marker) v.toggle_marker(area);
  v.impasto = !v.tracing && d->depth_plane.IsValid() && d->emap && d->impasto_shown &&
              document_wet_media_services().impasto_shading &&
              document_wet_media_services().impasto_shading(d, &v.shading) && v.shading.shade;
}

// 6-7. The picture rectangle (dynamic layers brought up to date) and the
// view rectangle it covers.
QDRect view_rect_to_draw(EditArea* area, canvas* d, const QDRect* rect) {
  const QDRect whole{0, 0, d->height, d->width};
  QDRect pr = rect ? *rect : whole;
  if (rect && whole_picture_for_mask(d)) pr = whole;
  picture_rect_updating(d, pr);
  const GridSettings& grid = grid_settings();
  if (grid.shown && grid.perspective && perspective_grid_settings().horizon_shown)
    return d->view_bounds;
  QDRect shown = area->visible;
  // A window as large as a big picture at 100 % reaches past the desktop,
  // and its surface holds only what the desktop can show (a move that shows
  // more makes it again and draws the window whole): bands beyond the
  // surface would be rendered, shaded and thrown away.
  if (area->surface != nullptr)
    shown = qd_rect_intersect(
        shown, QDRect{0, 0, int16_t(std::min<int32_t>(area->surface->height(), INT16_MAX)),
                      int16_t(std::min<int32_t>(area->surface->width(), INT16_MAX))});
  if (rect)
    return qd_rect_intersect(corners_to_rect(picture_rect_corners_to_view(d->view_transform, pr)),
                             shown);
  return shown;
}

// 9. The visible region and the clip.
void take_visible_region(EditArea* area, bool autopaint) {
  VisibleRegion& vr = view_visible_region();
  if (!autopaint) {
    vr.everywhere = area->visible_region == nullptr;
    if (vr.everywhere)
      vr.region.set_empty();
    else
      vr.region = *area->visible_region;
  }
  const QDRect clip = area->drawing;
  if (area->surface) area->surface->SetClip(clip.left, clip.top, clip.right, clip.bottom);
}

// 8-11. The view rectangle band by band; false when there is no band buffer,
// else whether rendering failed in `failed`.
bool draw_view_bands(EditArea* area, canvas* d, const QDRect& w, const ViewDrawLayers& v,
                     const void* region, bool* failed_out) {
  // 8. The band buffer and the band height.
  uint32_t* buffer = ensure_band();
  if (!buffer) return false;
  const int32_t width = w.right - w.left;
  int64_t capacity = kBandPixels;
  if (v.impasto || v.tracing) capacity /= 2;
  int32_t band_rows =
      int32_t(std::max<int64_t>(1, std::min<int64_t>(w.bottom - w.top, capacity / width)));
  // A band's depth is read a row and a column beyond the band (and a view
  // off the pixel grid may reach one more): a band that leaves room for
  // them takes its depth in one piece at 100 % and closer, rather than a
  // large piece and a sliver of two rows.
  if (v.impasto) band_rows = std::clamp(int32_t(capacity / (width + 2)) - 2, 1, band_rows);
  uint32_t* second = buffer + capacity;
  take_visible_region(area, v.autopaint);
  bw::platform::Surface* surface = area->surface;
  bool failed = false;
  // 10. Band by band.
  for (int32_t top = w.top; top < w.bottom; top += band_rows) {
    const QDRect band{int16_t(top), w.left, int16_t(std::min<int32_t>(top + band_rows, w.bottom)),
                      w.right};
    const int64_t n = int64_t(band.bottom - band.top) * width;
    if (RenderCanvasUpdate(d, buffer, band, d->view_transform, failed, region, d)) failed = true;
    if (v.impasto) failed = shade_band(d, buffer, band, second, capacity, failed, v.shading);
    if (v.tracing) {
      if (RenderCanvasUpdate(d, second, band, d->view_transform, failed, region, v.source)) {
        failed = true;
      }
      mix_tracing(buffer, second, n, tracing_paper_opacity());
    }
    if (!v.autopaint) draw_view_overlays(area, d, buffer, band);
    draw_live_text(d, buffer, band);
    if (!failed && document_colour_management_services().match_display_rows != nullptr)
      document_colour_management_services().match_display_rows(d, buffer, size_t(width) * 4,
                                                               size_t(band.bottom - band.top));
    if (!failed && surface) blit_band(surface, buffer, width, band);
  }
  // 11. Flush and the tool's overlay.
  if (!v.autopaint) {
    if (surface && !view_flush_suppressed()) surface->Flush();
    notify_tool_overlay(d);
  }
  *failed_out = failed;
  return true;
}

}  // namespace

bool draw_picture_view(EditArea* area, const QDRect* rect, const void* region) {
  canvas* d = area != nullptr ? area->document : nullptr;
  if (!d) return false;
  const BrushGhostLifted ghost(area);
  ViewDrawLayers v;
  take_view_draw_layers(area, d, &v);
  const QDRect w = view_rect_to_draw(area, d, rect);
  bool failed = false;
  if (!qd_rect_empty(w) && !draw_view_bands(area, d, w, v, region, &failed)) {
    if (v.marker) v.toggle_marker(area);
    return false;
  }
  // 12. Clip wide open; guides.
  if (area->surface) area->surface->ClearClip();
  if (!v.autopaint) {
    draw_guides(area);
    draw_annotations(area);
  }
  if (v.marker) v.toggle_marker(area);
  return failed;
}

void show_memory_info() {
  int32_t numbers[4];
  GetTileStats(numbers);
  numbers[3] = static_cast<int32_t>(GetTileMemoryLimit() >> 10);
  show_alert_with_numbers(kMemoryInfoAlert, numbers, 4);
}

void notify_tool_overlay(canvas* c) {
  if (!c || !c->edit_area) return;
  if (c->tool_overlay_record && c->tool_overlay_record->draw == 0) return;
  if (auto hook = display_tool_services().draw_tool_overlay) hook(c, c->edit_area);
}

bool user_interrupt_pending() {
  bool space = false;
  if (!bw::platform::next_input_event(&space)) return false;
  if (!space) return true;
  // A space bar press interrupts only while the text tool edits a text layer.
  canvas* c = get_current_picture();
  const bool text_tool = get_current_tool_id() == 15;
  return text_tool && c && c->current_floater && c->current_floater->kind == kFloaterText;
}
