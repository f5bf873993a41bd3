#include "app/tools/TransformRenderState.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/wetmedia/ImpastoMap.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kClear = 0xFF000000u;
constexpr uint32_t kFlatDepth = 0x8000u;
constexpr uint32_t kHiddenFlag = 0x40;

// Plane access in picture coordinates for a picture whose planes start at
// (origin_h, origin_v); the parts outside the plane read as `outside` and
// are not written.
struct PlaneView {
  TilePicture* plane = nullptr;
  int32_t origin_x = 0, origin_y = 0, width = 0, height = 0;

  void read(int32_t y, int32_t x, int32_t count, uint32_t* buf, uint32_t outside) const {
    std::fill(buf, buf + count, outside);
    const int32_t py = y - origin_y;
    if (!plane || py < 0 || py >= height) return;
    const int32_t from = std::max(x - origin_x, 0), to = std::min(x - origin_x + count, width);
    if (from < to) ReadPictureRow(plane, py, from, to - from, buf + (from - (x - origin_x)));
  }
  bool write(int32_t y, int32_t x, int32_t count, const uint32_t* buf) const {
    const int32_t py = y - origin_y;
    if (!plane || py < 0 || py >= height) return true;
    const int32_t from = std::max(x - origin_x, 0), to = std::min(x - origin_x + count, width);
    if (from >= to) return true;
    return WritePictureRow(plane, py, from, to - from, buf + (from - (x - origin_x)));
  }
};

PlaneView colour_view(picture* p) {
  return {p->colour_plane.GetPicture(), p->origin_h, p->origin_v, p->width, p->height};
}
PlaneView depth_view(picture* p) {
  return {p->depth_plane.GetPicture(), p->origin_h, p->origin_v, p->width, p->height};
}

void free_picture(TilePicture** p) {
  if (*p) FreeTilePicture(*p);
  *p = nullptr;
}

TilePicture* new_copy(int32_t w, int32_t h, bool depth) {
  TilePicture* p =
      depth ? CreateTilePicture(int16_t(w), int16_t(h), int32_t(kFlatDepth), kPixelInt32, 1, 65535)
            : CreateTilePicture(int16_t(w), int16_t(h), int32_t(kClear), kPixelARGB, 0, 0);
  if (p && !p->valid) {
    FreeTilePicture(p);
    return nullptr;
  }
  return p;
}

// The low 16 bits moved from f toward d by `scale` / 16384, upper bits kept.
uint32_t depth_toward(uint32_t word, uint32_t fill, int32_t scale) {
  const int32_t d = int32_t(word & 0xFFFF), f = int32_t(fill & 0xFFFF);
  const int32_t v = f + ((scale * (d - f)) >> 14);
  return (word & 0xFFFF0000u) | (uint32_t(v) & 0xFFFF);
}

}  // namespace

uint32_t composite_over(uint32_t p, uint32_t q) {
  const float a = 1.0f - float(p >> 24) / 255.0f;
  const float b = 1.0f - float(q >> 24) / 255.0f;
  const float g = a + b * (1.0f - a);
  if (g <= 0) return kClear;
  uint32_t out = uint32_t((1.0f - g) * 255.0f) << 24;
  for (int s = 16; s >= 0; s -= 8) {
    const float cp = float((p >> s) & 0xFF) / 255.0f, cq = float((q >> s) & 0xFF) / 255.0f;
    const float c = (cp * a + cq * b * (1.0f - a)) * 255.0f / g;
    out |= uint32_t(std::clamp(c, 0.0f, 255.0f)) << s;
  }
  return out;
}

void TransformRenderState::Init(TransformQuad* q) {
  Free();
  Reset();
  source_copy = source_depth_copy = saved_pixels = saved_depth = mask_copy = nullptr;
  preview_layer = nullptr;
  std::fill(source_rect, source_rect + 4, int16_t(0));
  std::fill(drawn_rect, drawn_rect + 4, int16_t(0));
  std::fill(canvas_rect, canvas_rect + 4, int16_t(0));
  quad = q;
}

void TransformRenderState::Reset() {
  not_lifted = true;
  document = nullptr;
  source = nullptr;
  height = width = 0;
  preview_step = 0;
  zoom = 0x10000;
  duplicate = false;
  translation_only = false;
  had_selection = false;
}

bool TransformRenderState::source_is_canvas() const {
  return source == static_cast<picture*>(document);
}

Status TransformRenderState::Begin(canvas* doc, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right, int32_t zoom) {
  Free();
  if (!doc || bottom <= top || right <= left)
    return Status::alert(kAlertOutOfMemory, kVXErrGeneral, "nothing to transform");
  auto* current = dynamic_cast<layer*>(doc->current_floater);
  picture* src = current ? static_cast<picture*>(current) : static_cast<picture*>(doc);
  const int32_t w = right - left, h = bottom - top;
  const bool with_depth = src->depth_plane.IsValid();

  layer* preview = new_floater_at(doc, 0, 0, int16_t(doc->width + 100), int16_t(doc->height + 100),
                                  false, true, kClear, false, false, false);
  TilePicture* copies[5] = {new_copy(w, h, false), new_copy(w, h, false), new_copy(w, h, false),
                            with_depth ? new_copy(w, h, true) : nullptr,
                            with_depth ? new_copy(w, h, true) : nullptr};
  std::vector<uint32_t> colour, mask, depth;
  bool ok =
      preview && copies[0] && copies[1] && copies[2] && (!with_depth || (copies[3] && copies[4]));
  if (ok && with_depth) ok = ensure_depth_plane(preview);
  if (ok) ok = allocate_distort_row_buffers(w, with_depth, &row_buffers);
  if (ok) {
    try {
      colour.resize(size_t(w));
      mask.resize(size_t(w));
      depth.resize(size_t(w));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    for (TilePicture*& p : copies) free_picture(&p);
    if (preview) {
      unlink_floater(preview);
      release_cruiser(preview);
    }
    row_buffers.clear();
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory, "transform copies");
  }

  document = doc;
  source = src;
  width = w;
  height = h;
  source_copy = copies[0];
  saved_pixels = copies[1];
  mask_copy = copies[2];
  source_depth_copy = copies[3];
  saved_depth = copies[4];
  preview_layer = preview;
  preview->flags &= ~kHiddenFlag;
  // Linking the preview layer deselected the layers: the source stays the
  // layer the tool works on.
  if (current) select_layer(doc, current, false, false, false);
  source_rect[0] = top;
  source_rect[1] = left;
  source_rect[2] = bottom;
  source_rect[3] = right;
  canvas_rect[0] = canvas_rect[1] = 0;
  canvas_rect[2] = doc->height;
  canvas_rect[3] = doc->width;
  had_selection = has_active_selection(doc, nullptr);

  const PlaneView src_colour = colour_view(src), src_depth = depth_view(src);
  const PlaneView canvas_colour = colour_view(doc);
  const bool canvas_source = source_is_canvas();
  const int32_t ov_from = std::max<int32_t>(left, 0) - left;
  const int32_t ov_to = std::min<int32_t>(right, doc->width) - left;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = top + i;
    src_colour.read(y, left, w, colour.data(), kClear);
    std::fill(mask.begin(), mask.end(), kClear);
    if (y >= 0 && y < doc->height) canvas_colour.read(y, left, w, mask.data(), kClear);
    WritePictureRow(saved_pixels, i, 0, w, colour.data());
    WritePictureRow(mask_copy, i, 0, w, mask.data());
    if (had_selection) {
      for (int32_t x = ov_from; x < ov_to; ++x) {
        const uint32_t v = mask[size_t(x)] >> 24, t = colour[size_t(x)] >> 24;
        colour[size_t(x)] = (colour[size_t(x)] & 0x00FFFFFFu) | (std::max(t, v) << 24);
      }
    } else if (canvas_source) {
      for (uint32_t& c : colour) c &= 0x00FFFFFFu;
    }
    WritePictureRow(source_copy, i, 0, w, colour.data());
    if (with_depth) {
      src_depth.read(y, left, w, depth.data(), kFlatDepth);
      WritePictureRow(saved_depth, i, 0, w, depth.data());
      if (had_selection)
        for (int32_t x = ov_from; x < ov_to; ++x) {
          const int32_t v = int32_t(mask[size_t(x)] >> 24);
          if (v == 255)
            depth[size_t(x)] = kFlatDepth;
          else if (v > 0)
            depth[size_t(x)] = depth_toward(depth[size_t(x)], kFlatDepth, ((255 - v) * 257) >> 2);
        }
      WritePictureRow(source_depth_copy, i, 0, w, depth.data());
    }
  }
  std::copy(source_rect, source_rect + 4, drawn_rect);
  preview_step = zoom > 0 ? std::max<int32_t>(1, int32_t(std::lround(65536.0 / zoom))) : 1;
  this->zoom = zoom;
  MarkDocumentChanged(doc, true);
  translation_only = true;
  UpdatePreview(false);
  return Status::success();
}

void TransformRenderState::LiftOriginal() {
  if (!document || !source) return;
  const PlaneView src_colour = colour_view(source), src_depth = depth_view(source);
  const PlaneView canvas_colour = colour_view(document);
  const bool canvas_source = source_is_canvas();
  const bool with_depth = src_depth.plane != nullptr;
  const bool selection = has_active_selection(document, nullptr);
  const uint32_t paper = document->paper_colour;
  const auto n = static_cast<size_t>(width);
  std::vector<uint32_t> colour(n), mask(n), depth(n);
  const int16_t top = source_rect[0], left = source_rect[1];
  for (int32_t i = 0; i < height; ++i) {
    const int32_t y = top + i;
    src_colour.read(y, left, width, colour.data(), kClear);
    std::fill(mask.begin(), mask.end(), kClear);
    if (y >= 0 && y < document->height) canvas_colour.read(y, left, width, mask.data(), kClear);
    if (with_depth) src_depth.read(y, left, width, depth.data(), kFlatDepth);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t& c = colour[size_t(x)];
      // The canvas's top byte is its selection mask, not a transparency:
      // the lift changes the colour under it and keeps the mask.
      const uint32_t mask_byte = c & 0xFF000000u;
      if (!selection) {
        c = canvas_source ? (paper & 0x00FFFFFFu) | mask_byte : kClear;
        if (with_depth) depth[size_t(x)] = kFlatDepth;
        continue;
      }
      const uint32_t v = mask[size_t(x)] >> 24;
      if (v == 255) continue;
      if (canvas_source) {
        c = (composite_over((c & 0x00FFFFFFu) | ((255 - v) << 24),
                            (paper & 0x00FFFFFFu) | (v << 24)) &
             0x00FFFFFFu) |
            mask_byte;
      } else {
        const uint32_t t = c >> 24;
        c = (c & 0x00FFFFFFu) | ((255 - (v > t ? v - t : 0)) << 24);
      }
      if (with_depth) {
        if (v == 0)
          depth[size_t(x)] = kFlatDepth;
        else
          depth[size_t(x)] = depth_toward(depth[size_t(x)], kFlatDepth, int32_t(v * 257) >> 2);
      }
    }
    src_colour.write(y, left, width, colour.data());
    if (with_depth) src_depth.write(y, left, width, depth.data());
  }
}

void TransformRenderState::RestoreOriginal() {
  if (!document || !source || duplicate) return;
  const PlaneView src_colour = colour_view(source), src_depth = depth_view(source);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t i = 0; i < height; ++i) {
    const int32_t y = source_rect[0] + i;
    ReadPictureRow(saved_pixels, i, 0, width, row.data());
    src_colour.write(y, source_rect[1], width, row.data());
    if (src_depth.plane && saved_depth) {
      ReadPictureRow(saved_depth, i, 0, width, row.data());
      src_depth.write(y, source_rect[1], width, row.data());
    }
  }
  MarkDocumentChanged(document, true);
}

bool TransformRenderState::ClearPreview() {
  if (!preview_layer) return false;
  bool ok = fill_plane_tiles(preview_layer->colour_plane.GetPicture(), kClear);
  if (preview_layer->depth_plane.IsValid())
    ok &= fill_plane_tiles(preview_layer->depth_plane.GetPicture(), 0xFF008000u);
  return ok;
}

DistortSource TransformRenderState::distort_source() {
  DistortSource s;
  s.colour = source_copy;
  s.depth = source_depth_copy;
  s.mask = mask_copy;
  s.width = width;
  s.height = height;
  s.translation_only = translation_only;
  s.row_buffers = &row_buffers;
  return s;
}

bool TransformRenderState::UpdatePreview(bool render) {
  if (!quad || !document) return false;
  bool ok = true;
  if (render && preview_layer) {
    if (not_lifted && !duplicate) {
      LiftOriginal();
      not_lifted = false;
    }
    ok = ClearPreview();
    DistortTarget t;
    t.colour = preview_layer->colour_plane.GetPicture();
    t.depth = preview_layer->depth_plane.GetPicture();
    t.x_offset = -preview_layer->origin_h;
    t.y_offset = -preview_layer->origin_v;
    t.plane_width = preview_layer->width;
    t.plane_height = preview_layer->height;
    std::copy(canvas_rect, canvas_rect + 4, t.clip);
    ok &= ApplyDistort(distort_source(), *quad, t, preview_step);
  }
  int32_t l = INT32_MAX, r = INT32_MIN, tp = INT32_MAX, b = INT32_MIN;
  for (const QuadPoint& c : quad->corners) {
    l = std::min(l, int32_t(c.x));
    r = std::max(r, int32_t(c.x));
    tp = std::min(tp, int32_t(c.y));
    b = std::max(b, int32_t(c.y));
  }
  const int16_t previous[4] = {drawn_rect[0], drawn_rect[1], drawn_rect[2], drawn_rect[3]};
  drawn_rect[0] = int16_t(std::clamp(tp, -32768, 32767));
  drawn_rect[1] = int16_t(std::clamp(l, -32768, 32767));
  drawn_rect[2] = int16_t(std::clamp(b, -32768, 32767));
  drawn_rect[3] = int16_t(std::clamp(r, -32768, 32767));
  const int16_t both[4] = {
      std::min(previous[0], drawn_rect[0]), std::min(previous[1], drawn_rect[1]),
      std::max(previous[2], drawn_rect[2]), std::max(previous[3], drawn_rect[3])};
  RedrawArea(both);
  return ok;
}

void TransformRenderState::RedrawArea(const int16_t* rect) {
  if (!quad || !document) return;
  EditArea* view = current_edit_area();
  if (view == nullptr || (view->document != nullptr && view->document != document))
    view = document->edit_area;
  if (view == nullptr) return;
  int16_t r[4];
  quad->BoundsWithMargin(zoom, rect, r);
  if (r[0] < 0 || r[1] < 0 || r[2] > document->height || r[3] > document->width)
    view_invalidated(view, nullptr, false);
  const QDRect area =
      picture_rect_to_view(document->view_transform, QDRect{r[0], r[1], r[2], r[3]});
  view_invalidated(view, &area, true);
}

void TransformRenderState::Free() {
  free_picture(&source_copy);
  free_picture(&source_depth_copy);
  free_picture(&saved_pixels);
  free_picture(&saved_depth);
  free_picture(&mask_copy);
  if (preview_layer) {
    unlink_floater(preview_layer);
    release_cruiser(preview_layer);
    preview_layer = nullptr;
  }
  row_buffers.clear();
  row_buffers.shrink_to_fit();
}

layer* TransformRenderState::CreateDestinationLayer(int32_t* x_offset, int32_t* y_offset) {
  if (!document || !source) return nullptr;
  int32_t top = 0, left = 0, h = document->height, w = document->width;
  if (!source_is_canvas()) {
    const QDRect& lb = static_cast<layer*>(source)->bounds;
    top = std::min<int32_t>(drawn_rect[0], lb.top);
    left = std::min<int32_t>(drawn_rect[1], lb.left);
    h = std::max<int32_t>(drawn_rect[2] - top + 1, lb.bottom - lb.top);
    w = std::max<int32_t>(drawn_rect[3] - left + 1, lb.right - lb.left);
    if (h > kMaxTransformSide) {
      top += int32_t(std::lround((h - kMaxTransformSide) / 2.0));
      h = kMaxTransformSide;
    }
    if (w > kMaxTransformSide) {
      left += int32_t(std::lround((w - kMaxTransformSide) / 2.0));
      w = kMaxTransformSide;
    }
  }
  layer* l = new_floater_at(document, int16_t(left), int16_t(top), int16_t(w + 100),
                            int16_t(h + 100), false, true, kClear, false, true, false);
  if (!l) return nullptr;
  if (source->depth_plane.IsValid() && !ensure_depth_plane(l)) {
    unlink_floater(l);
    release_cruiser(l);
    return nullptr;
  }
  *x_offset = -l->origin_h;
  *y_offset = -l->origin_v;
  return l;
}

bool TransformRenderState::RenderFinal(layer* destination, int32_t x_offset, int32_t y_offset,
                                       bool with_selection) {
  if (!destination || !quad) return false;
  DistortTarget t;
  t.colour = destination->colour_plane.GetPicture();
  t.depth = destination->depth_plane.GetPicture();
  t.x_offset = x_offset;
  t.y_offset = y_offset;
  t.plane_width = destination->width;
  t.plane_height = destination->height;
  t.final_rendering = true;
  if (with_selection) {
    t.mask_plane = document->colour_plane.GetPicture();
    t.mask_x_offset = -document->origin_h;
    t.mask_y_offset = -document->origin_v;
    t.mask_width = document->width;
    t.mask_height = document->height;
  }
  return ApplyDistort(distort_source(), *quad, t, 1);
}
