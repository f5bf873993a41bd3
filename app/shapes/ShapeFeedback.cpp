#include "app/shapes/ShapeFeedback.h"

#include <algorithm>
#include <cstdlib>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/shapes/ShapePreferences.h"
#include "platform/toolbox/surface.h"

namespace {

// Into the view's surface, clipped to its drawing rectangle.
class SurfaceFeedback final : public ShapeFeedbackTarget {
 public:
  void line(EditArea* view, QDPoint from, QDPoint to, uint32_t colour, bool invert) override {
    bw::platform::Surface* s = clipped_surface(view);
    if (s == nullptr) return;
    if (invert) {
      s->XorLine(from.h, from.v, to.h, to.v, bw::platform::kBlackPattern);
    } else {
      bw::platform::for_each_line_pixel(from.h, from.v, to.h, to.v,
                                        [&](int32_t x, int32_t y) { put(s, view, x, y, colour); });
    }
    s->ClearClip();
  }
  void marker(EditArea* view, const QDRect& box, int16_t kind, uint32_t colour,
              bool invert) override {
    bw::platform::Surface* s = clipped_surface(view);
    if (s == nullptr) return;
    if (invert) {
      s->InvertRect(box.left, box.top, box.right, box.bottom);
    } else {
      for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x) {
          const bool edge =
              x == box.left || y == box.top || x == box.right - 1 || y == box.bottom - 1;
          // An anchor's frame is drawn over an erased inside.
          put(s, view, x, y, kind == kMarkerAnchor && !edge ? 0xFFFFFFu : colour);
        }
    }
    s->ClearClip();
  }

 private:
  static bw::platform::Surface* clipped_surface(EditArea* view) {
    if (view == nullptr || view->surface == nullptr) return nullptr;
    view->surface->SetClip(view->drawing.left, view->drawing.top, view->drawing.right,
                           view->drawing.bottom);
    return view->surface;
  }
  static void put(bw::platform::Surface* s, const EditArea* view, int32_t x, int32_t y,
                  uint32_t colour) {
    if (x < view->drawing.left || y < view->drawing.top || x >= view->drawing.right ||
        y >= view->drawing.bottom || x < 0 || y < 0 || x >= s->width() || y >= s->height())
      return;
    uint32_t& p = s->pixels()[size_t(y) * size_t(s->width()) + size_t(x)];
    p = (p & 0xFF000000u) | (colour & 0x00FFFFFFu);
  }
};

struct FeedbackState {
  SurfaceFeedback surface;
  ShapeFeedbackTarget* target = nullptr;
};

FeedbackState& feedback() {
  static FeedbackState f;
  return f;
}

QDPoint whole(LongPoint v) {
  const auto round = [](int32_t c) {
    return int16_t(std::clamp<int64_t>((int64_t(c) + 32768) >> 16, INT16_MIN, INT16_MAX));
  };
  return QDPoint{round(v.y), round(v.x)};
}

}  // namespace

ShapeFeedbackTarget::~ShapeFeedbackTarget() = default;

void set_shape_feedback_target(ShapeFeedbackTarget* target) {
  feedback().target = target;
}

ShapeFeedbackTarget& shape_feedback_target() {
  FeedbackState& f = feedback();
  return f.target != nullptr ? *f.target : f.surface;
}

uint32_t shape_handle_colour() {
  return uint32_t(shape_settings().i32(16)) & 0xFFFFFFu;
}

uint32_t shape_anchor_colour() {
  return shape_outline_colour() & 0xFFFFFFu;
}

uint32_t shape_selected_anchor_colour() {
  return uint32_t(shape_settings().i32(12)) & 0xFFFFFFu;
}

void draw_point_marker(EditArea* view, LongPoint v, int16_t kind, bool invert) {
  const bool large = (shape_preference_flags() & kShapePrefsLargeMarkers) != 0;
  int32_t before = 2, after = 3;  // pixels around the position, the end excluded
  if (!large) {
    v.x += 32768;
    v.y += 32768;
  } else if (kind != kMarkerHandle) {
    before = 3;
    after = 5;
  } else {
    after = 4;
  }
  const int32_t x = int32_t(int64_t(v.x) >> 16), y = int32_t(int64_t(v.y) >> 16);
  const auto c16 = [](int64_t c) { return int16_t(std::clamp<int64_t>(c, INT16_MIN, INT16_MAX)); };
  const QDRect box{c16(int64_t(y) - before), c16(int64_t(x) - before), c16(int64_t(y) + after),
                   c16(int64_t(x) + after)};
  const uint32_t colour = kind == kMarkerHandle   ? shape_handle_colour()
                          : kind == kMarkerAnchor ? shape_anchor_colour()
                                                  : shape_selected_anchor_colour();
  shape_feedback_target().marker(view, box, kind, colour, invert);
}

void draw_point_feedback(EditArea* view, const ShapeOutlinePoint& point,
                         const ShapeOutlinePoint* previous, bool invert) {
  if (view == nullptr || view->document == nullptr) return;
  const ViewTransformPair& t = view->document->view_transform;
  const LongPoint anchor = picture_fixed_to_view(t, anchor_of(point));
  const QDPoint at = whole(anchor);
  ShapeFeedbackTarget& target = shape_feedback_target();
  const auto handle = [&](LongPoint picture_handle) {
    const LongPoint h = picture_fixed_to_view(t, picture_handle);
    const QDPoint end = whole(h);
    if (end == at) return;
    target.line(view, at, end, shape_handle_colour(), invert);
    draw_point_marker(view, h, kMarkerHandle, invert);
  };
  if (previous != nullptr && (previous->flags & kPointHandlesShown) != 0) handle(c2_of(*previous));
  if ((point.flags & kPointHandlesShown) != 0) handle(c1_of(point));
  draw_point_marker(view, anchor,
                    (point.flags & kPointSelected) != 0 ? kMarkerSelectedAnchor : kMarkerAnchor,
                    invert);
}
