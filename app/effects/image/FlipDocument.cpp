#include "app/effects/image/FlipDocument.h"

#include "app/effects/classic/EffectFrame.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/CompositionGrids.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/image/ResizeImage.h"
#include "app/effects/image/RotateDocument.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace flip_document_detail {

// Progress texts: entries 48 (horizontal) and 49 (vertical) of table 1.
constexpr int16_t kProgressTable = 1;
constexpr int16_t kProgressHorizontal = 48;
constexpr int16_t kProgressVertical = 49;

struct Mirror {
  bool h = false, v = false;
  // A whole-document flip moves each layer to its mirrored place; a target
  // flip mirrors each inside its own bounds.
  bool move = true;
  // Twice the mirror axes of shape points (16.16).
  int32_t across = 0, down = 0;
  canvas* document = nullptr;
  undo_stack_entry* entry = nullptr;
  int32_t rows_done = 0, rows_total = 1;
};

// The menu's half turn was made by its first step; its second finds it so.
bool g_half_turn_made = false;

Status no_room() {
  return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
}
Status cancelled() {
  return Status::from_code(kVXErrUserCancelled);
}

bool progress_cancelled(Mirror& m) {
  ++m.rows_done;
  return update_progress_clamped(int32_t((int64_t(m.rows_done) << 16) / m.rows_total));
}

void keep(undo_stack_entry* entry, UndoSnapshotItem* item) {
  list_insert_after(entry->snapshots.previous, &item->link);
}

// One 32-bit plane's rows [top, top + h) from column `left`, w wide,
// mirrored into the other plane at (to_top, to_left). With `keep_top`
// every pixel keeps its own byte 3 (the canvas's selection) in place.
Status mirror_plane(Mirror& m, TilePicture* from, int32_t top, int32_t left, TilePicture* to,
                    int32_t to_top, int32_t to_left, int32_t w, int32_t h, bool keep_top) {
  std::vector<uint32_t> row, here, out;
  try {
    row.resize(size_t(w));
    here.resize(size_t(w));
    out.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return no_room();
  }
  for (int32_t i = 0; i < h; ++i) {
    const int32_t source_row = m.v ? h - 1 - i : i;
    ReadPictureRow(from, top + source_row, left, w, row.data());
    if (keep_top) ReadPictureRow(from, top + i, left, w, here.data());
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[size_t(m.h ? w - 1 - x : x)];
      out[size_t(x)] = keep_top ? (here[size_t(x)] & 0xFF000000u) | (p & 0x00FFFFFFu) : p;
    }
    WritePictureRow(to, to_top + i, to_left, w, out.data());
    if (progress_cancelled(m)) return cancelled();
  }
  return Status::success();
}

// A new layer holding the picture's planes over its bounds mirrored, and
// its friskets mirrored about the bounds' centre: the canvas keeps its
// selection bytes in place, a layer is mirrored whole.
Result<layer*> mirrored_copy(Mirror& m, picture* src) {
  const bool is_canvas = src == m.document;
  const QDRect b = src->bounds;
  const int32_t w = b.right - b.left, h = b.bottom - b.top;
  const uint32_t fill = GetPictureFillValue(src->colour_plane.GetPicture());
  layer* result = new_layer_for_rect(is_canvas ? nullptr : m.document, b, fill);
  if (result == nullptr) return no_room();
  const auto fail = [result](Status s) -> Result<layer*> {
    release_layer(result);
    return s;
  };
  if (is_canvas) {
    result->content_h = 0;
    result->content_v = 0;
  }
  const int32_t sx = b.left - src->origin_h, sy = b.top - src->origin_v;
  const int32_t rx = result->content_h, ry = result->content_v;
  struct Plane {
    TilePictureRef* from;
    TilePictureRef* to;
  };
  std::vector<Plane> extra;
  for (auto member : {&picture::wet_plane, &picture::depth_plane, &picture::wet_paint_plane,
                      &picture::wet_paint_plane_2}) {
    TilePictureRef& from = src->*member;
    if (!from.IsValid()) continue;
    TilePictureRef& to = result->*member;
    to.CreateLike(result, result->width, result->height, from);
    if (!to.IsValid()) return fail(no_room());
    extra.push_back({&from, &to});
  }
  if (w > 0 && h > 0) {
    Status s = mirror_plane(m, src->colour_plane.GetPicture(), sy, sx,
                            result->colour_plane.GetPicture(), ry, rx, w, h, is_canvas);
    for (const Plane& p : extra) {
      if (!s.ok()) break;
      s = mirror_plane(m, p.from->GetPicture(), sy, sx, p.to->GetPicture(), ry, rx, w, h, false);
    }
    if (!s.ok()) return fail(s);
  }
  if (!list_is_empty(&src->friskets)) {
    if (!copy_frisket_list(result, src)) return fail(no_room());
    const LongPoint from{(2 * sx + w) * 32768, (2 * sy + h) * 32768};
    const LongPoint to{(2 * rx + w) * 32768, (2 * ry + h) * 32768};
    transform_frisket_list(&result->friskets, from, m.h ? -65536 : 65536, m.v ? -65536 : 65536, to);
    result->frisket_mode = src->frisket_mode;
    result->feathered = src->feathered;
    result->feather = src->feather;
  }
  result->plane_rect = QDRect{int16_t(ry), int16_t(rx), int16_t(ry + h), int16_t(rx + w)};
  result->bounds = is_canvas ? result->plane_rect : b;
  return result;
}

// An 8-bit channel's whole plane mirrored; a layer mask's rectangle is
// mirrored inside its layer's bounds, which become `new_layer_bounds`.
Status mirror_channel(Mirror& m, mask_channel* c, const QDRect* new_layer_bounds) {
  if (!c->plane.IsValid() || c->width <= 0 || c->height <= 0) return Status::success();
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return no_room();
  TilePicture* old = c->plane.GetPicture();
  const int32_t w = c->width, h = c->height;
  TilePictureRef mirrored;
  const uint8_t fill = c->is_layer_mask != 0 ? 255 : 0;
  mirrored.Create(c->plane.Owner(), int16_t((w + 3) / 4), int16_t(h),
                  int32_t(uint32_t(fill) * 0x01010101u), GetPictureKind(old), c->plane.Flag(), 0.0,
                  0.0);
  std::vector<uint8_t> row, out;
  try {
    row.resize(size_t(w));
    out.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    delete item;
    return no_room();
  }
  if (!mirrored.IsValid()) {
    delete item;
    return no_room();
  }
  for (int32_t i = 0; i < h; ++i) {
    GetPictureRowBytes(old, int16_t(m.v ? h - 1 - i : i), 0, int16_t(w), row.data(), false);
    for (int32_t x = 0; x < w; ++x) out[size_t(x)] = row[size_t(m.h ? w - 1 - x : x)];
    PutPictureRowBytes(mirrored.GetPicture(), int16_t(i), 0, int16_t(w), out.data());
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
    const QDRect lb = mask->layer_bounds, r = mask->mask_rect;
    const auto lw = int16_t(lb.right - lb.left), lh = int16_t(lb.bottom - lb.top);
    QDRect flipped = r;
    if (m.h) flipped.left = int16_t(lw - r.right), flipped.right = int16_t(lw - r.left);
    if (m.v) flipped.top = int16_t(lh - r.bottom), flipped.bottom = int16_t(lh - r.top);
    mask->mask_rect = flipped;
    if (new_layer_bounds != nullptr) mask->layer_bounds = *new_layer_bounds;
  }
  keep(m.entry, item);
  c->plane = mirrored;
  return Status::success();
}

Status mirror_pixel_layer(Mirror& m, layer* l) {
  const QDRect b = l->bounds;
  Result<layer*> made = mirrored_copy(m, l);
  if (!made.ok()) return made.status();
  Status s = replace_picture_planes(m.entry, l, made.value());
  release_layer(made.value());
  if (!s.ok()) return s;
  // The layer lands where its mirror image lies in the document.
  const auto dx = int16_t(m.h && m.move ? m.document->width - b.left - b.right : 0);
  const auto dy = int16_t(m.v && m.move ? m.document->height - b.top - b.bottom : 0);
  l->origin_h = int16_t(l->origin_h + dx);
  l->origin_v = int16_t(l->origin_v + dy);
  l->bounds = QDRect{int16_t(b.top + dy), int16_t(b.left + dx), int16_t(b.bottom + dy),
                     int16_t(b.right + dx)};
  if (l->mask_entry != nullptr) return mirror_channel(m, l->mask_entry, &l->bounds);
  return Status::success();
}

void mirror_shape(const Mirror& m, shape* s) {
  if (s == nullptr || !shape_has_points(s)) return;
  save_shape_outline(s);
  const bool locked = lock_layer_update(s);
  const int32_t across = m.across, down = m.down;
  ShapeOutlinePoint* points = shape_points(s);
  for (int16_t i = 0; i < s->point_count; ++i) {
    ShapeOutlinePoint& p = points[i];
    if (m.h) p.x = across - p.x, p.c1x = across - p.c1x, p.c2x = across - p.c2x;
    if (m.v) p.y = down - p.y, p.c1y = down - p.c1y, p.c2y = down - p.c2y;
  }
  rewrite_closing_copy(s);
  unlock_layer_update(s, locked);
  compute_shape_bounds(s);
}

Status mirror_floaters(Mirror& m, ListLinks* list) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    cruiser* f = floater_of(l);
    Status s = Status::success();
    switch (f->kind) {
      case kFloaterGroup:
        s = mirror_floaters(m, child_list(f));
        if (s.ok()) update_group_bounds(f);
        break;
      case kFloaterShape:
        mirror_shape(m, static_cast<shape*>(f));
        break;
      case kFloaterPixel:
        s = mirror_pixel_layer(m, static_cast<layer*>(f));
        break;
      default:
        break;
    }
    if (!s.ok()) return s;
  }
  return Status::success();
}

int32_t pixel_rows(const ListLinks* list) {
  int32_t rows = 0;
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    const cruiser* f = floater_of(const_cast<ListLinks*>(l));
    if (f->kind == kFloaterPixel) rows += f->bounds.bottom - f->bounds.top;
    if (const ListLinks* c = child_list(const_cast<cruiser*>(f)); c != nullptr)
      rows += pixel_rows(c);
  }
  return rows;
}

Status mirror_document(Mirror& m) {
  canvas* doc = m.document;
  Result<layer*> made = mirrored_copy(m, doc);
  if (!made.ok()) return made.status();
  Status s = replace_picture_planes(m.entry, doc, made.value());
  release_layer(made.value());
  if (!s.ok()) return s;
  // The canvas's item holds the grids as they were.
  auto* kept = reinterpret_cast<UndoSnapshotItem*>(m.entry->snapshots.previous);
  kept->grids_kept = true;
  kept->golden_grid = doc->grid_settings;
  kept->layout_grid = layout_grid(doc);
  kept->layout_grid_enabled = doc->layout_grid_settings.enabled;
  if (m.h) {
    golden_grid_canvas_flipped(doc, true);
    layout_grid_canvas_flipped(doc, true);
  }
  if (m.v) {
    golden_grid_canvas_flipped(doc, false);
    layout_grid_canvas_flipped(doc, false);
  }
  // The selection follows its mirrored outlines.
  if (!list_is_empty(&doc->friskets)) update_mask_from_friskets(doc);
  for (ListLinks* l = doc->channels.next; l != nullptr && l != &doc->channels; l = l->next) {
    auto* c = static_cast<mask_channel*>(l);
    if (c->is_layer_mask != 0) continue;
    if (Status cs = mirror_channel(m, c, nullptr); !cs.ok()) return cs;
  }
  return mirror_floaters(m, &doc->children);
}

// The current mask's samples inside `r` (channel coordinates) mirrored in
// place; its tiles were saved for undo before.
Status mirror_mask_in_place(const Mirror& m, TilePicture* plane, const QDRect& r) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (plane == nullptr || w <= 0 || h <= 0) return Status::success();
  std::vector<uint8_t> a, b;
  try {
    a.resize(size_t(w));
    b.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return no_room();
  }
  const auto get = [&](int32_t y, std::vector<uint8_t>& row) {
    GetPictureRowBytes(plane, int16_t(y), r.left, int16_t(w), row.data(), false);
    if (m.h) std::reverse(row.begin(), row.end());
  };
  const auto put = [&](int32_t y, const std::vector<uint8_t>& row) {
    PutPictureRowBytes(plane, int16_t(y), r.left, int16_t(w), row.data());
  };
  if (!m.v) {
    for (int32_t y = r.top; y < r.bottom; ++y) get(y, a), put(y, a);
    return Status::success();
  }
  // Rows change places in pairs; an odd count's middle row stays (mirrored
  // across when horizontal too).
  for (int32_t i = r.top, j = r.bottom - 1; i <= j; ++i, --j) {
    get(i, a);
    get(j, b);
    put(i, b);
    if (i != j) put(j, a);
  }
  return Status::success();
}

// The selected layers (or the current one) each mirrored inside its own
// bounds; shapes about the centre of the selected layers' bounds together.
Status mirror_selected(Mirror& m, cruiser* current) {
  std::vector<cruiser*> chosen;
  selected_floaters(&m.document->children, false, &chosen);
  if (chosen.empty() && current != nullptr) chosen.push_back(current);
  QDRect all{0, 0, 0, 0};
  bool first = true;
  for (cruiser* f : chosen) {
    const QDRect& b = f->bounds;
    if (first) {
      all = b;
      first = false;
    } else {
      all = QDRect{std::min(all.top, b.top), std::min(all.left, b.left),
                   std::max(all.bottom, b.bottom), std::max(all.right, b.right)};
    }
    if (f->kind == kFloaterPixel) m.rows_total += b.bottom - b.top;
  }
  m.across = (all.left + all.right) * 65536;
  m.down = (all.top + all.bottom) * 65536;
  for (cruiser* f : chosen) {
    Status s = Status::success();
    if (f->kind == kFloaterPixel)
      s = mirror_pixel_layer(m, static_cast<layer*>(f));
    else if (f->kind == kFloaterShape)
      mirror_shape(m, static_cast<shape*>(f));
    if (!s.ok()) return s;
  }
  for (cruiser* f : chosen)
    if (f->kind == kFloaterGroup) update_group_bounds(f);
  return Status::success();
}

void record_flip(bool horizontal) {
  ::record_simple_command(horizontal ? bw::scriptcore::kRecordFlipCanvasHorizontal
                                     : bw::scriptcore::kRecordFlipCanvasVertical);
}

bool play_flip(bool horizontal) {
  const Status done = flip_document(horizontal, !horizontal, false);
  if (done.ok()) record_flip(horizontal);
  return played_ok(done);
}
bool play_horizontal(const uint8_t*, size_t, const bw::scriptcore::ScriptPlayback&) {
  return play_flip(true);
}
bool play_vertical(const uint8_t*, size_t, const bw::scriptcore::ScriptPlayback&) {
  return play_flip(false);
}

bool play_target(bool horizontal) {
  return played_ok(flip_target(horizontal, true));
}
bool play_target_horizontal(const uint8_t*, size_t, const bw::scriptcore::ScriptPlayback&) {
  return play_target(true);
}
bool play_target_vertical(const uint8_t*, size_t, const bw::scriptcore::ScriptPlayback&) {
  return play_target(false);
}

constexpr bw::scriptcore::ScriptCommandDecl kTargetHorizontalDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordFlipHorizontal, {}, {.play = &play_target_horizontal});
constexpr bw::scriptcore::ScriptCommandDecl kTargetVerticalDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordFlipVertical, {}, {.play = &play_target_vertical});

constexpr bw::scriptcore::ScriptCommandDecl kHorizontalDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordFlipCanvasHorizontal, {}, {.play = &play_horizontal});
constexpr bw::scriptcore::ScriptCommandDecl kVerticalDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordFlipCanvasVertical, {}, {.play = &play_vertical});

}  // namespace flip_document_detail

Status flip_document(bool horizontal, bool vertical, bool interactive) {
  namespace fd = flip_document_detail;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return Status::from_code(kVXErrNotFound);
  if (!horizontal && !vertical) return Status::success();
  if (!convert_plugin_layers(&doc->children, interactive)) return fd::cancelled();
  if (!layers_move_as_pixels(&doc->children))
    return Status::alert(kAlertConversionFailed, kVXErrNotSupported);
  const bool changed = doc->change_marker.changed != 0;
  const int16_t kind = horizontal && vertical ? bw::scriptcore::kRecordCanvasRotate
                       : horizontal           ? bw::scriptcore::kRecordFlipCanvasHorizontal
                                              : bw::scriptcore::kRecordFlipCanvasVertical;
  if (!push_undo_entry(doc, kUndoWholePicture3, kind, false)) return fd::no_room();
  fd::Mirror m;
  m.h = horizontal;
  m.v = vertical;
  m.document = doc;
  m.across = doc->width * 65536;
  m.down = doc->height * 65536;
  m.entry = top_undo_entry(doc);
  if (m.entry == nullptr) return fd::no_room();
  m.rows_total = std::max(1, doc->height + fd::pixel_rows(&doc->children));
  begin_progress(localized_string_or(fd::kProgressTable,
                                     horizontal ? fd::kProgressHorizontal : fd::kProgressVertical,
                                     "Flipping"));
  Status done = fd::mirror_document(m);
  end_progress();
  if (!done.ok()) {
    // What was mirrored goes back, and no undo step is left for it.
    undo_command(true);
    MarkDocumentChanged(doc, changed);
    return done;
  }
  MarkDocumentChanged(doc, true);
  finish_undo_entry();
  mark_flattened_copy_dirty(doc);
  rebuild_channel_list();
  composition_grids_changed();
  document_layout_changed(doc);
  inval_picture_rect(doc, QDRect{0, 0, doc->height, doc->width});
  return Status::success();
}

Status flip_target(bool horizontal, bool replaying) {
  namespace fd = flip_document_detail;
  namespace fx = bw::effectsclassic;
  const int16_t kind =
      horizontal ? bw::scriptcore::kRecordFlipHorizontal : bw::scriptcore::kRecordFlipVertical;
  fx::EffectTarget t;
  Status status;
  // Nothing to flip (no document or view, a group): nothing is recorded.
  if (!fx::resolve_effect_target(!replaying, &t, &status))
    return status.ok() ? fd::cancelled() : status;
  canvas* doc = t.document;
  fd::Mirror m;
  m.h = horizontal;
  m.v = !horizontal;
  m.move = false;
  m.document = doc;
  if (t.mode == fx::ChannelMode::kChannel) {
    // Only the mask being edited, inside the target.
    if (!save_rect_for_undo_ex(doc, t.canvas_rect, true, kind)) return fd::no_room();
    const QDRect r{int16_t(t.rect.top - t.channel_v), int16_t(t.rect.left - t.channel_h),
                   int16_t(t.rect.bottom - t.channel_v), int16_t(t.rect.right - t.channel_h)};
    if (Status s = fd::mirror_mask_in_place(m, t.channel_plane, r); !s.ok()) {
      undo_command(true);
      return s;
    }
    finish_undo_entry();
    MarkDocumentChanged(doc, true);
    inval_picture_rect(doc, QDRect{0, 0, doc->height, doc->width});
    ::record_simple_command(kind);
    return Status::success();
  }
  cruiser* current = t.as_layer;
  if (current == nullptr && !t.whole) {
    // A selection on the canvas is lifted into a layer of its own, which
    // is what flips.
    const bool recording = suspend_script_recording();
    Status floated = float_selection_to_layer(doc, doc, false, false, false, true);
    restore_script_recording(recording);
    if (!floated.ok()) return floated;
    current = doc->current_floater;
    if (current == nullptr) return Status::success();
  }
  const bool changed = doc->change_marker.changed != 0;
  if (!push_undo_entry(doc, kUndoWholePicture3, kind, false)) return fd::no_room();
  m.entry = top_undo_entry(doc);
  if (m.entry == nullptr) return fd::no_room();
  begin_progress(localized_string_or(fd::kProgressTable,
                                     horizontal ? fd::kProgressHorizontal : fd::kProgressVertical,
                                     "Flipping"));
  Status done = Status::success();
  if (current != nullptr) {
    done = fd::mirror_selected(m, current);
  } else {
    m.rows_total = std::max<int32_t>(1, doc->height);
    Result<layer*> made = fd::mirrored_copy(m, doc);
    done = made.ok() ? replace_picture_planes(m.entry, doc, made.value()) : made.status();
    if (made.ok()) release_layer(made.value());
    if (done.ok() && !list_is_empty(&doc->friskets)) update_mask_from_friskets(doc);
    for (ListLinks* l = doc->channels.next; done.ok() && l != nullptr && l != &doc->channels;
         l = l->next) {
      auto* c = static_cast<mask_channel*>(l);
      if (c->is_layer_mask == 0) done = fd::mirror_channel(m, c, nullptr);
    }
  }
  end_progress();
  if (!done.ok()) {
    undo_command(true);
    MarkDocumentChanged(doc, changed);
    return done;
  }
  MarkDocumentChanged(doc, true);
  finish_undo_entry();
  if (current == nullptr) rebuild_channel_list();
  inval_picture_rect(doc, QDRect{0, 0, doc->height, doc->width});
  ::record_simple_command(kind);
  return Status::success();
}

void register_flip_document() {
  namespace fd = flip_document_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  bw::scriptcore::register_script_command_decl(fd::kTargetHorizontalDecl);
  bw::scriptcore::register_script_command_decl(fd::kTargetVerticalDecl);
  for (const bool horizontal : {true, false}) {
    Quarn::Brushwerk::Menus::register_effect_entry_point(
        horizontal ? "flip_horizontal_command" : "flip_vertical_command",
        [horizontal](const EffectArguments&) {
          const Status done = flip_target(horizontal, false);
          if (done.cancelled()) return EntryOutcome::kCancelled;
          if (!done.ok()) {
            show_status(done);
            return EntryOutcome::kCancelled;
          }
          return EntryOutcome::kDone;
        });
  }
  bw::scriptcore::register_script_command_decl(fd::kHorizontalDecl);
  bw::scriptcore::register_script_command_decl(fd::kVerticalDecl);
  const auto answer = [](const Status& done) {
    if (done.cancelled()) return EntryOutcome::kCancelled;
    if (!done.ok()) {
      show_status(done);
      return EntryOutcome::kCancelled;
    }
    return EntryOutcome::kDone;
  };
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "flip_canvas_horizontal", [answer](const EffectArguments& a) {
        const bool half_turn = a.count > 0 && a.values[0] != 0;
        fd::g_half_turn_made = false;
        const Status done = flip_document(true, half_turn, true);
        if (done.ok()) {
          if (half_turn)
            fd::g_half_turn_made = true;
          else
            fd::record_flip(true);
        }
        return answer(done);
      });
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "flip_canvas_vertical", [answer](const EffectArguments& a) {
        if (a.count > 0 && a.values[0] != 0) {
          // The half turn's first step made the whole turn.
          const bool made = fd::g_half_turn_made;
          fd::g_half_turn_made = false;
          return made ? EntryOutcome::kDone : EntryOutcome::kCancelled;
        }
        const Status done = flip_document(false, true, true);
        if (done.ok()) fd::record_flip(false);
        return answer(done);
      });
}

void reset_flip_document_for_tests() {
  flip_document_detail::g_half_turn_made = false;
}

}  // namespace fximage
