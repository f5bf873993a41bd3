#include "app/document/selectionops/FrisketSmoothing.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"

namespace {

constexpr int32_t kSmoothR = kSmoothingRadius;
constexpr int16_t kSmoothingPathAdjuster = 10;
constexpr int16_t kSmoothUndoName = 232;
// pi as the 16.16 factor the weights were tuned with.
constexpr int64_t kSmoothingPi = 205888;  // 3.1416015625 x 65536

int32_t edge_class(int32_t length) {
  if (length > 2 * kSmoothR) return 9;
  if (length > 7 * kSmoothR / 4) return 8;
  if (length > 3 * kSmoothR / 2) return 7;
  if (length > 5 * kSmoothR / 4) return 6;
  if (length > kSmoothR) return 5;
  if (length > 3 * kSmoothR / 4) return 4;
  if (length > kSmoothR / 2) return 3;
  if (length > kSmoothR / 4) return 2;
  return 1;
}

int32_t distance(LongPoint a, LongPoint b) {
  return int_distance(int32_t(int64_t(b.x) - a.x), int32_t(int64_t(b.y) - a.y));
}

// Every edge keeps its start and gains the points of its class; the closing
// point ends the list.
void resample(const frisket& f, std::vector<LongPoint>* out) {
  const std::vector<LongPoint>& p = f.points;
  for (int32_t i = 0; i < f.point_count; ++i) {
    const LongPoint a = p[size_t(i)], b = p[size_t(i) + 1];
    out->push_back(a);
    const int64_t ex = int64_t(b.x) - a.x, ey = int64_t(b.y) - a.y;
    const int32_t length = distance(a, b);
    const int32_t k = edge_class(length);
    if (k == 9) {
      const int64_t s = (int64_t(kSmoothR) << 16) / length;
      const int64_t dx = ex * s / 65536, dy = ey * s / 65536;
      const auto at = [](int32_t base, int64_t v) { return int32_t(base + v); };
      const int64_t fx[4] = {dx / 4, dx / 2, (3 * dx) / 4, dx};
      const int64_t fy[4] = {dy / 4, dy / 2, (3 * dy) / 4, dy};
      for (int q = 0; q < 4; ++q) out->push_back({at(a.x, fx[q]), at(a.y, fy[q])});
      for (int q = 3; q >= 0; --q) out->push_back({at(b.x, -fx[q]), at(b.y, -fy[q])});
    } else {
      for (int32_t j = 1; j < k; ++j)
        out->push_back(
            {int32_t((k * int64_t(a.x) + j * ex) / k), int32_t((k * int64_t(a.y) + j * ey) / k)});
    }
  }
  out->push_back(p[size_t(f.point_count)]);
}

// The raised cosine (1 + cos(pi d / R)) / 2 in 16.16.
int32_t weight(int32_t d) {
  const int64_t ratio = (int64_t(d) << 16) / kSmoothR;
  const int32_t c = FracCos(int32_t(ratio * kSmoothingPi / 65536)) >> 14;
  return (c + 0x10000) / 2;
}

struct Sums {
  double w = 0, x = 0, y = 0;
  void add(LongPoint p, int32_t wt) {
    w += wt;
    x += std::trunc(double(p.x) * wt / 65536.0);
    y += std::trunc(double(p.y) * wt / 65536.0);
  }
};

LongPoint averaged(const std::vector<LongPoint>& q, int32_t n, int32_t j) {
  const LongPoint c = q[size_t(j)];
  Sums s;
  int32_t back = 0;
  for (int32_t k = 0; k < n - 1; ++k) {
    const LongPoint p = q[size_t(((j - k) % n + n) % n)];
    const int32_t d = distance(c, p);
    if (d > kSmoothR) break;
    s.add(p, weight(d));
    ++back;
  }
  s.add(c, 0x10000);
  for (int32_t k = 0; k < n - 1 - back; ++k) {
    const LongPoint p = q[size_t((j + k) % n)];
    const int32_t d = distance(c, p);
    if (d > kSmoothR) break;
    s.add(p, weight(d));
  }
  return {int32_t(std::trunc(s.x / s.w * 65536.0)), int32_t(std::trunc(s.y / s.w * 65536.0))};
}

// How far `p` lies from the line through `a` and `b` (16.16).
int32_t off_line(LongPoint a, LongPoint b, LongPoint p) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int32_t length = distance(a, b);
  if (length == 0) return distance(a, p);
  const int64_t ux = dx * 65536 / length, uy = dy * 65536 / length;
  return int32_t((ux * (int64_t(p.y) - a.y) - uy * (int64_t(p.x) - a.x)) / 65536);
}

void thin_into(std::vector<LongPoint>* out, LongPoint p) {
  if (!out->empty()) {
    const LongPoint last = out->back();
    if (std::llabs(int64_t(p.x) - last.x) < 0x8000 && std::llabs(int64_t(p.y) - last.y) < 0x8000)
      return;
    if (out->size() >= 2 && std::abs(off_line((*out)[out->size() - 2], p, last)) < 0x1000)
      out->pop_back();
  }
  out->push_back(p);
}

bool smooth_points(frisket* f) {
  std::vector<LongPoint> q, out;
  try {
    int64_t n = 0;
    for (int32_t i = 0; i < f->point_count; ++i)
      n += edge_class(distance(f->points[size_t(i)], f->points[size_t(i) + 1]));
    q.reserve(size_t(n) + 1);
    out.reserve(size_t(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  resample(*f, &q);
  const int32_t n = int32_t(q.size()) - 1;
  for (int32_t j = 0; j < n; ++j) thin_into(&out, averaged(q, n, j));
  // The point count is 16-bit: an outline that would pass it keeps its
  // points rather than wrap.
  if (out.size() > size_t(INT16_MAX)) return true;
  const int16_t written = int16_t(out.size());
  out.push_back(out.front());
  out.shrink_to_fit();
  f->points = std::move(out);
  f->point_count = written;
  return true;
}

}  // namespace

std::vector<LongPoint> smoothing_samples(const frisket* f) {
  std::vector<LongPoint> q;
  if (f != nullptr && f->point_count > 0 && f->points.size() > size_t(f->point_count))
    resample(*f, &q);
  return q;
}

frisket* smooth_frisket(frisket* f, void*) {
  if (f == nullptr || f->point_count <= 0 || f->points.size() < size_t(f->point_count) + 1)
    return nullptr;
  const bool marked = mark_frisket_tree(f);
  if (!smooth_points(f)) {
    unmark_frisket_tree(f, marked);
    show_document_alert(kAlertOutOfMemory);
    return nullptr;
  }
  unmark_frisket_tree(f, marked);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    smooth_frisket(frisket_of(l), nullptr);
  compute_frisket_bounds(f);
  return nullptr;
}

void smooth_friskets(EditArea* view) {
  if (view == nullptr || view->document == nullptr) return;
  canvas* c = view->document;
  if (!has_active_frisket_at_any_depth(&c->friskets)) return;
  set_document_cursor(kBusyCursor);
  const bool adjusting = get_current_tool_id() == kSmoothingPathAdjuster;
  if (adjusting) show_frisket_outlines(view, false);
  for_each_frisket_in(&c->friskets, &smooth_frisket, false);
  if (adjusting) show_frisket_outlines(view, true);
  invalidate_active_frisket_areas();
  update_mask_from_friskets(c);
  record_frisket_selection(true);
  update_document_menus();
}

void smooth_selection() {
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return;
  if (!has_active_frisket_at_any_depth(&view->document->friskets)) return;
  save_selection_for_undo(view->document, kSmoothUndoName);
  smooth_friskets(view);
}
