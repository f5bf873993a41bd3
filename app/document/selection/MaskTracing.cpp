#include "app/document/selection/MaskTracing.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <list>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketOutline.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"

namespace {

constexpr int16_t kTraceStrings = 1;
constexpr int16_t kTraceProgressEntry = 295;
constexpr int16_t kTracedOutlineEntry = 297;
constexpr int16_t kTracedGroupEntry = 302;
constexpr int16_t kAlertTraceIncomplete = 296;

struct TraceNames {
  // 16-bit as stored before; shared by the groups and outlines it names.
  uint16_t counter = 1;
};

TraceNames& trace_names() {
  static TraceNames names;
  return names;
}

// The entry's text with every "%d" replaced by the counter, which then
// counts on.
TVXStringUTF8 traced_name(int16_t entry, const char* fallback) {
  std::string text = localized_string_or(kTraceStrings, entry, fallback).ToStdString();
  const std::string number = std::to_string(trace_names().counter++);
  for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at)) {
    text.replace(at, 2, number);
    at += number.size();
  }
  return TVXStringUTF8(text);
}

constexpr int32_t kInside = 128;
constexpr int32_t kOne = 65536;
constexpr int32_t kHalfPixel = 0x8000;
constexpr int32_t kNearby = 0x1000;
constexpr int kSimplifyPasses = 9;
constexpr size_t kWindowSegments = 10;

bool inside(int32_t v) {
  return v < kInside;
}

// The crossing points of a cell's edges, and the segments each corner code
// (8 upper-left, 4 upper-right, 2 lower-left, 1 lower-right inside) joins.
enum CellEdge : uint8_t { kT, kL, kR, kB };
struct CellSegments {
  int count;
  CellEdge edges[2][2];
};
constexpr int kSaddleUpperRight = 6;  // upper-right and lower-left inside
constexpr int kSaddleUpperLeft = 9;   // upper-left and lower-right inside
constexpr CellSegments kCellSegments[16] = {
    {0, {}},         {1, {{kR, kB}}},           {1, {{kL, kB}}},           {1, {{kL, kR}}},
    {1, {{kT, kR}}}, {1, {{kT, kB}}},           {2, {{kT, kL}, {kR, kB}}}, {1, {{kT, kL}}},
    {1, {{kT, kL}}}, {2, {{kT, kR}, {kL, kB}}}, {1, {{kT, kB}}},           {1, {{kT, kR}}},
    {1, {{kL, kR}}}, {1, {{kL, kB}}},           {1, {{kR, kB}}},           {0, {}},
};
// The saddles with their other diagonal joined.
constexpr CellSegments kSaddleApart[2] = {
    {2, {{kT, kR}, {kL, kB}}},
    {2, {{kT, kL}, {kR, kB}}},
};

using Chain = std::deque<LongPoint>;

uint64_t key_of(LongPoint p) {
  return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y);
}

bool same(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}

// Distance of p from the chord a-b across the chord's minor axis.
double chord_distance(LongPoint a, LongPoint b, LongPoint p) {
  const double two30 = 1073741824.0;
  if (std::llabs(int64_t(a.x) - b.x) > std::llabs(int64_t(a.y) - b.y)) {
    const double t = std::trunc(double(int64_t(p.x) - a.x) / double(int64_t(b.x) - a.x) * two30);
    return double(int64_t(p.y) - a.y) - std::trunc(double(int64_t(b.y) - a.y) * t / two30);
  }
  if (a.y == b.y) return double(int64_t(p.x) - a.x);
  const double t = std::trunc(double(int64_t(p.y) - a.y) / double(int64_t(b.y) - a.y) * two30);
  return double(int64_t(p.x) - a.x) - std::trunc(double(int64_t(b.x) - a.x) * t / two30);
}

// Marks for removal the nodes strictly between a and b when they all lie
// within half a pixel of the chord, else splits the window in two.
void straighten(const std::vector<LongPoint>& nodes, size_t a, size_t b, std::vector<bool>* drop) {
  const size_t k = b - a;
  if (k < 3) return;
  bool straight = true;
  for (size_t i = a + 1; i < b && straight; ++i)
    straight = std::fabs(chord_distance(nodes[a], nodes[b], nodes[i])) <= kHalfPixel;
  if (straight) {
    for (size_t i = a + 1; i < b; ++i) (*drop)[i] = true;
    return;
  }
  const size_t middle = a + k / 2;
  straighten(nodes, a, middle, drop);
  straighten(nodes, middle, b, drop);
}

void simplify(std::vector<LongPoint>* nodes) {
  for (int pass = 0; pass < kSimplifyPasses; ++pass) {
    if (nodes->size() < 2) return;
    std::vector<bool> drop(nodes->size(), false);
    const size_t last = nodes->size() - 1;
    for (size_t a = 0; a < last; a += kWindowSegments)
      straighten(*nodes, a, std::min(a + kWindowSegments, last), &drop);
    std::vector<LongPoint> kept;
    for (size_t i = 0; i < nodes->size(); ++i)
      if (!drop[i]) kept.push_back((*nodes)[i]);
    nodes->swap(kept);
  }
}

class Tracer {
 public:
  explicit Tracer(frisket* group) : group_(group) {}
  ~Tracer() {
    for (Chain* c : chains_) delete c;
  }
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  void add_segment(LongPoint p, LongPoint q) {
    auto hit = ends_.find(key_of(p));
    LongPoint other = q;
    if (hit == ends_.end()) {
      hit = ends_.find(key_of(q));
      other = p;
    }
    if (hit == ends_.end()) {
      auto* c = new Chain{p, q};
      chains_.push_back(c);
      ends_[key_of(p)] = c;
      ends_[key_of(q)] = c;
      return;
    }
    Chain* c = hit->second;
    const bool at_front = key_of(c->front()) == hit->first;
    ends_.erase(hit);
    if (at_front) {
      c->push_front(other);
    } else {
      c->push_back(other);
    }
    if (same(c->front(), c->back())) {
      ends_.erase(key_of(other));
      close(c);
      return;
    }
    auto join = ends_.find(key_of(other));
    if (join == ends_.end()) {
      ends_[key_of(other)] = c;
      return;
    }
    Chain* d = join->second;
    ends_.erase(join);
    // The far end of d becomes an end of c.
    const bool d_front = same(d->front(), other);
    if (at_front) {
      if (d_front) {
        for (size_t i = 1; i < d->size(); ++i) c->push_front((*d)[i]);
      } else {
        for (size_t i = d->size() - 1; i-- > 0;) c->push_front((*d)[i]);
      }
    } else {
      if (d_front) {
        for (size_t i = 1; i < d->size(); ++i) c->push_back((*d)[i]);
      } else {
        for (size_t i = d->size() - 1; i-- > 0;) c->push_back((*d)[i]);
      }
    }
    const LongPoint far = at_front ? c->front() : c->back();
    ends_[key_of(far)] = c;
    forget(d);
    if (same(c->front(), c->back())) {
      ends_.erase(key_of(c->front()));
      close(c);
    }
  }

 private:
  void forget(Chain* c) {
    chains_.remove(c);
    delete c;
  }

  void close(Chain* c) {
    std::vector<LongPoint> nodes(c->begin(), c->end());
    forget(c);
    simplify(&nodes);
    std::vector<LongPoint> kept;
    for (const LongPoint& n : nodes) {
      if (!kept.empty()) {
        const LongPoint& k1 = kept.back();
        if (std::abs(n.x - k1.x) < kNearby && std::abs(n.y - k1.y) < kNearby) continue;
        if (kept.size() >= 2) {
          const LongPoint& k2 = kept[kept.size() - 2];
          const int64_t c1 = (int64_t(n.x - k1.x) * (k1.y - k2.y)) / kOne;
          const int64_t c2 = (int64_t(k1.x - k2.x) * (n.y - k1.y)) / kOne;
          if (c1 == c2) {
            kept.back() = n;
            continue;
          }
        }
      }
      kept.push_back(n);
    }
    if (kept.size() < 2) return;
    if (!same(kept.front(), kept.back())) kept.push_back(kept.front());
    frisket* f = frisket_init();
    f->points = std::move(kept);
    f->point_count = int16_t(std::min<size_t>(f->points.size() - 1, INT16_MAX));
    f->flags = kFrisketSelected;
    f->opacity = kFrisketFullOpacity;
    compute_frisket_bounds(f);
    const int64_t w = int64_t(f->bounds[2]) - f->bounds[0];
    const int64_t h = int64_t(f->bounds[3]) - f->bounds[1];
    const int64_t two_pixels = int64_t(kOne) * 2;
    if (w < two_pixels && h < two_pixels && w * h / kOne < kOne) {
      free_frisket(f);
      return;
    }
    f->name = traced_name(kTracedOutlineEntry, "Outline %d");
    append_frisket(&group_->children, f);
  }

  frisket* group_;
  std::list<Chain*> chains_;
  std::unordered_map<uint64_t, Chain*> ends_;
};

void discard_in(ListLinks* list) {
  for (ListLinks* l = list->next; l != list;) {
    ListLinks* next = l->next;
    frisket* f = frisket_of(l);
    if (f->group != 0) {
      discard_in(&f->children);
      if (list_is_empty(&f->children)) {
        list_remove(l);
        free_frisket(f);
      }
    } else if ((f->flags & kFrisketInMask) != 0) {
      list_remove(l);
      free_frisket(f);
    }
    l = next;
  }
}

void make_hole(frisket* container, frisket* hole) {
  list_remove(hole);
  hole->flags |= kFrisketInverted;
  append_frisket(&container->children, hole);
  set_frisket_orientation(container, 0);
}

void sort_holes(frisket* group) {
  ListLinks* head = &group->children;
  for (ListLinks* l = head->previous; l != head;) {
    frisket* m = frisket_of(l);
    ListLinks* before = l->previous;
    set_frisket_orientation(m, 0);
    const LongPoint first = m->points.front();
    bool taken = false;
    for (ListLinks* o = l->previous; o != head; o = o->previous) {
      if (point_in_outline(frisket_of(o), first)) {
        make_hole(frisket_of(o), m);
        taken = true;
        break;
      }
    }
    if (!taken) {
      for (ListLinks* o = l->previous; o != head;) {
        ListLinks* prev = o->previous;
        frisket* other = frisket_of(o);
        if (point_in_outline(m, other->points.front())) {
          if (o == before) before = prev;
          make_hole(m, other);
        }
        o = prev;
      }
    }
    l = before;
  }
}

}  // namespace

int32_t mask_crossing(int32_t a, int32_t b) {
  // An edge whose samples agree has no crossing; its point is never used.
  if (a == b) return 0;
  return int32_t((int64_t(kInside) - a) * kOne / (int64_t(b) - a));
}

void discard_in_mask_friskets(canvas* document) {
  if (document == nullptr || document->friskets.next == nullptr) return;
  discard_in(&document->friskets);
}

frisket* trace_mask_to_friskets(canvas* document, const QDRect& rect, Status* incomplete_trace) {
  if (document == nullptr) return nullptr;
  discard_in_mask_friskets(document);
  const int32_t top = std::max<int32_t>(rect.top, 0), left = std::max<int32_t>(rect.left, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, document->height);
  const int32_t right = std::min<int32_t>(rect.right, document->width);
  TilePicture* plane = document->colour_plane.GetPicture();
  if (plane == nullptr || bottom <= top || right <= left) return nullptr;
  const int32_t width = right - left;

  frisket* group = frisket_init();
  group->group = 1;
  group->opacity = kFrisketFullOpacity;
  group->name = traced_name(kTracedGroupEntry, "Group %d");
  bool incomplete = false;
  begin_progress(localized_string_or(kTraceStrings, kTraceProgressEntry, "Tracing the selection"));
  {
    Tracer tracer(group);
    // A segment whose chain cannot be had is dropped; the outlines closed so
    // far stay, and the shortage is told once, at the end, by the one alert
    // that says both.
    auto add = [&](LongPoint p, LongPoint q) {
      try {
        tracer.add_segment(p, q);
      } catch (const std::bad_alloc&) {
        incomplete = true;
      }
    };
    const float rows = float(std::max<int32_t>(int32_t(rect.bottom) - rect.top, 1));
    // Sample rows with a ring of outside samples around them: index 0 and
    // width + 1 are the virtual columns.
    std::vector<int32_t> upper(size_t(width) + 2, 255), lower(size_t(width) + 2, 255);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    auto read_row = [&](int32_t y, std::vector<int32_t>* out) {
      if (y < top || y >= bottom) {
        std::fill(out->begin(), out->end(), 255);
        return;
      }
      GetPictureRow(plane, int16_t(y), int16_t(left), int16_t(width), row.data());
      (*out)[0] = (*out)[size_t(width) + 1] = 255;
      for (int32_t i = 0; i < width; ++i) (*out)[size_t(i) + 1] = int32_t(row[size_t(i)] >> 24);
    };
    read_row(top - 1, &upper);
    for (int32_t y = top - 1; y < bottom; ++y) {
      read_row(y + 1, &lower);
      // Sample (i) of these rows stands at picture column left - 1 + i.
      const int32_t sy = y * kOne + kHalfPixel;
      for (int32_t i = 0; i <= width; ++i) {
        const int32_t ul = upper[size_t(i)], ur = upper[size_t(i) + 1];
        const int32_t ll = lower[size_t(i)], lr = lower[size_t(i) + 1];
        const int code = (inside(ul) ? 8 : 0) | (inside(ur) ? 4 : 0) | (inside(ll) ? 2 : 0) |
                         (inside(lr) ? 1 : 0);
        if (code == 0 || code == 15) continue;
        const int32_t sx = (left - 1 + i) * kOne + kHalfPixel;
        const LongPoint at[4] = {{sx + mask_crossing(ul, ur), sy},
                                 {sx, sy + mask_crossing(ul, ll)},
                                 {sx + kOne, sy + mask_crossing(ur, lr)},
                                 {sx + mask_crossing(ll, lr), sy + kOne}};
        const CellSegments* segments = &kCellSegments[code];
        // Saddles: the diagonal whose values differ less stays joined, the
        // inside one on a tie.
        if (code == kSaddleUpperRight && std::abs(ur - ll) > std::abs(ul - lr))
          segments = &kSaddleApart[0];
        if (code == kSaddleUpperLeft && std::abs(ul - lr) > std::abs(ur - ll))
          segments = &kSaddleApart[1];
        for (int k = 0; k < segments->count; ++k)
          add(at[segments->edges[k][0]], at[segments->edges[k][1]]);
      }
      upper.swap(lower);
      update_progress(float(y + 1 - top) / rows, false);
    }
  }
  end_progress();
  document->marquee_rect = QDRect{0, 0, document->height, document->width};
  if (incomplete && incomplete_trace != nullptr)
    *incomplete_trace = Status::alert(kAlertTraceIncomplete, kVXErrNoMemory);
  if (list_is_empty(&group->children)) {
    free_frisket(group);
    return nullptr;
  }
  compute_frisket_bounds(group);
  sort_holes(group);
  return group;
}

void reset_mask_tracing_for_tests() {
  trace_names() = TraceNames{};
}
