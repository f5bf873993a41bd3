#include "app/document/model/PictureCreation.h"

#include <algorithm>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/CanvasMargin.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/RowBuffers.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/paths.h"
#include "rip/PicDB.h"

namespace {

PictureError& error_slot() {
  static PictureError e = PictureError::kNone;
  return e;
}

uint32_t& paper_slot() {
  static uint32_t paper = 0x606060;
  return paper;
}

bool side_ok(int32_t side) {
  return side >= 1 && side <= kMaxPictureSide;
}

void free_picture_annotations(picture* p) {
  while (!list_is_empty(&p->annotations)) {
    ListLinks* l = p->annotations.next;
    list_remove(l);
    delete reinterpret_cast<PictureAnnotation*>(l);
  }
}

// Size, bounds and empty lists of a canvas.
void set_canvas_size(canvas* c, int16_t height, int16_t width) {
  c->height = height;
  c->width = width;
  c->bounds = QDRect{0, 0, height, width};
}

// The first channel entry of a canvas, made and selected.
void make_first_channel(canvas* c) {
  new_first_channel(c, localized_string_or(400, 22, "Canvas"));
}

void split_path(const char* path, TVXStringUTF8* name, TVXStringUTF8* folder) {
  std::string p = path != nullptr ? path : "";
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) {
    name->AssignUTF8(p.c_str());
    folder->AssignUTF8("");
  } else {
    name->AssignUTF8(p.substr(slash + 1).c_str());
    folder->AssignUTF8(p.substr(0, slash).c_str());
  }
}

canvas* fail_creation(canvas* c, PictureError why) {
  release_cruiser(c);
  set_document_cursor(kArrowCursor);
  error_slot() = why;
  return nullptr;
}

}  // namespace

PictureError last_picture_error() {
  return error_slot();
}

uint32_t current_paper_colour() {
  return paper_slot();
}
void set_current_paper_colour(uint32_t colour) {
  paper_slot() = colour;
}

// --- Canvases ---

canvas* CreatePicture(int32_t height, int32_t width, const char* path, const TilePictureRef* source,
                      uint32_t fill, bool busy_cursor) {
  error_slot() = PictureError::kNone;
  if (!side_ok(height) || !side_ok(width)) {
    error_slot() = PictureError::kBadSize;
    return nullptr;
  }
  if (busy_cursor) set_document_cursor(kBusyCursor);
  auto* c = new (std::nothrow) canvas();
  if (c == nullptr) return fail_creation(nullptr, PictureError::kOutOfMemory);
  const auto h = static_cast<int16_t>(height), w = static_cast<int16_t>(width);
  set_canvas_size(c, h, w);
  c->canvas_setting = 1;

  if (source != nullptr && source->GetPicture() != nullptr) {
    c->colour_plane.Assign(*source);
  } else {
    c->colour_plane.Create(c, w, h, static_cast<int32_t>(fill), kPixelARGB, 1, 0.0, 0.0);
  }
  if (!c->colour_plane.IsValid()) return fail_creation(c, PictureError::kOutOfMemory);

  c->is_document = 1;
  c->view_bounds = QDRect{100, 100, 300, 300};
  c->view_origin = LongPoint{200 << 16, 200 << 16};
  c->picture_centre =
      LongPoint{static_cast<int32_t>(width) << 15, static_cast<int32_t>(height) << 15};
  c->view_scale = 0x10000;
  c->view_matrix[0] = 0x10000;
  c->view_matrix[1] = 0;
  c->view_matrix[2] = 0;
  c->view_matrix[3] = 0x10000;
  canvas_view_changed(c);
  split_path(path, &c->name, &c->folder);
  c->file_name = c->name;
  c->header_values[0] = 256;
  c->header_values[1] = 7;
  c->selected = 1;
  c->resolution = kDefaultResolution;
  c->current_floater = nullptr;
  c->current_layer_options[0] = c->current_layer_options[1] = 0;
  c->current_layer_options_aux = 0;
  c->header_storage_flag = 0;
  const int16_t unit = general_unit_preference();
  c->resolution_settings[1] = unit;
  c->resolution_settings[2] = unit;
  c->resolution_settings[3] = 1;
  c->paper_colour = current_paper_colour();

  c->ruler_settings = new (std::nothrow) RulerSettings();
  c->guides = new (std::nothrow) GuideSettings();
  if (c->ruler_settings == nullptr || c->guides == nullptr)
    return fail_creation(c, PictureError::kOutOfMemory);
  make_first_channel(c);
  document_created(c);

  alloc_thread_scratch_tiles(&picture_thread_scratch());
  return c;
}

canvas* NewPicture(int32_t height, int32_t width, const char* path, uint32_t fill,
                   bool busy_cursor) {
  return CreatePicture(height, width, path, nullptr, fill, busy_cursor);
}

canvas* reset_canvas(int32_t height, int32_t width, bool force) {
  error_slot() = PictureError::kNone;
  canvas* c = get_current_picture();
  if (c == nullptr) {
    error_slot() = PictureError::kNoCanvas;
    return nullptr;
  }
  // A size the canvas cannot take changes nothing at all.
  if (!side_ok(height) || !side_ok(width)) {
    error_slot() = PictureError::kBadSize;
    return nullptr;
  }
  delete_queue_entries(&c->undo_list);
  delete_queue_entries(&c->redo_list);
  const bool resized = height != c->height || width != c->width;
  const bool rebuilt = resized || force;
  if (rebuilt) {
    c->selection_from_mask = 0;
    if (!list_is_empty(&c->friskets)) free_frisket_list(c);
    list_init(&c->friskets);
    free_picture_annotations(c);
    SetCurrentFloater(c, nullptr);
    c->current_floater = nullptr;
    while (!list_is_empty(&c->children)) {
      cruiser* f = floater_of(c->children.next);
      unlink_floater(f);
      release_cruiser(f);
    }
    free_channel_list(c);
    free_marquee_outline(c);
  }
  if (resized) {
    set_document_cursor(kBusyCursor);
    const auto h = static_cast<int16_t>(height), w = static_cast<int16_t>(width);
    TilePictureRef plane;
    if (c->colour_plane.GetPicture() != nullptr)
      plane.CreateLike(c, w, h, c->colour_plane);
    else
      plane.Create(c, w, h, 0, kPixelARGB, 1, 0.0, 0.0);
    if (!plane.IsValid()) {
      set_document_cursor(kArrowCursor);
      report_failure(Status::alert(kAlertCannotResizeCanvas));
      error_slot() = PictureError::kOutOfMemory;
      return nullptr;
    }
    c->colour_plane.Assign(plane);
    set_canvas_size(c, h, w);
    clear_canvas_to_paper_color(c);
    if (c->depth_plane.IsValid()) {
      c->depth_plane.Release();
      if (document_wet_media_services().ensure_depth_plane != nullptr)
        document_wet_media_services().ensure_depth_plane(c);
    }
    canvas_view_changed(c);
    set_document_cursor(kArrowCursor);
  }
  if (rebuilt) {
    c->canvas_setting = 1;
    list_init(&c->channels);
    make_first_channel(c);
  }
  return c;
}

// --- Layers ---

layer* init_layer_planes(layer* l, int32_t height, int32_t width, uint32_t fill) {
  // Planes round their sides up to whole tiles and keep them in 16 bits.
  if (height <= 0 || width <= 0 || height > kMaxLayerSide || width > kMaxLayerSide) {
    error_slot() = PictureError::kBadSize;
    return nullptr;
  }
  set_document_cursor(kBusyCursor);
  if (l == nullptr) {
    set_document_cursor(kArrowCursor);
    return nullptr;
  }
  l->height = static_cast<int16_t>(height);
  l->width = static_cast<int16_t>(width);
  l->is_document = 0;
  l->colour_plane.Create(l, l->width, l->height, static_cast<int32_t>(fill), kPixelARGB, 1, 0.0,
                         0.0);
  if (!l->colour_plane.IsValid()) {
    set_document_cursor(kArrowCursor);
    error_slot() = PictureError::kOutOfMemory;
    return nullptr;
  }
  l->resolution_settings[1] = 2;
  l->resolution_settings[2] = 2;
  l->resolution_settings[3] = 1;
  l->resolution = kDefaultResolution;
  set_document_cursor(kArrowCursor);
  return l;
}

static_assert(kMaxLayerSide % kTileSize == 0 && kMaxLayerSide + kTileSize > 0x7FFF);

layer* new_layer(int32_t height, int32_t width, uint32_t fill) {
  error_slot() = PictureError::kNone;
  // Planes round their sides up to whole tiles and keep them in 16 bits.
  if (height <= 0 || width <= 0 || height > kMaxLayerSide || width > kMaxLayerSide) {
    error_slot() = PictureError::kBadSize;
    return nullptr;
  }
  auto* l = new (std::nothrow) layer();
  if (l == nullptr) {
    error_slot() = PictureError::kOutOfMemory;
    return nullptr;
  }
  if (init_layer_planes(l, height, width, fill) == nullptr) {
    release_cruiser(l);
    if (error_slot() == PictureError::kNone) error_slot() = PictureError::kOutOfMemory;
    return nullptr;
  }
  return l;
}

layer* new_layer_for_rect(canvas* c, const QDRect& r, uint32_t fill) {
  if (c == nullptr) {
    layer* l = new_layer(r.bottom - r.top, r.right - r.left, fill);
    if (l != nullptr) {
      l->origin_h = r.left;
      l->origin_v = r.top;
    }
    return l;
  }
  const int32_t m = kLayerMargin;
  const int32_t top = std::min<int32_t>(r.top - m, c->bounds.top - m);
  const int32_t left = std::min<int32_t>(r.left - m, c->bounds.left - m);
  const int32_t bottom = std::max<int32_t>(r.bottom + m, c->bounds.bottom + m);
  const int32_t right = std::max<int32_t>(r.right + m, c->bounds.right + m);
  layer* l = new_layer(bottom - top, right - left, fill);
  if (l == nullptr) return nullptr;
  l->content_h = static_cast<int16_t>(r.left < 0 ? m : r.left + m);
  l->content_v = static_cast<int16_t>(r.top < 0 ? m : r.top + m);
  l->margin_layer = 1;
  TilePicture* t = l->colour_plane.GetPicture();
  l->height = static_cast<int16_t>(GetTilesDown(t) * kTileSize);
  l->width = static_cast<int16_t>(GetTilesAcross(t) * kTileSize);
  l->origin_h = static_cast<int16_t>(left);
  l->origin_v = static_cast<int16_t>(top);
  return l;
}

bool layer_content_tiles(picture* p, TileExtent* out) {
  auto extent = [](TilePictureRef& plane, uint32_t mask, TileExtent* e) {
    if (!plane.IsValid()) return false;
    return FindContentTileBounds(plane.GetPicture(), &e->first_row, &e->first_column, &e->last_row,
                                 &e->last_column, mask);
  };
  if (p == nullptr) return false;
  TileExtent colour;
  if (extent(p->colour_plane, 0xFF000000u, &colour)) {
    for (TilePictureRef* plane : {&p->depth_plane, &p->wet_paint_plane}) {
      TileExtent e;
      if (!extent(*plane, 0xFFFFFFFFu, &e)) continue;
      colour.first_row = std::min(colour.first_row, e.first_row);
      colour.first_column = std::min(colour.first_column, e.first_column);
      colour.last_row = std::max(colour.last_row, e.last_row);
      colour.last_column = std::max(colour.last_column, e.last_column);
    }
    *out = colour;
    return true;
  }
  if (p->depth_plane.IsValid()) return extent(p->depth_plane, 0xFFFFFFFFu, out);
  return extent(p->wet_paint_plane, 0xFFFFFFFFu, out);
}

void fit_margin_layer_to(layer* l, int32_t canvas_height, int32_t canvas_width) {
  if (l == nullptr || l->margin_layer == 0) return;
  if (l->kind != kFloaterPixel && l->kind != kFloaterWaterColour && l->kind != kFloaterLiquidInk)
    return;
  if (l->kind == kFloaterPixel && l->reference_kind > 0) return;
  if (!l->colour_plane.IsValid()) return;
  TilePicture* colour = l->colour_plane.GetPicture();
  const int32_t down = GetTilesDown(colour), across = GetTilesAcross(colour);
  l->content_h = static_cast<int16_t>(l->bounds.left - l->origin_h);
  l->content_v = static_cast<int16_t>(l->bounds.top - l->origin_v);

  TileExtent e;
  if (!layer_content_tiles(l, &e)) {
    // Nothing to keep, but nothing may be trimmed either.
    e.first_row = static_cast<int16_t>(down - 1);
    e.first_column = static_cast<int16_t>(across - 1);
    e.last_row = 0;
    e.last_column = 0;
  }
  const int32_t empty_below = down - e.last_row - 1;
  const int32_t empty_right = across - e.last_column - 1;
  auto near_side = [](int32_t origin, int32_t first_content) -> int32_t {
    if (origin >= -(kLayerMargin - 1)) return (origin + 289) / kTileSize;
    return -std::min<int32_t>(first_content, (-origin - kLayerMargin) / kTileSize);
  };
  auto far_side = [](int32_t reach, int32_t empty) -> int32_t {
    if (reach < kLayerMargin) return (289 - reach) / kTileSize;
    return -std::min<int32_t>(empty, (reach - kLayerMargin) / kTileSize);
  };
  const int32_t top = near_side(l->origin_v, e.first_row);
  const int32_t left = near_side(l->origin_h, e.first_column);
  const int32_t bottom = far_side(l->height + l->origin_v - canvas_height, empty_below);
  const int32_t right = far_side(l->width + l->origin_h - canvas_width, empty_right);
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
  // The sides must stay within 16-bit coordinates.
  const int32_t new_h = l->height + (top + bottom) * kTileSize;
  const int32_t new_w = l->width + (left + right) * kTileSize;
  if (new_h <= 0 || new_w <= 0 || new_h > 0x7FFF || new_w > 0x7FFF) return;
  if (!ResizeTileGrid(colour, static_cast<int16_t>(top), static_cast<int16_t>(left),
                      static_cast<int16_t>(bottom), static_cast<int16_t>(right)))
    return;
  for (TilePictureRef* plane :
       {&l->wet_plane, &l->wet_paint_plane, &l->wet_paint_plane_2, &l->depth_plane}) {
    if (plane->IsValid())
      ResizeTileGrid(plane->GetPicture(), static_cast<int16_t>(top), static_cast<int16_t>(left),
                     static_cast<int16_t>(bottom), static_cast<int16_t>(right));
  }
  l->height = static_cast<int16_t>(new_h);
  l->width = static_cast<int16_t>(new_w);
  if (top != 0 || left != 0) {
    const int32_t dt = top * kTileSize, dl = left * kTileSize;
    l->origin_h = static_cast<int16_t>(l->origin_h - dl);
    l->origin_v = static_cast<int16_t>(l->origin_v - dt);
    l->content_h = static_cast<int16_t>(l->content_h + dl);
    l->content_v = static_cast<int16_t>(l->content_v + dt);
    translate_selected_friskets(l, dl * 65536, dt * 65536);
    for (ListLinks* a = l->annotations.next; a != &l->annotations; a = a->next) {
      QDRect& r = reinterpret_cast<PictureAnnotation*>(a)->rect;
      r = QDRect{static_cast<int16_t>(r.top + dt), static_cast<int16_t>(r.left + dl),
                 static_cast<int16_t>(r.bottom + dt), static_cast<int16_t>(r.right + dl)};
    }
    QDRect& pr = l->plane_rect;
    if (pr.bottom > pr.top && pr.right > pr.left)
      pr = QDRect{static_cast<int16_t>(pr.top + dt), static_cast<int16_t>(pr.left + dl),
                  static_cast<int16_t>(pr.bottom + dt), static_cast<int16_t>(pr.right + dl)};
  }
  // The bounds stay inside the planes.
  QDRect& b = l->bounds;
  b.top = static_cast<int16_t>(std::max<int32_t>(b.top, l->origin_v));
  b.left = static_cast<int16_t>(std::max<int32_t>(b.left, l->origin_h));
  b.bottom = static_cast<int16_t>(std::min<int32_t>(b.bottom, l->origin_v + l->height));
  b.right = static_cast<int16_t>(std::min<int32_t>(b.right, l->origin_h + l->width));
}

void fit_margin_layer(layer* l) {
  canvas* c = get_current_picture();
  if (c != nullptr) fit_margin_layer_to(l, c->height, c->width);
}

bool shrink_to_content(TilePictureRef& plane, QDRect* rect, uint32_t mask) {
  if (!plane.IsValid() || rect == nullptr) return false;
  TilePicture* t = plane.GetPicture();
  const int32_t top = rect->top, left = rect->left, bottom = rect->bottom, right = rect->right;
  if (bottom <= top || right <= left) return false;
  const uint32_t fill = GetPictureFillValue(t) & mask;
  std::vector<uint32_t> buf;
  try {
    buf.resize(static_cast<size_t>(std::max(bottom - top, right - left)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto w = static_cast<int16_t>(right - left), h = static_cast<int16_t>(bottom - top);
  auto row_has = [&](int32_t y) {
    ReadPictureRow(t, y, left, w, buf.data());
    for (int16_t i = 0; i < w; ++i)
      if ((buf[static_cast<size_t>(i)] & mask) != fill) return true;
    return false;
  };
  int32_t first = top;
  while (first < bottom && !row_has(first)) ++first;
  if (first >= bottom) return false;
  int32_t last = bottom - 1;
  while (last > first && !row_has(last)) --last;
  const auto rows = static_cast<int16_t>(last - first + 1);
  auto column_has = [&](int32_t x) {
    ReadPictureColumn(t, static_cast<int16_t>(first), static_cast<int16_t>(x), rows, buf.data());
    for (int16_t i = 0; i < rows; ++i)
      if ((buf[static_cast<size_t>(i)] & mask) != fill) return true;
    return false;
  };
  int32_t l = left;
  while (l < right - 1 && !column_has(l)) ++l;
  int32_t r = right - 1;
  while (r > l && !column_has(r)) --r;
  (void)h;
  *rect = QDRect{static_cast<int16_t>(first), static_cast<int16_t>(l),
                 static_cast<int16_t>(last + 1), static_cast<int16_t>(r + 1)};
  return true;
}

void update_layer_bounds(cruiser* floater, bool keep_mask) {
  auto* l = dynamic_cast<layer*>(floater);
  if (l == nullptr) return;
  if (l->kind != kFloaterPixel && l->kind != kFloaterWaterColour && l->kind != kFloaterLiquidInk)
    return;
  if (l->is_document != 0) return;
  if (l->kind == kFloaterPixel && l->margin_layer != 0 && l->reference_kind > 0) return;
  canvas* c = get_current_picture();
  const QDRect canvas_bounds = c != nullptr ? c->bounds : QDRect{0, 0, l->height, l->width};
  if (!keep_mask) copy_layer_mask_area(l, canvas_bounds, false);

  QDRect rect{0, 0, 0, 0};
  bool found = false;
  TileExtent e;
  if (layer_content_tiles(l, &e)) {
    const QDRect tiles{
        static_cast<int16_t>(e.first_row * kTileSize),
        static_cast<int16_t>(e.first_column * kTileSize),
        static_cast<int16_t>(std::min<int32_t>((e.last_row + 1) * kTileSize, l->height)),
        static_cast<int16_t>(std::min<int32_t>((e.last_column + 1) * kTileSize, l->width))};
    rect = tiles;
    if (shrink_to_content(l->colour_plane, &rect, 0xFF000000u)) {
      found = true;
      for (TilePictureRef* plane : {&l->depth_plane, &l->wet_paint_plane}) {
        QDRect r = tiles;
        if (plane->IsValid() && shrink_to_content(*plane, &r, 0xFFFFFFFFu)) {
          rect.top = std::min(rect.top, r.top);
          rect.left = std::min(rect.left, r.left);
          rect.bottom = std::max(rect.bottom, r.bottom);
          rect.right = std::max(rect.right, r.right);
        }
      }
    } else {
      rect = tiles;
      if (l->depth_plane.IsValid()) found = shrink_to_content(l->depth_plane, &rect, 0xFFFFFFFFu);
      if (l->wet_paint_plane.IsValid()) {
        QDRect r = found ? rect : tiles;
        if (shrink_to_content(l->wet_paint_plane, &r, 0xFFFFFFFFu)) {
          rect = r;
          found = true;
        }
      }
    }
  }
  if (!found) {
    rect = QDRect{
        static_cast<int16_t>(std::max<int32_t>(canvas_bounds.top - l->origin_v, 0)),
        static_cast<int16_t>(std::max<int32_t>(canvas_bounds.left - l->origin_h, 0)),
        static_cast<int16_t>(std::min<int32_t>(canvas_bounds.bottom - l->origin_v, l->height)),
        static_cast<int16_t>(std::min<int32_t>(canvas_bounds.right - l->origin_h, l->width))};
  }
  const QDRect old = l->bounds;
  l->bounds = QDRect{static_cast<int16_t>(rect.top + l->origin_v),
                     static_cast<int16_t>(rect.left + l->origin_h),
                     static_cast<int16_t>(rect.bottom + l->origin_v),
                     static_cast<int16_t>(rect.right + l->origin_h)};
  const QDRect& now = l->bounds;
  const bool changed = old.top != now.top || old.left != now.left || old.bottom != now.bottom ||
                       old.right != now.right;
  if (changed && c != nullptr && layer_indicators_shown()) {
    picture_rect_invalidated(
        c, QDRect{std::min(old.top, now.top), std::min(old.left, now.left),
                  std::max(old.bottom, now.bottom), std::max(old.right, now.right)});
  }
  copy_layer_mask_area(l, canvas_bounds, false);
  l->mask_area_synced = 0;
}

void fill_layer_rect(layer* l, const QDRect& rect, uint32_t value, bool whole_pixels,
                     bool show_progress) {
  if (l == nullptr || !l->colour_plane.IsValid()) return;
  const int32_t top = std::max<int32_t>(rect.top, 0), left = std::max<int32_t>(rect.left, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, l->height);
  const int32_t right = std::min<int32_t>(rect.right, l->width);
  if (bottom <= top || right <= left) return;
  const auto w = static_cast<int16_t>(right - left);
  std::vector<uint32_t> row;
  std::vector<uint32_t> extra;
  try {
    row.resize(static_cast<size_t>(w));
    extra.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    return;
  }
  set_document_cursor(kBusyCursor);
  if (show_progress) begin_progress(localized_string_or(1, 47, "Filling"));
  auto fill_extra = [&](TilePictureRef& plane, uint32_t v, int32_t y) {
    if (!plane.IsValid()) return;
    std::fill(extra.begin(), extra.end(), v);
    WritePictureRow(plane.GetPicture(), y, left, w, extra.data());
  };
  TilePicture* colour = l->colour_plane.GetPicture();
  for (int32_t y = top; y < bottom; ++y) {
    if (whole_pixels) {
      std::fill(row.begin(), row.end(), value);
    } else {
      ReadPictureRow(colour, y, left, w, row.data());
      for (uint32_t& p : row) p = (value & 0x00FFFFFFu) + (p & 0xFF000000u);
    }
    WritePictureRow(colour, y, left, w, row.data());
    if (l->kind == kFloaterWaterColour) {
      fill_extra(l->depth_plane, 0, y);
      fill_extra(l->wet_paint_plane, 0, y);
      fill_extra(l->wet_plane, 0, y);
    } else if (l->kind == kFloaterLiquidInk) {
      fill_extra(l->depth_plane, 0xBF000000u, y);  // -0.5f: no ink
      fill_extra(l->wet_plane, 0xFF000000u, y);
    } else {
      if (l->depth_plane.IsValid())
        fill_extra(l->depth_plane, GetPictureFillValue(l->depth_plane.GetPicture()), y);
      fill_extra(l->wet_paint_plane, 0, y);
    }
    // The operation is not cancellable once started.
    if (show_progress)
      update_progress(static_cast<float>(y - top + 1) / static_cast<float>(bottom - top));
  }
  if (show_progress) end_progress();
}

bool dump_picture_planes(picture* p, const char* path, const char* heading, bool append,
                         int32_t row_limit) {
  if (p == nullptr || path == nullptr) return false;
  // The file is saved whole, an append with what it held before: a write
  // that fails leaves it as it was.
  std::string before;
  if (append && !bw::platform::ReadWholeFile(path, &before)) before.clear();
  std::ostringstream out;
  out << before << (heading != nullptr ? heading : "") << '\n';
  struct Labelled {
    TilePictureRef* plane;
    const char* label;
  };
  for (const Labelled& pl : {Labelled{&p->colour_plane, "pd"}, Labelled{&p->wet_paint_plane, "fd"},
                             Labelled{&p->wet_plane, "wd"}, Labelled{&p->depth_plane, "dd"},
                             Labelled{&p->wet_paint_plane_2, "td"}}) {
    if (!pl.plane->IsValid()) continue;
    out << pl.label << '\n';
    std::istringstream text(DumpPictureTiles(pl.plane->GetPicture(), p->width, p->height, false));
    std::string line;
    for (int32_t n = 0; std::getline(text, line); ++n) {
      if (row_limit > 0 && n >= row_limit) break;
      out << line << '\n';
    }
  }
  const std::string text = out.str();
  return bw::platform::WriteFileAtomically(path, text.data(), text.size());
}
