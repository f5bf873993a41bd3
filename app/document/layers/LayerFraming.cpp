#include "app/document/layers/LayerFraming.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/Annotations.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace {

// The copy between the old and the new plane: what is kept, where it comes
// from and where it goes.
struct Span {
  int32_t rows = 0, columns = 0;
  int32_t from_row = 0, from_column = 0, to_row = 0, to_column = 0;
};

Span kept_span(int32_t width, int32_t height, const PlaneFrame& f) {
  Span s;
  const int32_t top = std::max<int32_t>(f.top, 0), left = std::max<int32_t>(f.left, 0);
  s.rows = std::max<int32_t>(std::min<int32_t>(f.bottom, height) - top, 0);
  s.columns = std::max<int32_t>(std::min<int32_t>(f.right, width) - left, 0);
  s.from_row = top;
  s.from_column = left;
  s.to_row = top - f.top;
  s.to_column = left - f.left;
  return s;
}

bool copy_rows(TilePicture* from, TilePicture* to, const Span& s, std::vector<uint32_t>& row) {
  for (int32_t i = 0; i < s.rows; ++i) {
    if (!ReadPictureRow(from, s.from_row + i, s.from_column, s.columns, row.data())) return false;
    if (!WritePictureRow(to, s.to_row + i, s.to_column, s.columns, row.data())) return false;
  }
  return true;
}

Status no_room() {
  return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
}

bool sized_row(std::vector<uint32_t>& row, int32_t length) {
  try {
    row.resize(size_t(std::max<int32_t>(length, 4)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The layer mask is refitted to the new bounds (its rectangles, and its
// plane when it must grow): the step keeps it as it was, or Undo would give
// the layer its old bounds under a mask fitted to the new ones, and the
// next move of the layer would leave the mask behind.
Status keep_layer_mask(undo_stack_entry* entry, layer* l) {
  auto* mask = static_cast<LayerMask*>(l->mask_entry);
  if (mask == nullptr || !mask->plane.IsValid()) return Status::success();
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return no_room();
  item->channel = static_cast<channel_object*>(mask);
  item->planes[kSavedColour] = mask->plane;
  item->channel_geometry = true;
  item->channel_width = mask->width;
  item->channel_height = mask->height;
  item->mask_layer_bounds = mask->layer_bounds;
  item->mask_rect = mask->mask_rect;
  list_insert_after(entry->snapshots.previous, &item->link);
  return Status::success();
}

// Puts the new frame in place on a layer: its pixels stay where they were on
// the canvas.
Status frame_layer_planes(undo_stack_entry* entry, canvas* document, layer* l,
                          const PlaneFrame& frame, bool refit_margins) {
  invalidate_layer(document, l);
  if (Status s = keep_layer_mask(entry, l); !s.ok()) return s;
  if (Status s = frame_picture_planes(entry, l, frame, nullptr); !s.ok()) return s;
  l->origin_h = int16_t(l->origin_h + frame.left);
  l->origin_v = int16_t(l->origin_v + frame.top);
  l->bounds = QDRect{l->origin_v, l->origin_h, int16_t(l->origin_v + l->height),
                     int16_t(l->origin_h + l->width)};
  l->content_h = 0;
  l->content_v = 0;
  if (refit_margins && l->margin_layer != 0)
    fit_margin_layer_to(l, document->height, document->width);
  // The layer mask keeps its place on the canvas, as the pixels do.
  update_layer_bounds(l, true);
  invalidate_layer(document, l);
  return Status::success();
}

bool transparent_run(const uint32_t* pixels, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if ((pixels[i] >> 24) != 0xFF) return false;
  return true;
}

// The layer's content in its planes' pixels; false when every pixel is
// wholly transparent.
bool content_frame(layer* l, std::vector<uint32_t>& buffer, PlaneFrame* out) {
  TilePicture* t = l->colour_plane.GetPicture();
  const int32_t w = l->width, h = l->height;
  auto row_clear = [&](int32_t y) {
    ReadPictureRow(t, y, 0, w, buffer.data());
    return transparent_run(buffer.data(), w);
  };
  int32_t top = 0;
  while (top < h && row_clear(top)) ++top;
  if (top == h) return false;
  int32_t bottom = h;
  while (bottom > top + 1 && row_clear(bottom - 1)) --bottom;
  const auto rows = int16_t(bottom - top);
  auto column_clear = [&](int32_t x) {
    ReadPictureColumn(t, int16_t(top), int16_t(x), rows, buffer.data());
    return transparent_run(buffer.data(), rows);
  };
  int32_t left = 0;
  while (left < w - 1 && column_clear(left)) ++left;
  int32_t right = w;
  while (right > left + 1 && column_clear(right - 1)) --right;
  *out = PlaneFrame{top, left, bottom, right};
  return true;
}

}  // namespace

Status frame_picture_planes(undo_stack_entry* entry, picture* p, const PlaneFrame& frame,
                            const uint32_t* paper, UndoSnapshotItem** kept) {
  const Span span = kept_span(p->width, p->height, frame);
  const auto new_w = int16_t(frame.width()), new_h = int16_t(frame.height());
  std::vector<uint32_t> row;
  if (!sized_row(row, std::max<int32_t>(p->width, new_w))) return no_room();
  TilePictureRef fresh[kSavedPlaneCount];
  TilePictureRef* live[kSavedPlaneCount] = {&p->colour_plane, &p->wet_plane, &p->depth_plane,
                                            &p->wet_paint_plane, &p->wet_paint_plane_2};
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    if (!live[i]->IsValid()) continue;
    if (i == kSavedColour && paper != nullptr) {
      fresh[i].Create(live[i]->Owner(), new_w, new_h, int32_t(*paper),
                      GetPictureKind(live[i]->GetPicture()), live[i]->Flag(), 0.0, 0.0);
    } else {
      fresh[i].CreateLike(live[i]->Owner(), new_w, new_h, *live[i]);
    }
    if (!fresh[i].IsValid()) return no_room();
    if (!copy_rows(live[i]->GetPicture(), fresh[i].GetPicture(), span, row)) return no_room();
  }
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return no_room();
  // The annotations point at the pixels: the step keeps them where they
  // were, the picture's own move with its content.
  if (!copy_annotation_list(&item->annotations, &p->annotations)) {
    free_undo_snapshot_item(item);
    return no_room();
  }
  item->annotations_kept = true;
  item->target = p;
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    item->planes[i] = *live[i];
    *live[i] = fresh[i];
  }
  item->keep_geometry_of(*p);
  // The step keeps the friskets as they were; the picture takes copies moved
  // with the pixels (all of them: the whole image moved, not a selection).
  while (!list_is_empty(&p->friskets)) {
    ListLinks* n = p->friskets.next;
    list_remove(n);
    list_insert_after(item->friskets.previous, n);
  }
  list_insert_after(entry->snapshots.previous, &item->link);
  if (kept != nullptr) *kept = item;
  if (!copy_frisket_list(&p->friskets, &item->friskets)) return no_room();
  const LongPoint by{-frame.left * 65536, -frame.top * 65536};
  for (ListLinks* l = p->friskets.next; l != &p->friskets; l = l->next) {
    translate_frisket(frisket_of(l), by);
    compute_frisket_bounds(frisket_of(l));
  }
  offset_annotations(p, int16_t(-frame.left), int16_t(-frame.top));
  p->width = new_w;
  p->height = new_h;
  return Status::success();
}

bool frameable_layer(const cruiser* f) {
  return f != nullptr && (f->kind == kFloaterPixel || f->kind == kFloaterWaterColour ||
                          f->kind == kFloaterLiquidInk);
}

Status frame_layer_bounds(undo_stack_entry* entry, canvas* document, layer* l, int16_t top,
                          int16_t left, int16_t bottom, int16_t right) {
  const int32_t at_top = l->bounds.top - l->origin_v, at_left = l->bounds.left - l->origin_h;
  const PlaneFrame frame{at_top - top, at_left - left,
                         at_top + (l->bounds.bottom - l->bounds.top) + bottom,
                         at_left + (l->bounds.right - l->bounds.left) + right};
  if (!picture_side_in_range(frame.width()) || !picture_side_in_range(frame.height()))
    return Status::success();
  return frame_layer_planes(entry, document, l, frame, true);
}

Status frame_group_layers(undo_stack_entry* entry, canvas* document, cruiser* group, int16_t top,
                          int16_t left, int16_t bottom, int16_t right) {
  ListLinks* children = child_list(group);
  for (ListLinks* n = children != nullptr ? children->next : nullptr; n != nullptr && n != children;
       n = n->next) {
    cruiser* f = floater_of(n);
    Status s;
    if (f->kind == kFloaterGroup)
      s = frame_group_layers(entry, document, f, top, left, bottom, right);
    else if (auto* l = dynamic_cast<layer*>(f); l != nullptr && frameable_layer(f))
      s = frame_layer_bounds(entry, document, l, top, left, bottom, right);
    if (!s.ok()) return s;
  }
  update_group_bounds(group);
  return Status::success();
}

Status trim_layer_to_content(canvas* document, cruiser* floater) {
  undo_stack_entry* entry = top_undo_entry(document);
  if (document == nullptr || floater == nullptr || entry == nullptr) return Status::success();
  if (floater->kind == kFloaterGroup) {
    ListLinks* children = child_list(floater);
    for (ListLinks* n = children != nullptr ? children->next : nullptr;
         n != nullptr && n != children; n = n->next)
      if (Status s = trim_layer_to_content(document, floater_of(n)); !s.ok()) return s;
    update_group_bounds(floater);
    return Status::success();
  }
  auto* l = dynamic_cast<layer*>(floater);
  // A reference layer's pixels are another picture's.
  if (l == nullptr || l->kind != kFloaterPixel || l->reference_kind > 0 ||
      !l->colour_plane.IsValid())
    return Status::success();
  std::vector<uint32_t> buffer;
  if (!sized_row(buffer, std::max<int32_t>(l->width, l->height))) return no_room();
  PlaneFrame frame;
  if (!content_frame(l, buffer, &frame)) return Status::success();
  if (frame.top == 0 && frame.left == 0 && frame.bottom == l->height && frame.right == l->width)
    return Status::success();
  // Trimmed to its content the layer keeps no margins: that is what it asked.
  return frame_layer_planes(entry, document, l, frame, false);
}
