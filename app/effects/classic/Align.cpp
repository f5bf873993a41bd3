#include "app/effects/classic/Align.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace align_detail {

namespace bp = bw::platform;
using bw::scriptcore::kRecordAlign;
using bw::scriptcore::ScriptField;
using bw::scriptcore::ScriptFieldType;

int16_t g_h = kAlignStart;
int16_t g_v = kAlignNone;

// 16.16 {left, top, right, bottom}.
struct FixedBox {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  bool empty() const { return left > right; }
  void add(int64_t l, int64_t t, int64_t r, int64_t b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  void add_pixels(const QDRect& r) {
    add(int64_t(r.left) << 16, int64_t(r.top) << 16, int64_t(r.right) << 16,
        int64_t(r.bottom) << 16);
  }
};

bool is_content_kind(const cruiser* f) {
  return f->kind == kFloaterPixel || f->kind == kFloaterWaterColour || f->kind == kFloaterLiquidInk;
}

FixedBox object_bounds(cruiser* f) {
  FixedBox box;
  if (f->kind == kFloaterShape) {
    auto* s = static_cast<shape*>(f);
    compute_shape_bounds(s);
    for_each_path(s, [&](shape* p) {
      const ShapeOutlinePoint* points = shape_points(p);
      if (points == nullptr) return;
      for (int32_t i = 0; i < p->point_count; ++i)
        box.add(points[i].x, points[i].y, points[i].x, points[i].y);
    });
    box.add(s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2], s->outline_bounds[3]);
    return box;
  }
  int32_t content[4];
  auto* l = dynamic_cast<layer*>(f);
  if (is_content_kind(f) && l != nullptr && layer_content_bounds(l, content)) {
    box.add(int64_t(content[0]) << 16, int64_t(content[1]) << 16, int64_t(content[2]) << 16,
            int64_t(content[3]) << 16);
    return box;
  }
  box.add_pixels(f->bounds);
  return box;
}

std::vector<cruiser*> selected_objects() {
  std::vector<cruiser*> out;
  apply_to_selected_layers([&](cruiser* f) { out.push_back(f); });
  return out;
}

FixedBox united(const std::vector<cruiser*>& objects) {
  FixedBox all;
  for (cruiser* f : objects) {
    const FixedBox b = object_bounds(f);
    if (!b.empty()) all.add(b.left, b.top, b.right, b.bottom);
  }
  return all;
}

// Whole pixels: left and top truncated, right and bottom rounded up.
QDRect pixel_rect(const FixedBox& b) {
  const auto down = [](int64_t v) { return int16_t(v >> 16); };
  const auto up = [](int64_t v) { return int16_t((v + 0xFFFF) >> 16); };
  return QDRect{down(b.top), down(b.left), up(b.bottom), up(b.right)};
}

void redraw(canvas* document, const FixedBox& b) {
  if (b.empty()) return;
  QDRect r = pixel_rect(b);
  r.top = int16_t(r.top - 3);
  r.left = int16_t(r.left - 3);
  r.bottom = int16_t(r.bottom + 3);
  r.right = int16_t(r.right + 3);
  inval_picture_rect(document, r);
}

int64_t offset(int16_t just, int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  switch (just) {
    case kAlignStart:
      return a0 - b0;
    case kAlignCentre:
      return (a0 + a1 - b0 - b1) / 2;
    case kAlignEnd:
      return a1 - b1;
    default:
      return 0;
  }
}

void record_align(int16_t h, int16_t v) {
  uint8_t payload[4];
  bp::StoreBE16(payload, uint16_t(h));
  bp::StoreBE16(payload + 2, uint16_t(v));
  write_effect_record(kRecordAlign, payload, 4);
}

constexpr ScriptField kFields[] = {
    {.name = "h_just", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 3, .label = 106},
    {.name = "v_just", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 3, .label = 106}};

bool play_align(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (bytes == nullptr || size < 12) return false;
  const auto h = int16_t(bp::LoadBE16(bytes + 8));
  const auto v = int16_t(bp::LoadBE16(bytes + 10));
  align_objects(h, v);
  record_align(h, v);
  return true;
}

constexpr bw::scriptcore::ScriptCommandDecl kCommand =
    bw::scriptcore::script_command(kRecordAlign, kFields, {.play = &play_align});

// --- the dialog ---

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kFirstHorizontal = 3;
constexpr int16_t kFirstVertical = 7;
constexpr int16_t kPictureItem = 11;
constexpr bp::RegionRect kPictureBounds{200, 16, 264, 80};

struct DialogChoices {
  int16_t h = 0, v = 0;
};

void show_choices(bp::ModalDialog& dialog, const DialogChoices& c) {
  for (bp::DialogItem& item : dialog.items) {
    if (item.number >= kFirstHorizontal && item.number < kFirstVertical)
      item.checked = item.number - kFirstHorizontal == c.h;
    else if (item.number >= kFirstVertical && item.number < kPictureItem)
      item.checked = item.number - kFirstVertical == c.v;
  }
}

// Three bars of different lengths in a frame, placed as the choice would
// place them.
void draw_picture(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  if (item != kPictureItem) return;
  const auto* c = static_cast<const DialogChoices*>(data);
  const bp::RegionRect& r = kPictureBounds;
  bp::FillDialogRect(canvas, r, 0xFFFFFF);
  bp::FrameDialogRect(canvas, r, 0x000000);
  const int32_t inner = 48, lengths[3] = {40, 24, 32}, heights[3] = {8, 12, 10};
  const int32_t spread[3] = {0, 16, 32};
  for (int i = 0; i < 3; ++i) {
    const int32_t w = lengths[i], h = heights[i];
    int32_t x = r.left + 8;
    if (c->h == kAlignCentre) x += (inner - w) / 2;
    if (c->h == kAlignEnd) x += inner - w;
    if (c->h == kAlignNone) x += (i * 7) % (inner - w + 1);
    int32_t y = r.top + 8 + spread[i];
    if (c->v == kAlignStart) y = r.top + 8;
    if (c->v == kAlignCentre) y = r.top + 8 + (inner - h) / 2;
    if (c->v == kAlignEnd) y = r.top + 8 + inner - h;
    bp::FillDialogRect(canvas, {x, y, x + w, y + (c->v == kAlignNone ? 6 : h)},
                       0x404040u + uint32_t(i) * 0x303030u);
  }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* c = static_cast<DialogChoices*>(data);
  if (item >= kFirstHorizontal && item < kFirstVertical) c->h = int16_t(item - kFirstHorizontal);
  if (item >= kFirstVertical && item < kPictureItem) c->v = int16_t(item - kFirstVertical);
  show_choices(dialog, *c);
}

bp::ModalDialog build_dialog(DialogChoices* c) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kAlignDialog;
  dialog.title = "Align";
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  const char* across[4] = {"Left", "Center", "Right", "None"};
  const char* down[4] = {"Top", "Middle", "Bottom", "None"};
  for (int16_t i = 0; i < 4; ++i)
    dialog.items.push_back(
        bp::make_dialog_item(int16_t(kFirstHorizontal + i), Kind::kCheckBox, across[i]));
  for (int16_t i = 0; i < 4; ++i)
    dialog.items.push_back(
        bp::make_dialog_item(int16_t(kFirstVertical + i), Kind::kCheckBox, down[i]));
  bp::DialogItem picture = bp::make_dialog_item(kPictureItem, Kind::kUserItem);
  picture.bounds = kPictureBounds;
  picture.draw = &draw_picture;
  dialog.items.push_back(picture);
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = c;
  show_choices(dialog, *c);
  return dialog;
}

}  // namespace align_detail

namespace ad = align_detail;

int16_t& align_h_just() {
  return ad::g_h;
}
int16_t& align_v_just() {
  return ad::g_v;
}

bool layer_content_bounds(layer* l, int32_t out[4]) {
  TilePicture* plane = colour_plane_of(l);
  const int32_t width = l->bounds.right - l->bounds.left;
  const int32_t height = l->bounds.bottom - l->bounds.top;
  if (plane == nullptr || width <= 0 || height <= 0) return false;
  std::vector<uint32_t> row(size_t(width), 0);
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int32_t y = 0; y < height; ++y) {
    if (!GetPictureRow(plane, int16_t(y + l->content_v), l->content_h, int16_t(width), row.data()))
      continue;
    for (int32_t x = 0; x < width; ++x) {
      if ((row[size_t(x)] >> 24) == 0xFF) continue;  // fully transparent
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = y + 1;
    }
  }
  if (left > right) return false;
  out[0] = l->bounds.left + left;
  out[1] = l->bounds.top + top;
  out[2] = l->bounds.left + right;
  out[3] = l->bounds.top + bottom;
  return true;
}

void align_objects(int16_t h, int16_t v) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  const std::vector<cruiser*> objects = ad::selected_objects();
  const ad::FixedBox area = ad::united(objects);
  ad::redraw(document, area);
  prepare_undo(ad::kRecordAlign, document);
  const QDRect pixels = ad::pixel_rect(area);
  for (cruiser* f : objects) {
    const ad::FixedBox b = ad::object_bounds(f);
    if (b.empty() || area.empty()) continue;
    if (f->kind == kFloaterShape) {
      const auto dx = int32_t(ad::offset(h, area.left, area.right, b.left, b.right));
      const auto dy = int32_t(ad::offset(v, area.top, area.bottom, b.top, b.bottom));
      if (dx == 0 && dy == 0) continue;
      new_undo_move_record(f, dx, dy);
      move_object_by(f, dx, dy);
    } else {
      const QDRect r = ad::pixel_rect(b);
      const auto dx = int16_t(ad::offset(h, pixels.left, pixels.right, r.left, r.right));
      const auto dy = int16_t(ad::offset(v, pixels.top, pixels.bottom, r.top, r.bottom));
      if (dx == 0 && dy == 0) continue;
      offset_layer(f, dy, dx);
      new_undo_shape_record(f, dx, dy);
      update_parent_group_bounds(f);
    }
  }
  finish_undo_entry();
  MarkDocumentChanged(document, true);
  ad::redraw(document, ad::united(objects));
  update_layer_commands(false);
}

bool run_align_dialog(int16_t* h, int16_t* v) {
  namespace menus = Quarn::Brushwerk::Menus;
  ad::DialogChoices choices{ad::g_h, ad::g_v};
  set_arrow_cursor();
  menus::disable_menus(true);
  bw::platform::ModalDialog dialog = ad::build_dialog(&choices);
  const bool ok =
      bw::platform::RunModalDialog(dialog) == bw::platform::ModalDialogResult::kConfirmed;
  menus::disable_menus(false);
  menus::update_menus();
  if (!ok) return false;
  ad::g_h = std::clamp<int16_t>(choices.h, 0, 3);
  ad::g_v = std::clamp<int16_t>(choices.v, 0, 3);
  *h = ad::g_h;
  *v = ad::g_v;
  return true;
}

Status do_align() {
  if (get_current_picture() == nullptr) return Status::success();
  int16_t h = 0, v = 0;
  if (!run_align_dialog(&h, &v)) return Status::from_code(kVXErrUserCancelled);
  align_objects(h, v);
  ad::record_align(h, v);
  return Status::success();
}

void register_align() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("align_command", [](const menus::EffectArguments&) {
    const Status done = do_align();
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(ad::kCommand);
}

void reset_align_for_tests() {
  ad::g_h = kAlignStart;
  ad::g_v = kAlignNone;
}

}  // namespace bw::effectsclassic
