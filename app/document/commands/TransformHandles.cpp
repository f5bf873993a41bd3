#include "app/document/commands/TransformHandles.h"

#include <algorithm>
#include <cmath>

#include "app/document/layers/ReferenceLayers.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/os/trig.h"
#include "platform/toolbox/events.h"

using namespace bw::scriptcore;

void reset_transform_handles_for_tests() {}

namespace {

constexpr int kHitOrder[8] = {2, 4, 0, 6, 3, 1, 5, 7};

LongPoint to_canvas(const canvas* c, QDPoint p) {
  return view_fixed_to_picture(c->view_transform,
                               LongPoint{int32_t(p.h) * 65536, int32_t(p.v) * 65536});
}

// Snaps a mouse point to the guides when they are shown and snapping is on.
QDPoint snapped(const canvas* c, QDPoint p) {
  if (c->guides != nullptr && c->guides->shown != 0 && c->guides->snap != 0) hit_test_guides(c, &p);
  return p;
}

int32_t mul_frac(int32_t a, int32_t frac) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(a) * frac / 1073741824.0));
}

// Shared course of a drag: the undo entry at the first change and the
// finish at mouse-up. (The XOR handles around each change wait for the
// layer adjuster's handle drawing.)
class DragSession {
 public:
  DragSession(canvas* c, layer* l, int16_t op) : c_(c), l_(l), op_(op), old_area_(l->bounds) {}
  // Installs a new transform; false when its matrix has no inverse.
  bool change(layer_transform t) {
    if (!compute_inverse(&t)) return false;
    if (!changed_) {
      if (prepare_undo(op_, c_) != nullptr) new_undo_transform_record(l_);
      changed_ = true;
    }
    l_->transform = t;
    return true;
  }
  void finish(bool set_mask_on) {
    set_document_cursor(kArrowCursor);
    if (!changed_) return;
    record_set_transform(l_->transform, l_->retain_mask != 0, l_->interpolation);
    invalidate_picture_rect(c_, old_area_);
    if (set_mask_on) l_->masking_options[1] = 1;
    retransform_layer(l_);
    invalidate_picture_rect(c_, l_->bounds);
  }

 private:
  canvas* c_;
  layer* l_;
  int16_t op_;
  QDRect old_area_;
  bool changed_ = false;
};

}  // namespace

// The handles round the reference rectangle, counter-clockwise from the
// bottom left: the corners rotate, the middles of the sides skew.
enum : int {
  kHandleBottomLeft = 0,
  kHandleLeft = 1,
  kHandleTopLeft = 2,
  kHandleTop = 3,
  kHandleTopRight = 4,
  kHandleRight = 5,
  kHandleBottomRight = 6,
  kHandleBottom = 7,
};

bool reference_handle_points(const layer* l, LongPoint out[8]) {
  if (l == nullptr || l->kind != kFloaterPixel || l->margin_layer == 0 || l->reference_kind == 0)
    return false;
  if ((l->flags & (kFloaterHidden | kFloaterLocked)) != 0) return false;
  const QDRect r = reference_source_rect(l);
  const int32_t left = int32_t(r.left) * 65536, top = int32_t(r.top) * 65536;
  const int32_t right = (int32_t(r.right) - 1) * 65536, bottom = (int32_t(r.bottom) - 1) * 65536;
  const int32_t mid_x = left + (right - left) / 2, mid_y = top + (bottom - top) / 2;
  const LongPoint src[8] = {{left, bottom}, {left, mid_y},  {left, top},     {mid_x, top},
                            {right, top},   {right, mid_y}, {right, bottom}, {mid_x, bottom}};
  for (int i = 0; i < 8; ++i) {
    out[i] = src[i];
    transform_point(l->transform, &out[i]);
  }
  return true;
}

namespace transform_handles_detail {

LongPoint midpoint(LongPoint a, LongPoint b) {
  return LongPoint{int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
}

// The corners in handle order (bottom-left, top-left, top-right,
// bottom-right at 0, 2, 4, 6), the middles of the sides between them.
void handles_from_corners(LongPoint bottom_left, LongPoint top_left, LongPoint top_right,
                          LongPoint bottom_right, LongPoint out[8]) {
  out[0] = bottom_left;
  out[2] = top_left;
  out[4] = top_right;
  out[6] = bottom_right;
  out[1] = midpoint(bottom_left, top_left);
  out[3] = midpoint(top_left, top_right);
  out[5] = midpoint(top_right, bottom_right);
  out[7] = midpoint(bottom_right, bottom_left);
}

void handles_from_box(int32_t left, int32_t top, int32_t right, int32_t bottom, LongPoint out[8]) {
  handles_from_corners({left, bottom}, {left, top}, {right, top}, {right, bottom}, out);
}

// The text records' rule: x 65536 + 0.5, truncated.
int32_t float_to_handle_fixed(float v) {
  const double f = double(v) * 65536.0 + 0.5;
  if (!(f > -2147483648.0 && f < 2147483647.0)) return f > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(f);
}

LongPoint fixed_of(DTPoint p) {
  return LongPoint{float_to_handle_fixed(p.x), float_to_handle_fixed(p.y)};
}

bool shape_handles(const cruiser* l) {
  return l != nullptr &&
         (l->kind == kFloaterShape || (l->kind == kFloaterGroup && group_has_only_shapes(l)));
}

// The pointer's samples of a drag, in the view of the press.
class PointerSamples : public MouseEventSource {
 public:
  explicit PointerSamples(const HandlePress& press)
      : dh_(int32_t(press.global_where.h) - press.where.h),
        dv_(int32_t(press.global_where.v) - press.where.v) {
    track_.h = press.global_where.h;
    track_.v = press.global_where.v;
  }
  bool next(MouseSample* out) override {
    if (!bw::platform::track_mouse_location(&track_)) return false;
    *out = MouseSample{QDPoint{int16_t(track_.v - dv_), int16_t(track_.h - dh_)},
                       bw::platform::TickCount(), !track_.released};
    return true;
  }

 private:
  int32_t dh_, dv_;
  bw::platform::MouseTrack track_;
};

QDRect view_rect_of(const canvas* c, const QDRect& r) {
  const QDPoint a = picture_fixed_to_view_int(
      c->view_transform, LongPoint{int32_t(r.left) * 65536, int32_t(r.top) * 65536});
  const QDPoint b = picture_fixed_to_view_int(
      c->view_transform, LongPoint{int32_t(r.right) * 65536, int32_t(r.bottom) * 65536});
  return QDRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

}  // namespace transform_handles_detail

bool layer_handle_points(const cruiser* l, LongPoint out[8]) {
  namespace d = transform_handles_detail;
  if (l == nullptr || (l->flags & (kFloaterHidden | kFloaterLocked)) != 0) return false;
  if (l->kind == kFloaterShape) {
    const IntRect b = shape_kind().outline_bounds(static_cast<const shape*>(l));
    if (b.right < b.left || b.bottom < b.top) return false;
    d::handles_from_box(b.left, b.top, b.right, b.bottom, out);
    return true;
  }
  if (l->kind == kFloaterGroup) {
    const QDRect& r = l->bounds;
    if (!group_has_only_shapes(l) || r.right <= r.left || r.bottom <= r.top) return false;
    d::handles_from_box(int32_t(r.left) * 65536, int32_t(r.top) * 65536,
                        (int32_t(r.right) - 1) * 65536, (int32_t(r.bottom) - 1) * 65536, out);
    return true;
  }
  if (l->kind == kFloaterText) {
    const auto* text = dynamic_cast<const text_cruiser*>(l);
    DTPoint c[4];
    if (text == nullptr || !text_kind().layout_box_corners(text, c)) return false;
    d::handles_from_corners(d::fixed_of(c[3]), d::fixed_of(c[0]), d::fixed_of(c[1]),
                            d::fixed_of(c[2]), out);
    return true;
  }
  return reference_handle_points(dynamic_cast<const layer*>(l), out);
}

QDRect handle_square(QDPoint at) {
  return QDRect{int16_t(at.v - 3), int16_t(at.h - 3), int16_t(at.v + 4), int16_t(at.h + 4)};
}

int handle_at(const canvas* c, const cruiser* l, QDPoint p) {
  LongPoint pts[8];
  if (c == nullptr || !layer_handle_points(l, pts)) return -1;
  for (int i : kHitOrder) {
    const QDRect sq = handle_square(picture_fixed_to_view_int(c->view_transform, pts[i]));
    if (p.v >= sq.top && p.v < sq.bottom && p.h >= sq.left && p.h < sq.right) return i;
  }
  return -1;
}

bool find_transform_handle(const canvas* c, QDPoint where, int* index) {
  int found = -1;
  if (c != nullptr) {
    walk_selected_layers(const_cast<canvas*>(c), false, [&](cruiser* l) {
      if (found < 0) found = handle_at(c, l, where);
    });
  }
  if (index != nullptr) *index = found;
  return found >= 0;
}

bool transform_handle_mouse_down(const HandlePress& press, MouseEventSource* drag) {
  namespace d = transform_handles_detail;
  canvas* c = press.document;
  int handle = -1;
  if (!find_transform_handle(c, press.where, &handle)) return false;
  cruiser* current = c->current_floater;
  const QDRect view_before = current != nullptr ? d::view_rect_of(c, current->bounds) : QDRect{};
  const bool command = (press.modifiers & kModifierCommand) != 0;
  const LayerHandleDrag kind = !command          ? LayerHandleDrag::kScale
                               : handle % 2 == 0 ? LayerHandleDrag::kRotate
                                                 : LayerHandleDrag::kSkew;
  if (d::shape_handles(current)) {
    if (press.tool_event != nullptr) shape_kind().drag_handle(press.tool_event, handle, kind);
  } else if (auto* text = dynamic_cast<text_cruiser*>(current);
             text != nullptr && current->kind == kFloaterText) {
    if (press.tool_event != nullptr) {
      // The whole drag is one step: the text's state before it. A press
      // that changed nothing leaves no step behind, as the other drags.
      undo_stack_entry* entry = prepare_undo(kUndoTextHandleDrag, c);
      if (entry != nullptr) {
        new_undo_text_record(text);
        finish_undo_entry();
      }
      if (!text_kind().drag_handle(text, press.tool_event, handle, kind) && entry != nullptr &&
          top_undo_entry(c) == entry)
        discard_undo_entry(entry);
    }
  } else if (auto* l = dynamic_cast<layer*>(current)) {
    d::PointerSamples pointer(press);
    MouseEventSource* samples = drag != nullptr ? drag : &pointer;
    switch (kind) {
      case LayerHandleDrag::kScale:
        drag_scale_handle(c, l, handle, press.where, (press.modifiers & kModifierShift) != 0,
                          samples);
        break;
      case LayerHandleDrag::kRotate:
        drag_rotate_handle(c, l, press.where, samples);
        break;
      case LayerHandleDrag::kSkew:
        drag_skew_handle(c, l, handle, press.where, samples);
        break;
    }
  }
  if (current != nullptr) {
    set_layer_needs_render(current, true);
    invalidate_picture_rect(c, current->bounds);
    inval_view_rect(c, qd_rect_outset(view_before, 4));
  }
  return true;
}

bool transform_handle_mouse_down(canvas* c, QDPoint where, uint16_t modifiers,
                                 MouseEventSource* drag) {
  HandlePress press;
  press.document = c;
  press.where = where;
  press.global_where = where;
  press.modifiers = modifiers;
  return transform_handle_mouse_down(press, drag);
}

void drag_scale_handle(canvas* c, layer* l, int handle, QDPoint where, bool proportional,
                       MouseEventSource* drag) {
  if (c == nullptr || l == nullptr || handle < 0 || handle > 7 || reference_source(l) == nullptr)
    return;
  const QDRect r = reference_source_rect(l);
  const int32_t L = int32_t(r.left) * 65536, T = int32_t(r.top) * 65536;
  const int32_t R = int32_t(r.right) * 65536, B = int32_t(r.bottom) * 65536;
  struct Row {
    LongPoint anchor;
    bool x, y;
    int16_t cursor;
  };
  const Row rows[8] = {
      {{R, T}, true, true, 120}, {{R, T + (B - T) / 2}, true, false, 118},
      {{R, B}, true, true, 117}, {{L + (R - L) / 2, B}, false, true, 119},
      {{L, B}, true, true, 116}, {{L, T + (B - T) / 2}, true, false, 118},
      {{L, T}, true, true, 121}, {{L + (R - L) / 2, T}, false, true, 119},
  };
  const Row& row = rows[handle];
  const layer_transform t0 = l->transform;
  LongPoint g = to_canvas(c, snapped(c, where));
  untransform_point(t0, &g);
  const double dx = double(g.x) - row.anchor.x, dy = double(g.y) - row.anchor.y;
  // Only the axes this handle scales divide by the grab offset.
  if ((row.x && dx == 0) || (row.y && dy == 0)) return;
  const bool keep_ratio = proportional && handle % 2 == 0;
  set_document_cursor(row.cursor);
  DragSession session(c, l, kRecordScaleDrag);
  QDPoint last = where;
  MouseSample s;
  while (drag != nullptr && drag->next(&s)) {
    const QDPoint m = snapped(c, s.where);
    if (!(m == last)) {
      last = m;
      LongPoint p = to_canvas(c, m);
      untransform_point(t0, &p);
      if (!(p.x == row.anchor.x && p.y == row.anchor.y)) {
        double sx = row.x ? std::trunc((double(p.x) - row.anchor.x) / dx * 65536.0) : 65536.0;
        double sy = row.y ? std::trunc((double(p.y) - row.anchor.y) / dy * 65536.0) : 65536.0;
        if (keep_ratio) {
          if (r.bottom - r.top < r.right - r.left)
            sy = std::copysign(std::fabs(sx), sy);
          else
            sx = std::copysign(std::fabs(sy), sx);
        }
        if (sx != 0 && sy != 0 && std::fabs(sx) < 2147483647.0 && std::fabs(sy) < 2147483647.0) {
          layer_transform t = t0;
          LongPoint origin{t0.words[kSourceX], t0.words[kSourceY]};
          if (row.x)
            origin.x = static_cast<int32_t>(
                row.anchor.x +
                std::trunc(sx * (double(t0.words[kSourceX]) - row.anchor.x) / 65536.0));
          if (row.y)
            origin.y = static_cast<int32_t>(
                row.anchor.y +
                std::trunc(sy * (double(t0.words[kSourceY]) - row.anchor.y) / 65536.0));
          transform_point(t0, &origin);
          t.words[kDestX] = origin.x;
          t.words[kDestY] = origin.y;
          auto scale = [](int32_t w, double f) {
            return static_cast<int32_t>(std::trunc(double(w) * f / 65536.0));
          };
          if (row.x) {
            t.words[kForwardsXX] = scale(t0.words[kForwardsXX], sx);
            t.words[kForwardsYX] = scale(t0.words[kForwardsYX], sx);
          }
          if (row.y) {
            t.words[kForwardsXY] = scale(t0.words[kForwardsXY], sy);
            t.words[kForwardsYY] = scale(t0.words[kForwardsYY], sy);
          }
          session.change(t);
        }
      }
    }
    if (!s.button_down) break;
  }
  session.finish(false);
}

void drag_rotate_handle(canvas* c, layer* l, QDPoint where, MouseEventSource* drag) {
  if (c == nullptr || l == nullptr || reference_source(l) == nullptr) return;
  const LongPoint pivot{(int32_t(l->bounds.left) + l->bounds.right) * 32768,
                        (int32_t(l->bounds.top) + l->bounds.bottom) * 32768};
  const LongPoint g = to_canvas(c, where);
  const layer_transform t0 = l->transform;
  const int32_t a0 = FixATan2(g.x - pivot.x, g.y - pivot.y);
  set_document_cursor(217);
  DragSession session(c, l, kRecordRotateDrag);
  QDPoint last = where;
  MouseSample s;
  while (drag != nullptr && drag->next(&s)) {
    if (!(s.where == last)) {
      last = s.where;
      const LongPoint m = to_canvas(c, s.where);
      if (!(m.x == pivot.x && m.y == pivot.y)) {
        const int32_t theta = FixATan2(m.x - pivot.x, m.y - pivot.y) - a0;
        const int32_t co = FracCos(theta), si = FracSin(theta);
        layer_transform t = t0;
        const int32_t* f = t0.words;
        t.words[kForwardsXX] = mul_frac(f[kForwardsXX], co) - mul_frac(f[kForwardsYX], si);
        t.words[kForwardsXY] = mul_frac(f[kForwardsXY], co) - mul_frac(f[kForwardsYY], si);
        t.words[kForwardsYX] = mul_frac(f[kForwardsXX], si) + mul_frac(f[kForwardsYX], co);
        t.words[kForwardsYY] = mul_frac(f[kForwardsXY], si) + mul_frac(f[kForwardsYY], co);
        const int32_t dx = f[kDestX] - pivot.x, dy = f[kDestY] - pivot.y;
        t.words[kDestX] = mul_frac(dx, co) - mul_frac(dy, si) + pivot.x;
        t.words[kDestY] = mul_frac(dx, si) + mul_frac(dy, co) + pivot.y;
        session.change(t);
      }
    }
    if (!s.button_down) break;
  }
  session.finish(true);
}

void drag_skew_handle(canvas* c, layer* l, int handle, QDPoint where, MouseEventSource* drag) {
  if (c == nullptr || l == nullptr || handle % 2 == 0 || reference_source(l) == nullptr) return;
  const QDRect r = reference_source_rect(l);
  const int32_t W = r.right - r.left, H = r.bottom - r.top;
  if (W <= 0 || H <= 0) return;
  const LongPoint g = to_canvas(c, snapped(c, where));
  const layer_transform t0 = l->transform;
  set_document_cursor(217);
  DragSession session(c, l, kRecordSkewDrag);
  QDPoint last = where;
  MouseSample s;
  while (drag != nullptr && drag->next(&s)) {
    const QDPoint mp = snapped(c, s.where);
    if (!(mp == last)) {
      last = mp;
      const LongPoint m = to_canvas(c, mp);
      const int32_t dx = m.x - g.x, dy = m.y - g.y;
      layer_transform t = t0;
      int32_t* w = t.words;
      switch (handle) {
        case kHandleLeft:
          w[kDestX] += dx;
          w[kDestY] += dy;
          w[kForwardsXX] -= dx / W;
          w[kForwardsYX] -= dy / W;
          break;
        case kHandleTop:
          w[kDestX] += dx;
          w[kDestY] += dy;
          w[kForwardsXY] -= dx / H;
          w[kForwardsYY] -= dy / H;
          break;
        case kHandleRight:
          w[kForwardsXX] += dx / W;
          w[kForwardsYX] += dy / W;
          break;
        default:  // kHandleBottom
          w[kForwardsXY] += dx / H;
          w[kForwardsYY] += dy / H;
          break;
      }
      session.change(t);  // a matrix without inverse is not taken
    }
    if (!s.button_down) break;
  }
  session.finish(true);
}

// --- Set Transform dialog ---

bool SetTransformDialog::open(canvas* c) {
  canvas_ = c;
  layer_ = c != nullptr ? dynamic_cast<layer*>(c->current_floater) : nullptr;
  if (layer_ == nullptr || layer_->reference_kind == 0 || layer_->kind == kFloaterGroup ||
      layer_->kind == kFloaterShape)
    return false;
  transform_params p;
  transform_to_params(layer_->transform, &p);
  h_scale_percent = p.h_scale * 100.0 / 65536;
  v_scale_percent = p.v_scale * 100.0 / 65536;
  angle_degrees = p.angle / 65536.0 * 57.29577951308232;
  slant_degrees = p.slant / 65536.0 * 57.29577951308232;
  proportional = p.h_scale == p.v_scale;
  retain_mask = layer_->retain_mask != 0;
  bilinear = layer_->interpolation != 0;
  return true;
}

bool SetTransformDialog::set_h_scale(double percent) {
  if (!(percent >= 1 && percent <= 1000)) return false;
  h_scale_percent = percent;
  if (proportional) v_scale_percent = percent;
  return true;
}

bool SetTransformDialog::set_v_scale(double percent) {
  if (!(percent >= 1 && percent <= 1000)) return false;
  v_scale_percent = percent;
  if (proportional) h_scale_percent = percent;
  return true;
}

bool SetTransformDialog::slant_acceptable(double degrees) {
  if (!std::isfinite(degrees) || degrees < -360 || degrees > 360) return false;
  // Distance to the nearest odd multiple of 90 degrees.
  const double off = std::fabs(std::fmod(std::fabs(degrees) - 90.0, 180.0));
  return std::fmin(off, 180.0 - off) > 10.0;
}

bool SetTransformDialog::ok() {
  if (layer_ == nullptr) return false;
  if (!slant_acceptable(slant_degrees) || !(h_scale_percent >= 1 && h_scale_percent <= 1000) ||
      !(v_scale_percent >= 1 && v_scale_percent <= 1000) || angle_degrees < -360 ||
      angle_degrees > 360) {
    Beep(1);
    return false;
  }
  transform_params p;
  p.h_scale = static_cast<int32_t>(h_scale_percent * 0.01 * 65536 + 0.5);
  p.v_scale = static_cast<int32_t>(v_scale_percent * 0.01 * 65536 + 0.5);
  p.angle = static_cast<int32_t>(angle_degrees * M_PI / 180 * 65536 + 0.5);
  p.slant = static_cast<int32_t>(slant_degrees * 1143.8189785870038 + 0.5);
  const QDRect r = reference_source_rect(layer_);
  const LongPoint centre{(int32_t(r.left) + r.right) * 32768, (int32_t(r.top) + r.bottom) * 32768};
  layer_transform t = layer_->transform;
  LongPoint p0 = centre;
  transform_point(t, &p0);
  if (!params_to_transform(p, &t)) {
    Beep(1);
    return false;
  }
  LongPoint p1 = centre;
  transform_point(t, &p1);
  t.words[kDestX] += p0.x - p1.x;
  t.words[kDestY] += p0.y - p1.y;
  if (prepare_undo(kRecordSetTransform, canvas_) != nullptr) new_undo_transform_record(layer_);
  const QDRect old_area = layer_->bounds;
  layer_->transform = t;
  layer_->retain_mask = retain_mask ? 1 : 0;
  invalidate_picture_rect(canvas_, old_area);
  layer_->masking_options[1] = 1;
  layer_->interpolation = bilinear ? 1 : 0;
  retransform_layer(layer_);
  invalidate_picture_rect(canvas_, layer_->bounds);
  record_set_transform(layer_->transform, retain_mask, layer_->interpolation);
  return true;
}

// --- Place dialog ---

int32_t PlaceDialog::fit_scale(int32_t visible_width, int32_t visible_height, int32_t picture_width,
                               int32_t picture_height) {
  if (picture_width <= 0 || picture_height <= 0) return 0x10000;
  auto ratio = [](int64_t a, int64_t b) { return static_cast<int32_t>((a << 16) / b); };
  const int32_t sx = ratio(int64_t(visible_width) * 9 / 10, picture_width);
  const int32_t sy = ratio(int64_t(visible_height) * 9 / 10, picture_height);
  return std::max(1, std::min({sx, sy, 0x10000}));
}

QDRect PlaceDialog::frame_for(int32_t width, int32_t height, int32_t sx, int32_t sy, int32_t zoom) {
  const int32_t w = int32_t(int64_t(width) * sx / 65536 * zoom / 65536);
  const int32_t h = int32_t(int64_t(height) * sy / 65536 * zoom / 65536);
  return QDRect{int16_t(-h / 2), int16_t(-w / 2), int16_t(h - h / 2), int16_t(w - w / 2)};
}

PlaceDialog::PlaceDialog(int32_t fit) : h_percent(fit * 100.0 / 65536), v_percent(h_percent) {}

bool PlaceDialog::set_h_percent(double percent) {
  if (!(percent >= 0.1 && percent <= 1000)) return false;
  h_percent = percent;
  if (proportional) v_percent = percent;
  return true;
}

bool PlaceDialog::set_v_percent(double percent) {
  if (!(percent >= 0.1 && percent <= 1000)) return false;
  v_percent = percent;
  if (proportional) h_percent = percent;
  return true;
}

bool PlaceDialog::place(picture* p, const EditArea* view, QDPoint centre,
                        const TVXStringUTF8& name) {
  if (p == nullptr) return false;
  if (!(h_percent >= 0.1 && h_percent <= 1000 && v_percent >= 0.1 && v_percent <= 1000)) {
    release_picture(p);
    return false;
  }
  const int32_t sx = static_cast<int32_t>(h_percent * 0.01 * 65536 + 0.5);
  const int32_t sy = static_cast<int32_t>(v_percent * 0.01 * 65536 + 0.5);
  const QDRect frame = frame_for(p->width, p->height, sx, sy, 0x10000);
  // The frame's top-left at the click: the picture's origin lands there.
  const layer_transform t = placement_transform(view, LongPoint{centre.h, centre.v}, sx, sy, frame);
  place_reference(p, t, retain_mask, pyramid, name);
  return true;
}

// --- Rectangle helpers ---

bool rects_intersect(const QDRect& a, const QDRect& b) {
  return a.top < b.bottom && a.bottom > b.top && a.left < b.right && a.right > b.left;
}

void offset_rect_vh(QDRect* r, int16_t dh, int16_t dv) {
  r->left = int16_t(r->left + dh);
  r->right = int16_t(r->right + dh);
  r->top = int16_t(r->top + dv);
  r->bottom = int16_t(r->bottom + dv);
}

void inset_rect_hv(QDRect* r, int16_t dh, int16_t dv) {
  r->left = int16_t(r->left + dh);
  r->right = int16_t(r->right - dh);
  r->top = int16_t(r->top + dv);
  r->bottom = int16_t(r->bottom - dv);
}

void union_rect_into(const QDRect& a, QDRect* b) {
  b->top = std::min(a.top, b->top);
  b->left = std::min(a.left, b->left);
  b->bottom = std::max(a.bottom, b->bottom);
  b->right = std::max(a.right, b->right);
}

void sect_rect_into(const QDRect& a, QDRect* b) {
  b->top = std::max(a.top, b->top);
  b->left = std::max(a.left, b->left);
  b->bottom = std::min(a.bottom, b->bottom);
  b->right = std::min(a.right, b->right);
}

void clip_rect_pair(QDRect* r, QDRect* companion, const QDRect& limit) {
  if (r->top < limit.top) {
    companion->top = int16_t(companion->top + (limit.top - r->top));
    r->top = limit.top;
  }
  if (r->left < limit.left) {
    companion->left = int16_t(companion->left + (limit.left - r->left));
    r->left = limit.left;
  }
  if (r->bottom > limit.bottom) {
    companion->bottom = int16_t(companion->bottom - (r->bottom - limit.bottom));
    r->bottom = limit.bottom;
  }
  if (r->right > limit.right) {
    companion->right = int16_t(companion->right - (r->right - limit.right));
    r->right = limit.right;
  }
}
