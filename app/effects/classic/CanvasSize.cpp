#include "app/effects/classic/CanvasSize.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/layers/LayerFraming.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "rip/Lists.h"
#include "rip/QDRects.h"
#include "rip/TilePictureRef.h"

namespace bw::effectsclassic {
namespace canvas_size_detail {

using bw::scriptcore::ScriptCommandDecl;
using bw::scriptcore::ScriptField;
using bw::scriptcore::ScriptFieldType;
using bw::scriptcore::ScriptPlayback;

constexpr int32_t kPayloadBytes = 8;

// The copy between an old and a new mask channel: what is kept, where it
// comes from and where it goes.
struct Span {
  int32_t rows = 0, columns = 0;
  int32_t from_row = 0, from_column = 0, to_row = 0, to_column = 0;
};

Span kept_span(int32_t width, int32_t height, const CanvasAmounts& a) {
  Span s;
  s.columns = width + std::min<int32_t>(a.left, 0) + std::min<int32_t>(a.right, 0);
  s.rows = height + std::min<int32_t>(a.top, 0) + std::min<int32_t>(a.bottom, 0);
  s.from_row = std::max<int32_t>(-a.top, 0);
  s.from_column = std::max<int32_t>(-a.left, 0);
  s.to_row = std::max<int32_t>(a.top, 0);
  s.to_column = std::max<int32_t>(a.left, 0);
  return s;
}

bool copy_channel_rows(TilePicture* from, TilePicture* to, const Span& s,
                       std::vector<uint32_t>& row) {
  for (int32_t i = 0; i < s.rows; ++i) {
    if (!ReadByteRowIntoChannel(from, int16_t(s.from_row + i), int16_t(s.from_column),
                                int16_t(s.columns), row.data(), 3, false))
      return false;
    if (!WriteByteRowFromChannel(to, int16_t(s.to_row + i), int16_t(s.to_column),
                                 int16_t(s.columns), row.data(), 3, false))
      return false;
  }
  return true;
}

Status no_room() {
  return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
}

Status resize_channels(undo_stack_entry* entry, canvas* doc, const CanvasAmounts& a,
                       std::vector<uint32_t>& row) {
  const auto new_w = int16_t(doc->width), new_h = int16_t(doc->height);
  try {
    row.resize(size_t(std::max<int32_t>(std::max<int32_t>(new_w, 4), row.size())));
  } catch (const std::bad_alloc&) {
    return no_room();
  }
  for (ListLinks* l = doc->channels.next; l != nullptr && l != &doc->channels; l = l->next) {
    auto* c = static_cast<mask_channel*>(l);
    if (c->is_layer_mask != 0 || !c->plane.IsValid()) continue;
    TilePicture* old = c->plane.GetPicture();
    const Span span = kept_span(c->width, c->height, a);
    TilePictureRef fresh;
    fresh.CreateLike(c->plane.Owner(), int16_t((new_w + 3) / 4), new_h, c->plane);
    if (!fresh.IsValid()) return no_room();
    if (!copy_channel_rows(old, fresh.GetPicture(), span, row)) return no_room();
    auto* item = new (std::nothrow) UndoSnapshotItem;
    if (item == nullptr) return no_room();
    item->channel = static_cast<channel_object*>(c);
    item->planes[kSavedColour] = c->plane;
    item->channel_geometry = true;
    item->channel_width = c->width;
    item->channel_height = c->height;
    list_insert_after(entry->snapshots.previous, &item->link);
    c->plane = fresh;
    c->width = new_w;
    c->height = new_h;
  }
  return Status::success();
}

// The layers keep their place on the image; Undo moves them back through
// the step's offset records.
void move_layers(canvas* doc, const CanvasAmounts& a) {
  if (a.left == 0 && a.top == 0) return;
  for (ListLinks* l = doc->children.next; l != nullptr && l != &doc->children; l = l->next) {
    cruiser* f = floater_of(l);
    new_undo_shape_record(f, a.left, a.top);
    offset_layer(f, a.top, a.left);
  }
}

// After a cut: the layers left wholly outside the canvas go, kept by the
// step so that Undo puts them back in their places.
void remove_layers_outside(canvas* doc) {
  const QDRect whole{0, 0, doc->height, doc->width};
  std::vector<cruiser*> outside;
  for (ListLinks* l = doc->children.next; l != nullptr && l != &doc->children; l = l->next) {
    cruiser* f = floater_of(l);
    if (!qd_rects_intersect(f->bounds, whole)) outside.push_back(f);
  }
  if (outside.empty()) return;
  set_undoable_layer_removal(true);
  for (cruiser* f : outside) remove_layer(f);
  set_undoable_layer_removal(false);
  SetCurrentFloater(doc, doc->current_floater);
}

// The friskets left wholly outside go too; the step already holds the
// list as it was, so only the live copy loses them.
void remove_friskets_outside(canvas* doc) {
  if (list_is_empty(&doc->friskets)) {
    update_marquee_bounds(doc, nullptr);
    return;
  }
  const QDRect whole{0, 0, doc->height, doc->width};
  bool removed = false;
  for (ListLinks* l = doc->friskets.next; l != &doc->friskets;) {
    ListLinks* next = l->next;
    const int32_t* b = frisket_of(l)->bounds;  // left, top, right, bottom
    const auto pixel = [](int32_t v) { return int16_t((v + 0x8000) >> 16); };
    const QDRect r{pixel(b[1]), pixel(b[0]), pixel(b[3]), pixel(b[2])};
    if (!qd_rects_intersect(r, whole)) {
      list_remove(l);
      free_frisket(frisket_of(l));
      removed = true;
    }
    l = next;
  }
  if (removed) update_mask_from_friskets(doc);
}

Status resize_document(undo_stack_entry* entry, canvas* doc, const CanvasAmounts& a) {
  std::vector<uint32_t> row;
  // The border is paper, not selected (canvas byte 3 is 255 outside the
  // selection).
  const uint32_t paper = (doc->paper_colour & 0x00FFFFFFu) | 0xFF000000u;
  const PlaneFrame frame{-a.top, -a.left, doc->height + a.bottom, doc->width + a.right};
  UndoSnapshotItem* kept = nullptr;
  if (Status s = frame_picture_planes(entry, doc, frame, &paper, &kept); !s.ok()) return s;
  // The view keeps showing the same part of the picture: what was at its
  // centre moved by (left, top).
  kept->view_kept = true;
  kept->view_centre = doc->picture_centre;
  doc->picture_centre.x += int32_t(a.left) * 65536;
  doc->picture_centre.y += int32_t(a.top) * 65536;
  set_canvas_view_transform(doc);
  doc->bounds = QDRect{0, 0, doc->height, doc->width};
  doc->plane_rect = QDRect{0, 0, doc->height, doc->width};
  if (Status s = resize_channels(entry, doc, a, row); !s.ok()) return s;
  move_layers(doc, a);
  // The mosaic's tiles keep their place on the image, as the layers do.
  entry->mosaic_offset[0] = int32_t(a.left) * 65536;
  entry->mosaic_offset[1] = int32_t(a.top) * 65536;
  translate_mosaic(doc, entry->mosaic_offset[0], entry->mosaic_offset[1]);
  if (doc->has_marquee != 0 || doc->selection_active != 0)
    doc->marquee_rect = QDRect{0, 0, doc->height, doc->width};
  if (!a.any_positive()) {
    remove_layers_outside(doc);
    remove_friskets_outside(doc);
  }
  return Status::success();
}

void store_amounts(uint8_t* payload, int16_t a, int16_t b, int16_t c, int16_t d) {
  bw::platform::StoreBE16(payload, uint16_t(a));
  bw::platform::StoreBE16(payload + 2, uint16_t(b));
  bw::platform::StoreBE16(payload + 4, uint16_t(c));
  bw::platform::StoreBE16(payload + 6, uint16_t(d));
}

bool read_amounts(const uint8_t* bytes, size_t size, CanvasAmounts* out) {
  if (bytes == nullptr || size < 8 + size_t(kPayloadBytes)) return false;
  out->top = int16_t(bw::platform::LoadBE16(bytes + 8));
  out->left = int16_t(bw::platform::LoadBE16(bytes + 10));
  out->bottom = int16_t(bw::platform::LoadBE16(bytes + 12));
  out->right = int16_t(bw::platform::LoadBE16(bytes + 14));
  return true;
}

bool replay(const CanvasAmounts& a) {
  return played_ok(change_canvas_size(a));
}

bool play_canvas_size(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  CanvasAmounts a;
  return read_amounts(bytes, size, &a) && replay(a);
}

bool play_crop(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  CanvasAmounts cuts;
  if (!read_amounts(bytes, size, &cuts)) return false;
  return replay(CanvasAmounts{int16_t(-cuts.top), int16_t(-cuts.left), int16_t(-cuts.bottom),
                              int16_t(-cuts.right)});
}

// A recorded resize may mix signs (5, -5, 0, 0), so its text reads the
// amounts over the record's whole range: held to 0..32767 the line would
// replay as a different change.
constexpr ScriptField kCanvasSizeFields[] = {
    {.name = "add_top", .minimum = -32767, .maximum = 32767, .label = 255},
    {.name = "add_left", .minimum = -32767, .maximum = 32767, .label = 256},
    {.name = "add_bottom", .minimum = -32767, .maximum = 32767, .label = 257},
    {.name = "add_right", .minimum = -32767, .maximum = 32767, .label = 258},
};
constexpr ScriptField kCropFields[] = {
    {.name = "cut_top", .minimum = 0, .maximum = 32767, .label = 403},
    {.name = "cut_left", .minimum = 0, .maximum = 32767, .label = 404},
    {.name = "cut_bottom", .minimum = 0, .maximum = 32767, .label = 405},
    {.name = "cut_right", .minimum = 0, .maximum = 32767, .label = 406},
};

constexpr ScriptCommandDecl kCanvasSizeDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordCanvasSize, kCanvasSizeFields, {.play = &play_canvas_size});
constexpr ScriptCommandDecl kCropDecl =
    bw::scriptcore::script_command(bw::scriptcore::kRecordCrop, kCropFields, {.play = &play_crop});

}  // namespace canvas_size_detail

void record_canvas_size(const CanvasAmounts& a) {
  uint8_t payload[canvas_size_detail::kPayloadBytes];
  canvas_size_detail::store_amounts(payload, a.top, a.left, a.bottom, a.right);
  write_effect_record(bw::scriptcore::kRecordCanvasSize, payload, sizeof payload);
}

void record_crop(const CanvasAmounts& cuts) {
  uint8_t payload[canvas_size_detail::kPayloadBytes];
  canvas_size_detail::store_amounts(payload, cuts.top, cuts.left, cuts.bottom, cuts.right);
  write_effect_record(bw::scriptcore::kRecordCrop, payload, sizeof payload);
}

CanvasSizeTarget canvas_size_target(canvas* doc) {
  CanvasSizeTarget t;
  if (doc == nullptr) return t;
  t.document = doc;
  if (has_current_layer(doc) && doc->current_floater != nullptr) {
    cruiser* f = doc->current_floater;
    if (f->kind == kFloaterGroup || frameable_layer(f)) {
      t.floater = f;
      t.width = f->bounds.right - f->bounds.left;
      t.height = f->bounds.bottom - f->bounds.top;
      return t;
    }
    // A shape has no pixels to frame; a plug-in layer's own pixels belong to
    // its plug-in, which has no way here to be told of a new size.
    if (f->kind == kFloaterShape || f->kind == kFloaterPlugin) {
      t.document = nullptr;
      return t;
    }
  }
  // A movie's frames all share one size.
  if (doc->frame_stack != nullptr) {
    t.document = nullptr;
    return t;
  }
  t.width = doc->width;
  t.height = doc->height;
  return t;
}

Status change_canvas_size(const CanvasAmounts& a) {
  using namespace canvas_size_detail;
  const CanvasSizeTarget target = canvas_size_target(get_current_picture());
  canvas* doc = target.document;
  if (doc == nullptr || a.all_zero()) return Status::success();
  // In 32 bits: two int16 amounts on a 16382-pixel side overflow 16 bits.
  const int32_t new_w = target.width + a.left + a.right;
  const int32_t new_h = target.height + a.top + a.bottom;
  // A group's members are each framed on their own edges.
  const bool group = target.floater != nullptr && target.floater->kind == kFloaterGroup;
  if (!group && (!picture_side_in_range(new_w) || !picture_side_in_range(new_h)))
    return Status::alert(kAlertUndoFailed, kVXErrParameter);
  const bool changed = doc->change_marker.changed != 0;
  const int16_t name =
      a.any_positive() ? bw::scriptcore::kRecordCanvasSize : bw::scriptcore::kRecordCrop;
  const bool recording = suspend_script_recording();
  if (!push_undo_entry(doc, kUndoWholePicture, name, false)) {
    restore_script_recording(recording);
    return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
  }
  undo_stack_entry* entry = top_undo_entry(doc);
  Status done = no_room();
  if (entry == nullptr)
    done = no_room();
  else if (target.floater == nullptr)
    done = resize_document(entry, doc, a);
  else if (group)
    done = frame_group_layers(entry, doc, target.floater, a.top, a.left, a.bottom, a.right);
  else
    done = frame_layer_bounds(entry, doc, static_cast<layer*>(target.floater), a.top, a.left,
                              a.bottom, a.right);
  if (!done.ok()) {
    // What changed goes back, and no undo step is left for it.
    undo_command(true);
    MarkDocumentChanged(doc, changed);
  } else {
    MarkDocumentChanged(doc, true);
    finish_undo_entry();
    mark_flattened_copy_dirty(doc);
    rebuild_channel_list();
    document_layout_changed(doc);
  }
  restore_script_recording(recording);
  if (done.ok()) {
    if (a.any_positive())
      record_canvas_size(a);
    else
      record_crop(
          CanvasAmounts{int16_t(-a.top), int16_t(-a.left), int16_t(-a.bottom), int16_t(-a.right)});
  }
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

bool crop_canvas_to(canvas* document, const QDRect& r) {
  if (document == nullptr || r.right <= r.left || r.bottom <= r.top) return false;
  set_current_picture(document);
  const Status done = change_canvas_size(CanvasAmounts{int16_t(-r.top), int16_t(-r.left),
                                                       int16_t(r.bottom - document->height),
                                                       int16_t(r.right - document->width)});
  if (!done.ok() && !done.cancelled()) show_status(done);
  return done.ok();
}

bool ask_and_change_canvas_size() {
  CanvasAmounts a;
  if (!ask_canvas_size(&a)) return false;
  const Status done = change_canvas_size(a);
  if (!done.ok() && !done.cancelled()) show_status(done);
  return done.ok();
}

void register_canvas_size() {
  namespace menus = Quarn::Brushwerk::Menus;
  // The menu passes no amounts: they are asked.
  menus::register_effect_entry_point("change_canvas_size", [](const menus::EffectArguments&) {
    return ask_and_change_canvas_size() ? menus::EntryOutcome::kDone
                                        : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(canvas_size_detail::kCanvasSizeDecl);
  bw::scriptcore::register_script_command_decl(canvas_size_detail::kCropDecl);
}

}  // namespace bw::effectsclassic
