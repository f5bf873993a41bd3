#include "app/document/engine/EngineHostServices.h"

#include <algorithm>
#include <new>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/compositing/UnderLayerRows.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "platform/os/seams.h"
#include "rip/LayerPixels.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

namespace {

// The engine hands back the pictures it was given as paint targets; the
// entries that take a canvas are given one.
picture* PictureOf(PaintTarget* t) {
  return static_cast<picture*>(t);
}
canvas* CanvasOf(PaintTarget* t) {
  return static_cast<canvas*>(PictureOf(t));
}

// The result of callback 2 for a null picture.
constexpr int32_t kNoPictureStatus = 0x444F433F;  // 'DOC?'
// Plane codes of callbacks 1 and 3 to 6; 6 and above name no plane.
enum : int16_t {
  kHostPlaneColour = 0,
  kHostPlaneWet = 1,
  kHostPlaneReadColour = 2,  // the colour plane again; writes refuse it
  kHostPlaneWetPaint = 3,
  kHostPlaneDepth = 4,
  kHostPlaneCanvasUnderLayer = 5,  // the canvas's colour at the layer's offset
};
// What plane 5 reads outside the canvas.
constexpr EnginePixel kOutsideCanvas = 0xFF000000u;

int32_t GetPictureSize(PaintTarget* t, int16_t* height, int16_t* width) {
  picture* p = PictureOf(t);
  if (p == nullptr) return kNoPictureStatus;
  if (height) *height = p->height;
  if (width) *width = p->width;
  return 0;
}

TilePicture* PlaneOf(picture* p, int16_t plane) {
  switch (plane) {
    case kHostPlaneColour:
    case kHostPlaneReadColour:
      return p->colour_plane.GetPicture();
    case kHostPlaneWet:
      return p->wet_plane.GetPicture();
    case kHostPlaneWetPaint:
      return p->wet_paint_plane.GetPicture();
    case kHostPlaneDepth:
      return p->depth_plane.GetPicture();
    default:
      return nullptr;
  }
}

// 1: the drop and directional-grain stamps write a dab's rectangle straight
// into the plane, past the tile procedures that save tiles: without this the
// stroke's undo entry kept nothing of what they changed.
void PreparePlaneRectForUndo(const QDRect* rect, PaintTarget* target, int16_t plane) {
  picture* p = PictureOf(target);
  const auto save_tile = engine_state().callbacks.save_tile_for_undo;
  if (rect == nullptr || p == nullptr || save_tile == nullptr) return;
  TilePicture* t = PlaneOf(p, plane);
  if (t == nullptr) return;
  const int32_t top = std::max<int32_t>(rect->top, 0), left = std::max<int32_t>(rect->left, 0);
  const int32_t bottom = std::min<int32_t>(rect->bottom, p->height);
  const int32_t right = std::min<int32_t>(rect->right, p->width);
  if (bottom <= top || right <= left) return;
  TilePicture* saved = stroke_undo_saved_plane(plane == 2 ? int16_t(0) : plane);
  const bool save = engine_stroke_save_flag();
  for (int32_t row = top / kTileSize; row <= (bottom - 1) / kTileSize; ++row)
    for (int32_t column = left / kTileSize; column <= (right - 1) / kTileSize; ++column)
      save_tile(t, int16_t(column), int16_t(row), save, saved);
}

// The stroke canvas's colour row under `count` pixels of a layer's row
// (layer coordinates); kOutsideCanvas where the canvas has no pixel.
bool CanvasRowUnder(picture* p, int16_t y, int16_t x, int16_t count, EnginePixel* buffer) {
  std::fill(buffer, buffer + count, kOutsideCanvas);
  canvas* c = CanvasOf(engine_stroke_canvas());
  if (c == nullptr) return false;
  int32_t row = y, first = x;
  if (p != static_cast<picture*>(c)) {
    row += p->origin_v;
    first += p->origin_h;
  }
  TilePicture* plane = c->colour_plane.GetPicture();
  if (plane == nullptr || row < 0 || row >= c->height) return plane != nullptr;
  const int32_t from = std::max<int32_t>(first, 0);
  const int32_t to = std::min<int32_t>(first + count, c->width);
  if (from >= to) return true;
  return ReadPictureRow(plane, row, from, to - from, buffer + (from - first));
}

bool GetPlaneRow(PaintTarget* target, int16_t plane, int16_t y, int16_t x, int16_t count,
                 EnginePixel* buffer) {
  picture* p = PictureOf(target);
  if (p == nullptr || buffer == nullptr || count <= 0) return false;
  if (plane == kHostPlaneCanvasUnderLayer) return CanvasRowUnder(p, y, x, count, buffer);
  TilePicture* t = PlaneOf(p, plane);
  if (t == nullptr) {
    // A picture without wet paint reads as no paint.
    if (plane == 3) std::fill(buffer, buffer + count, EnginePixel{0});
    return plane == 3;
  }
  return ReadPictureRowClipped(t, y, x, count, buffer);
}

bool PutPlaneRow(PaintTarget* target, int16_t plane, int16_t y, int16_t x, int16_t count,
                 const EnginePixel* buffer) {
  picture* p = PictureOf(target);
  if (p == nullptr || buffer == nullptr || count <= 0) return false;
  TilePicture* t = PlaneOf(p, plane);
  return t != nullptr && WritePictureRow(t, y, x, count, buffer);
}

bool GetPlanePixel(PaintTarget* p, int16_t plane, EnginePixel* out, int16_t column, int16_t row) {
  return out != nullptr && GetPlaneRow(p, plane, row, column, 1, out);
}

// Deep in a stroke: the tool or script that began it shows it (at once when
// nobody keeps it).
void ShowAlert(int16_t alert) {
  report_failure(Status::alert(alert));
}

// The engine hands over a layer without its document: a layer of the
// stroke belongs to the stroke's canvas (or, between strokes, the front one).
canvas* DocumentOf(picture* p) {
  if (auto* c = dynamic_cast<canvas*>(p)) return c;
  canvas* c = CanvasOf(engine_stroke_canvas());
  return c != nullptr ? c : CanvasOf(engine_front_canvas());
}

// A layer's rectangle is announced in its canvas's pixels.
// A picture that is not a canvas has no layers above its pixels.
EnginePixel SampleCompositeFixed(PaintTarget* t, int32_t x, int32_t y) {
  picture* p = PictureOf(t);
  if (auto* c = dynamic_cast<canvas*>(p)) return get_composite_pixel_fixed(c, x, y);
  const SampleLayer layer = sample_layer_of(PictureOf(p));
  return sample_layer_bilinear(&layer, x, y);
}

void InvalPictureRect(PaintTarget* t, const QDRect* rect) {
  picture* p = PictureOf(t);
  if (p == nullptr || rect == nullptr) return;
  canvas* c = DocumentOf(p);
  QDRect r = *rect;
  if (p != static_cast<picture*>(c)) {
    r.top = int16_t(r.top + p->origin_v);
    r.bottom = int16_t(r.bottom + p->origin_v);
    r.left = int16_t(r.left + p->origin_h);
    r.right = int16_t(r.right + p->origin_h);
  }
  inval_picture_rect(c, r);
}

bool SaveRectForUndo(PaintTarget* t, const QDRect* rect, int16_t operation) {
  auto* c = dynamic_cast<canvas*>(PictureOf(t));
  return c != nullptr && rect != nullptr && save_rect_for_undo(c, *rect, operation);
}

bool SaveFloaterRectForUndo(PaintTarget* t, const QDRect* rect, int16_t operation) {
  picture* p = PictureOf(t);
  auto* l = dynamic_cast<layer*>(p);
  return l != nullptr && save_layer_rect_for_undo(DocumentOf(p), l, rect, false, operation);
}

// 82: the planes of the canvas's top undo entry that take the stroke's
// saved tiles.
undo_saved_planes TopUndoPlanes(PaintTarget* c) {
  undo_saved_planes planes;
  undo_stack_entry* entry = top_undo_entry(CanvasOf(c));
  if (entry == nullptr) return planes;
  static_assert(int(kUndoSavedPlaneCount) == int(kSavedPlaneCount));
  static_assert(int(kUndoSavedMarkerPaint) == int(kSavedWetPaint2));
  for (int i = 0; i < kSavedPlaneCount; ++i) planes.planes[i] = entry->saved_planes[i].GetPicture();
  return planes;
}

void EnsureEngineTileMemory(int64_t bytes) {
  if (TileManager* m = GetTileManager()) EnsureTileMemory(m, bytes);
}

}  // namespace

bool new_wet_paint_record(picture* p) {
  if (p == nullptr) return false;
  auto* record = new (std::nothrow) WetPaintRecord;
  if (record == nullptr) return false;
  compute_wet_area(record, p, kWetPaintTag, true);
  if (p->wet_paint_state != nullptr) destroy_wet_paint_record(p->wet_paint_state);
  p->wet_paint_state = record;
  return p->wet_paint_plane.IsValid();
}

void fill_document_host_callbacks(engine_host_callbacks* cb) {
  if (cb == nullptr) return;
  // 43: drying wet paint is recorded as the "dry" command.
  cb->script_notification = [] {
    if (auto record = document_script_services().record_simple_command)
      record(kRecordDryDigitalWatercolor);
  };
  // 0: a stamp marks its document changed. Nothing fills the front canvas
  // slot while the application paints its current picture, which is then
  // the one painted; marked once, so a stroke does not send the change for
  // every dab.
  cb->notify_canvas_changed = [] {
    canvas* c = CanvasOf(engine_stroke_canvas());
    if (c == nullptr) c = CanvasOf(engine_front_canvas());
    if (c == nullptr) c = get_current_picture();
    if (c != nullptr && c->change_marker.changed == 0) mark_document_changed(c);
  };
  // 1: the drop and directional-grain stamps save the plane's tiles under
  // their rectangle for undo.
  cb->prepare_plane_rect_for_undo = &PreparePlaneRectForUndo;
  cb->get_picture_size = &GetPictureSize;
  cb->get_plane_pixel = &GetPlanePixel;
  cb->get_plane_row = &GetPlaneRow;
  cb->put_plane_row = &PutPlaneRow;
  cb->get_layer_pixel = [](PaintTarget* p, int16_t mode, int16_t x, int16_t y) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return get_layer_pixel(&layer, mode, x, y);
  };
  cb->get_layer_color_pixel = [](PaintTarget* p, int16_t x, int16_t y) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return get_layer_color_pixel(&layer, x, y);
  };
  cb->get_layer_color_pixel_avg = [](PaintTarget* p, int16_t x, int16_t y, int32_t radius) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return get_layer_color_pixel_avg(&layer, x, y, radius);
  };
  cb->sample_depth_average = [](PaintTarget* p, int16_t x, int16_t y, int32_t radius) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return uint16_t(get_layer_depth_avg(&layer, x, y, radius));
  };
  // 19: the engine asks only while the stroke edits a mask, and that mask
  // is the current channel entry: the channel argument carries nothing more.
  cb->get_channel_value_wrapped = [](PaintTarget* p, int16_t, int16_t x, int16_t y) {
    return current_channel_value_wrapped(PictureOf(p), x, y);
  };
  // 21, 23, 29: a partly transparent pixel picked up from a layer shows
  // what lies below it: the composite under the layer (canvas pixels), then
  // the layer's pixel over it by the layer's kernel, in place of the former.
  cb->colour_below_layer_at = [](PaintTarget* c, PaintTarget* l, int16_t x, int16_t y) {
    return get_composite_pixel_below(CanvasOf(c), PictureOf(l), x, y);
  };
  cb->composite_below_layer_at = [](PaintTarget* l, int16_t x, int16_t y) {
    return l != nullptr ? get_composite_pixel_below(DocumentOf(PictureOf(l)), PictureOf(l), x, y)
                        : EnginePixel{0};
  };
  cb->composite_pixel_over = [](PaintTarget* l, EnginePixel* below, EnginePixel* pixel) {
    if (pixel != nullptr) composite_pixel_with_layer_kernel(PictureOf(l), below, *pixel);
  };
  // 22: the colour a dab picks up (layer pixels, radius 16.16).
  cb->sample_stroke_colour = [](PaintTarget* p, int16_t mode, int16_t x, int16_t y, int32_t size) {
    return get_brush_source_color(PictureOf(p), mode, x, y, size);
  };
  // 27: a canvas clone source is sampled through its layers.
  cb->sample_picture_alt = &SampleCompositeFixed;
  cb->sample_layer_bilinear = [](PaintTarget* p, int32_t x, int32_t y) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return sample_layer_bilinear(&layer, x, y);
  };
  // 32, 49: the clone transforms sample their source between pixel
  // centres: the four colour pixels around a point, then their blend.
  cb->fetch_sample_quad = [](PaintTarget* p, int32_t, int32_t x, int32_t y, EnginePixel* top,
                             EnginePixel* bottom, uint16_t* fx, uint16_t* fy, int32_t, int32_t) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    fetch_plane_2x2(&layer, 0, x, y, nullptr, nullptr, top, bottom, fx, fy);
  };
  cb->blend_sample_quad = [](const EnginePixel* top, const EnginePixel* bottom, uint16_t fx,
                             uint16_t fy) { return bilinear_2x2(top, bottom, fx, fy); };
  // 4, 30: the soft drops and the bristles' pick-up read between pixel
  // centres.
  cb->sample_plane_pixel = [](PaintTarget* p, int16_t plane, EnginePixel* out, int32_t column,
                              int32_t row) {
    if (p == nullptr || out == nullptr) return false;
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    bool ok = false;
    const uint32_t value = sample_plane_bilinear(&layer, plane, column, row, &ok);
    if (ok) *out = value;
    return ok;
  };
  cb->sample_layer_pixel = [](PaintTarget* p, int32_t x, int32_t y) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return EnginePixel{sample_plane_bilinear(&layer, kPlaneColour, x, y)};
  };
  cb->sample_tile_store = [](PaintTarget* p, int32_t x, int32_t y) {
    const SampleLayer layer = sample_layer_of(PictureOf(p));
    return sample_tile_store(&layer, x, y);
  };
  cb->composite_row_under_layer = [](PaintTarget* c, PaintTarget* l, int16_t row, int16_t column,
                                     int16_t count, EnginePixel* buffer, EnginePixel* layer_row) {
    composite_under_layer_row(CanvasOf(c), PictureOf(l), row, column, count, buffer, layer_row);
  };
  cb->composite_layer_row = [](PaintTarget* c, int16_t row, int16_t column, int16_t count,
                               EnginePixel* buffer) {
    if (c != nullptr)
      composite_layer_row(CanvasOf(c), row, column, count, buffer, false, false, false);
  };
  cb->get_composite_pixel_avg = [](PaintTarget* c, int16_t x, int16_t y, int32_t radius) {
    return c != nullptr ? get_composite_pixel_avg(CanvasOf(c), x, y, radius) : EnginePixel{0};
  };
  cb->get_composite_pixel = [](PaintTarget* c, int16_t x, int16_t y) {
    return c != nullptr ? get_composite_pixel(CanvasOf(c), x, y) : EnginePixel{0};
  };
  cb->picture_left_in_canvas = [](PaintTarget* p) {
    return p != nullptr ? PictureOf(p)->origin_h : int16_t{0};
  };
  cb->picture_top_in_canvas = [](PaintTarget* p) {
    return p != nullptr ? PictureOf(p)->origin_v : int16_t{0};
  };
  // 39-41: wet diffusion outside a stroke saves what it reaches in an undo
  // entry of its own and announces the rectangle it changed.
  cb->inval_picture_rect = &InvalPictureRect;
  cb->save_rect_for_undo = &SaveRectForUndo;
  cb->save_floater_rect_for_undo = &SaveFloaterRectForUndo;
  cb->finish_undo_entry = &finish_undo_entry;
  cb->reset_composite_cache = &reset_composite_cache;
  cb->select_layer_composite_kernel = [](PaintTarget* l) {
    if (l != nullptr) select_layer_composite_kernel(PictureOf(l), false);
  };
  // 71: the knife and bristle brushes make room in the tile store before
  // they allocate their bristles.
  cb->ensure_tile_memory = &EnsureEngineTileMemory;
  cb->save_tile_for_undo = &save_tile_for_undo;
  cb->top_undo_entry = &TopUndoPlanes;
  cb->show_alert = &ShowAlert;
  // 36, 50, 52, 53: the progress service and the arrow cursor after it.
  cb->after_progress_end = [] { set_arrow_cursor(); };
  cb->set_wait_cursor = [] { set_wait_cursor(); };
  cb->update_progress = [](double fraction) { return update_progress(float(fraction)); };
  // The message comes in the system encoding, as the pen maker's progress
  // text is kept.
  cb->begin_progress = [](const char* message) { begin_progress(message); };
  cb->end_progress = [] { end_progress(); };
}
