#include "app/document/selectionops/FreehandOutline.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/view/EditArea.h"
#include "platform/os/zeroed_buffer.h"
#include "platform/toolbox/surface.h"

namespace {

struct FrisketDeleter {
  void operator()(frisket* f) const { free_frisket(f); }
};

struct FreehandState {
  std::unique_ptr<frisket, FrisketDeleter> outline;
  // kFreehandMostPoints each, zeroed: start-up makes them and only a
  // freehand outline writes them.
  bw::platform::ZeroedBuffer<int32_t> samples;
  bw::platform::ZeroedBuffer<uint8_t> flags;
};

FreehandState& state() {
  static FreehandState s;
  return s;
}

void set_mark(frisket* f) {
  f->flags |= kFrisketMark;
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next) set_mark(frisket_of(l));
}

void include_in_bounds(frisket* f, LongPoint p) {
  f->bounds[0] = std::min(f->bounds[0], p.x);
  f->bounds[1] = std::min(f->bounds[1], p.y);
  f->bounds[2] = std::max(f->bounds[2], p.x);
  f->bounds[3] = std::max(f->bounds[3], p.y);
}

void show_point(EditArea* view, LongPoint view_point) {
  if (view == nullptr || view->surface == nullptr) return;
  // Rounded to the nearest view pixel in 64 bits: a point near the 16.16
  // limit must not wrap to the other side of the window.
  const auto round = [](int32_t v) { return int32_t((int64_t(v) + 0x8000) >> 16); };
  const int32_t x = round(view_point.x), y = round(view_point.y);
  const QDRect& d = view->drawing;
  view->surface->SetClip(d.left, d.top, d.right, d.bottom);
  view->surface->XorLine(x, y, x, y, bw::platform::kBlackPattern);
  view->surface->Flush();
}

LongPoint to_picture(const EditArea* view, LongPoint view_point) {
  if (view == nullptr || view->document == nullptr) return view_point;
  return canvas_view_fixed_to_picture_fixed(view->document, view_point);
}

}  // namespace

bool create_freehand_outline() {
  FreehandState& s = state();
  try {
    frisket* f = frisket_init();
    if (f == nullptr) return false;
    s.outline.reset(f);
    f->points.reserve(kFreehandMostPoints);
    if (!s.samples.assign_zeroed(kFreehandMostPoints) ||
        !s.flags.assign_zeroed(kFreehandMostPoints))
      throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    s.outline.reset();
    s.samples.release();
    s.flags.release();
    return false;
  }
  reset_freehand_outline();
  return true;
}

void reset_freehand_outline() {
  frisket* f = state().outline.get();
  if (f == nullptr) return;
  f->flags = 0;
  f->group = 0;
  f->control_points.clear();
  f->point_count = 0;
  f->points.clear();
  for (ListLinks* head : {&f->children, &f->reserved}) {
    while (head->next != head) {
      ListLinks* l = head->next;
      list_remove(l);
      free_frisket(frisket_of(l));
    }
  }
  f->name = next_outline_name();
}

void begin_freehand_outline(EditArea* view, LongPoint view_point, int32_t sample) {
  FreehandState& s = state();
  frisket* f = s.outline.get();
  if (f == nullptr) return;
  const LongPoint p = to_picture(view, view_point);
  set_mark(f);
  f->points.clear();
  std::fill(s.flags.begin(), s.flags.end(), uint8_t(0));
  f->bounds[0] = f->bounds[2] = p.x;
  f->bounds[1] = f->bounds[3] = p.y;
  f->points.push_back(p);
  s.samples[0] = sample;
  f->point_count = 1;
  show_point(view, view_point);
}

void add_freehand_point(EditArea* view, LongPoint view_point, int32_t sample, uint8_t flag) {
  FreehandState& s = state();
  frisket* f = s.outline.get();
  if (f == nullptr || f->point_count < 1 || f->point_count >= kFreehandMostPoints) return;
  const LongPoint p = to_picture(view, view_point);
  include_in_bounds(f, p);
  const size_t slot = size_t(f->point_count);
  f->points.push_back(p);
  s.samples[slot] = sample;
  // A corner marked ahead for this slot stays marked.
  s.flags[slot] |= flag;
  ++f->point_count;
  show_point(view, view_point);
}

void mark_freehand_corner() {
  FreehandState& s = state();
  if (s.outline == nullptr) return;
  const int32_t next = s.outline->point_count;
  for (int32_t slot = next - 2; slot <= next; ++slot)
    if (slot >= 0 && slot < kFreehandMostPoints) s.flags[size_t(slot)] = 1;
}

frisket* freehand_outline() {
  return state().outline.get();
}

const int32_t* freehand_samples() {
  return state().samples.empty() ? nullptr : state().samples.data();
}

const uint8_t* freehand_flags() {
  return state().flags.empty() ? nullptr : state().flags.data();
}

void reset_freehand_outline_for_tests() {
  FreehandState& s = state();
  s.outline.reset();
  s.samples.release();
  s.flags.release();
}
