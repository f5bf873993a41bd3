#include "app/document/selection/FrisketRaster.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/TypedDataSource.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/SoftenRect.h"
#include "rip/Tiles.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

// Headroom asked of the tile store beyond the work buffers.
constexpr int64_t kWorkHeadroom = 128000;
constexpr int32_t kMaxPixel = 0x3FFF0000;  // 16383 pixels, 16.16
constexpr int16_t kShapeRectangle = 101;
constexpr int16_t kShapeOval = 102;

struct RasterTestState {
  int antialias = -1;  // -1: read the setting
  bool interior_shortcut = true;
};
RasterTestState g_test;

bool antialias_on() {
  if (g_test.antialias >= 0) return g_test.antialias != 0;
  if (db::DataSourceRegistry* r = db::ExistingDataSourceCollection()) {
    if (auto* source =
            dynamic_cast<db::TypedDataSource<bool>*>(r->Find(kSelectionAntiAliasSetting)))
      return source->GetValue();
  }
  return true;
}

}  // namespace

void set_selection_antialias(bool on) {
  if (db::DataSourceRegistry* r = db::ExistingDataSourceCollection()) {
    if (auto* source =
            dynamic_cast<db::TypedDataSource<bool>*>(r->Find(kSelectionAntiAliasSetting)))
      source->SetValue(on);
  }
}

namespace {

struct Edge {
  int32_t next = -1;
  uint32_t x = 0;       // 16.16 sub-pixel columns
  double slope = 0.0;   // change of x per sub-row, 16.16
  uint32_t bottom = 0;  // 16.16 sub-rows, exclusive
  uint8_t upward = 0;
};

struct Crossing {
  uint16_t x;
  uint8_t upward;
};

struct Span {
  uint32_t x0, x1;
};

struct SubPoint {
  uint32_t x, y;  // 16.16 sub-pixel units
};

SubPoint to_sub(LongPoint p) {
  auto clamp = [](int32_t v) { return uint32_t(std::clamp(v, 0, kMaxPixel)) << 2; };
  return SubPoint{clamp(p.x), clamp(p.y)};
}

// Calls fn(upper, lower, upward, start) for every edge of the frisket and its
// holes that reaches the picture's sub-rows [0, rows).
template <class Fn>
void for_each_edge(const frisket* f, uint32_t rows, Fn& fn) {
  const int32_t n = std::min<int32_t>(int32_t(f->points.size()), int32_t(f->point_count) + 1);
  if (n > 1) {
    SubPoint q = to_sub(f->points[0]);
    for (int32_t i = 1; i < n; ++i) {
      const SubPoint p = to_sub(f->points[size_t(i)]);
      const bool upward = p.y < q.y;
      const SubPoint upper = upward ? p : q;
      const SubPoint lower = upward ? q : p;
      q = p;
      if (upper.y == lower.y) continue;
      const uint32_t start = uint32_t((uint64_t(upper.y) + 0xFFFF) >> 16);
      if (start >= rows) continue;
      fn(upper, lower, upward, start);
    }
  }
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    for_each_edge(frisket_of(l), rows, fn);
}

class Rasteriser {
 public:
  Rasteriser(const picture* p, const frisket* f, TilePicture* plane, bool inverted)
      : f_(f), plane_(plane), width_(p->width), height_(p->height), inverted_(inverted) {}

  QDRect run() {
    if (plane_ == nullptr || width_ <= 0 || height_ <= 0) return changed_;
    rows_ = uint32_t(height_) * 4;
    const uint32_t columns = uint32_t(width_) * 4;
    // The frisket's rectangle in samples, one pixel of margin, within the
    // picture (bounds that do not enclose the points cannot reach outside
    // the coverage row).
    const int64_t left = std::max<int64_t>(((int64_t(f_->bounds[0]) + 0x2000) >> 14) - 4, 0);
    const int64_t right = int64_t((uint32_t(f_->bounds[2]) + 0x2000u) >> 14) + 4;
    base_ = uint32_t(std::min<int64_t>(left, columns)) & ~3u;
    end_ = uint32_t(std::min<int64_t>((right + 3) & ~int64_t(3), columns));
    if (end_ <= base_) return changed_;
    antialias_ = antialias_on();
    shortcut_ = g_test.interior_shortcut &&
                (f_->shape_kind == kShapeRectangle || f_->shape_kind == kShapeOval);

    int64_t edge_count = 0;
    auto count = [&](SubPoint, SubPoint, bool, uint32_t) { ++edge_count; };
    for_each_edge(f_, rows_, count);
    if (edge_count == 0) return changed_;
    const int64_t pixels = (end_ - base_) / 4;
    const int64_t work =
        (edge_count + 10) * int64_t(sizeof(Edge)) + int64_t(rows_) * 4 + pixels * 6 + kWorkHeadroom;
    if (!EnsureTileMemory(GetTileManager(), work)) return changed_;
    try {
      edges_.reserve(size_t(edge_count));
      table_.assign(rows_, -1);
      coverage_.assign(size_t(pixels), 0);
      row_.resize(size_t(pixels));
      crossings_.reserve(100);
    } catch (const std::bad_alloc&) {
      return changed_;
    }
    auto build = [&](SubPoint upper, SubPoint lower, bool upward, uint32_t start) {
      Edge e;
      e.slope = (double(lower.x) - double(upper.x)) * 65536.0 / (double(lower.y) - double(upper.y));
      const double x =
          double(upper.x) + e.slope * (double(uint64_t(start) << 16) - double(upper.y)) / 65536.0;
      e.x = to_word(x);
      e.bottom = lower.y;
      e.upward = upward ? 1 : 0;
      e.next = table_[start];
      table_[start] = int32_t(edges_.size());
      edges_.push_back(e);
    };
    for_each_edge(f_, rows_, build);
    scan();
    return changed_;
  }

 private:
  static uint32_t to_word(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(v);  // truncated toward zero
  }

  void scan() {
    int32_t active = -1;
    for (uint32_t s = 0; s < rows_; ++s) {
      if (active < 0 && table_[s] < 0 && !row_pending_) {
        // Nothing to do until the next edge starts.
        uint32_t t = s + 1;
        while (t < rows_ && table_[t] < 0) ++t;
        if (t >= rows_) break;
        s = t;
      }
      // The new edges go in front of the active list, in table order.
      if (int32_t head = table_[s]; head >= 0) {
        int32_t tail = head;
        while (edges_[size_t(tail)].next >= 0) tail = edges_[size_t(tail)].next;
        edges_[size_t(tail)].next = active;
        active = head;
      }
      const uint64_t here = uint64_t(s) << 16;
      for (int32_t* link = &active; *link >= 0;) {
        Edge& e = edges_[size_t(*link)];
        if (e.bottom <= here)
          *link = e.next;
        else
          link = &e.next;
      }
      crossings_.clear();
      for (int32_t i = active; i >= 0; i = edges_[size_t(i)].next) {
        const Edge& e = edges_[size_t(i)];
        const uint64_t x = (uint64_t(e.x) + 0xFFFF) >> 16;
        crossings_.push_back(Crossing{uint16_t(std::min<uint64_t>(x, 0xFFFF)), e.upward});
      }
      // An outline left open drops the crossing of the last active edge.
      if (crossings_.size() & 1) crossings_.pop_back();
      if (!crossings_.empty()) add_spans(s);
      if ((s & 3) == 3) write_row(s / 4);
      for (int32_t i = active; i >= 0; i = edges_[size_t(i)].next) {
        Edge& e = edges_[size_t(i)];
        e.x = to_word(double(e.x) + e.slope);
      }
    }
    if (row_pending_) write_row(current_row_);
  }

  void add_spans(uint32_t s) {
    // Insertion sort keeps crossings of equal x in list order.
    for (size_t i = 1; i < crossings_.size(); ++i) {
      const Crossing c = crossings_[i];
      size_t j = i;
      for (; j > 0 && crossings_[j - 1].x > c.x; --j) crossings_[j] = crossings_[j - 1];
      crossings_[j] = c;
    }
    current_row_ = s / 4;
    const size_t n = crossings_.size();
    if (!(f_->flags & kFrisketWinding)) {
      for (size_t i = 0; i + 1 < n; i += 2) add_span(s, crossings_[i].x, crossings_[i + 1].x);
      return;
    }
    int32_t sum = 0;
    uint32_t open = 0;
    for (size_t i = 0; i < n; ++i) {
      const int32_t d = crossings_[i].upward ? -1 : 1;
      if (sum == 0) {
        open = crossings_[i].x;
        sum += d;
      } else {
        sum += d;
        if (sum == 0) add_span(s, open, crossings_[i].x);
      }
    }
    if (sum != 0) add_span(s, open, crossings_[n - 1].x);
  }

  void add_span(uint32_t s, uint32_t x0, uint32_t x1) {
    x0 = std::max(x0, base_);
    x1 = std::min(x1, end_);
    if (x1 <= x0) return;
    row_pending_ = true;
    if (shortcut_) {
      sub_spans_[s & 3].push_back(Span{x0, x1});
      return;
    }
    count_span(x0, x1);
  }

  // Adds one to the counter of every sample column of [x0, x1).
  void count_span(uint32_t x0, uint32_t x1) {
    const uint32_t c0 = x0 - base_, c1 = x1 - base_;
    const uint32_t p0 = c0 >> 2, p1 = c1 >> 2;
    touched_lo_ = std::min(touched_lo_, p0);
    touched_hi_ = std::max(touched_hi_, (c1 - 1) >> 2);
    if (p0 == p1) {
      coverage_[p0] = uint16_t(coverage_[p0] + (c1 - c0));
      return;
    }
    coverage_[p0] = uint16_t(coverage_[p0] + 4 - (c0 & 3));
    for (uint32_t p = p0 + 1; p < p1; ++p) coverage_[p] = uint16_t(coverage_[p] + 4);
    if (c1 & 3) coverage_[p1] = uint16_t(coverage_[p1] + (c1 & 3));
  }

  // Rectangles and ovals: when each of the four sub-rows of the pixel row has
  // exactly one span, the pixels all four cover whole are set at once and
  // only the ends are counted sample by sample. Any other row is counted
  // span by span, so the counts always equal the general path's.
  void settle_sub_spans() {
    bool single = true;
    uint32_t e = 0, r = 0xFFFFFFFFu;
    for (const auto& spans : sub_spans_) {
      if (spans.size() != 1) {
        single = false;
        break;
      }
      e = std::max(e, (spans[0].x0 + 3) & ~3u);
      r = std::min(r, spans[0].x1 & ~3u);
    }
    if (single && r > e) {
      std::fill(coverage_.begin() + (e - base_) / 4, coverage_.begin() + (r - base_) / 4,
                uint16_t(16));
      touched_lo_ = std::min(touched_lo_, (e - base_) / 4);
      touched_hi_ = std::max(touched_hi_, (r - base_) / 4 - 1);
      for (const auto& spans : sub_spans_) {
        if (spans[0].x0 < e) count_span(spans[0].x0, e);
        if (spans[0].x1 > r) count_span(r, spans[0].x1);
      }
    } else {
      for (const auto& spans : sub_spans_)
        for (const Span& sp : spans) count_span(sp.x0, sp.x1);
    }
    for (auto& spans : sub_spans_) spans.clear();
  }

  void write_row(uint32_t y) {
    if (!row_pending_) return;
    row_pending_ = false;
    if (shortcut_) settle_sub_spans();
    if (touched_lo_ > touched_hi_) return;
    const uint32_t lo = touched_lo_, hi = touched_hi_;
    touched_lo_ = 0xFFFFFFFFu;
    touched_hi_ = 0;
    const int32_t x0 = int32_t(base_ / 4 + lo);
    const int32_t count = std::min<int32_t>(int32_t(hi - lo + 1), int32_t(width_) - x0);
    if (y < uint32_t(height_) && count > 0) {
      uint32_t* px = row_.data();
      ReadPictureRow(plane_, int32_t(y), x0, count, px);
      int32_t first = -1, last = -1;
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t n = coverage_[lo + uint32_t(i)];
        if (n == 0) continue;
        if (first < 0) first = i;
        last = i;
        px[i] = apply(px[i], n);
      }
      if (first >= 0) {
        WritePictureRow(plane_, int32_t(y), x0, count, px);
        grow(int16_t(y), int16_t(x0 + first), int16_t(x0 + last + 1));
      }
    }
    std::fill(coverage_.begin() + lo, coverage_.begin() + hi + 1, uint16_t(0));
  }

  uint32_t apply(uint32_t pixel, uint32_t n) const {
    uint32_t a = pixel >> 24;
    if (n >= 16 || (!antialias_ && n > 8)) {
      a = inverted_ ? 255 : 0;
    } else {
      const uint32_t c = antialias_ ? n * 4096 : 0;
      const uint32_t h = 255 - (c >> 8);
      a = inverted_ ? 255 - (h * (255 - a) + 127) / 255 : (a * h + 127) / 255;
    }
    return (pixel & 0x00FFFFFFu) | (a << 24);
  }

  void grow(int16_t y, int16_t left, int16_t right) {
    if (!any_) {
      changed_ = QDRect{y, left, int16_t(y + 1), right};
      any_ = true;
      return;
    }
    changed_.top = std::min(changed_.top, y);
    changed_.bottom = std::max(changed_.bottom, int16_t(y + 1));
    changed_.left = std::min(changed_.left, left);
    changed_.right = std::max(changed_.right, right);
  }

  const frisket* f_;
  TilePicture* plane_;
  int16_t width_, height_;
  bool inverted_;
  bool antialias_ = true;
  bool shortcut_ = false;
  uint32_t rows_ = 0;
  uint32_t base_ = 0, end_ = 0;  // sample columns of the coverage row
  std::vector<Edge> edges_;
  std::vector<int32_t> table_;
  std::vector<uint16_t> coverage_;
  std::vector<uint32_t> row_;
  std::vector<Crossing> crossings_;
  std::vector<Span> sub_spans_[4];
  bool row_pending_ = false;
  uint32_t current_row_ = 0;
  uint32_t touched_lo_ = 0xFFFFFFFFu, touched_hi_ = 0;
  QDRect changed_{0, 0, 0, 0};
  bool any_ = false;
};

bool rect_empty(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

void join(QDRect* into, bool* set, const QDRect& r) {
  if (rect_empty(r)) return;
  if (!*set) {
    *into = r;
    *set = true;
    return;
  }
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}

QDRect soften(TilePicture* plane, const picture* p, const QDRect& rect, int32_t radius) {
  return binomial_soften_rect(plane, p->width, p->height, rect, radius);
}

// A feathered frisket on the canvas: drawn into a plane of its own, softened
// there and merged into the mask.
QDRect draw_feathered(picture* p, const frisket* f) {
  TilePictureRef temporary;
  temporary.Create(nullptr, p->width, p->height, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  if (!temporary.IsValid()) return QDRect{0, 0, 0, 0};
  TilePicture* t = temporary.GetPicture();
  QDRect rect = Rasteriser(p, f, t, false).run();
  if (rect_empty(rect)) return rect;
  rect = soften(t, p, rect, f->feather_radius);
  rect.top = std::max<int16_t>(rect.top, 0);
  rect.left = std::max<int16_t>(rect.left, 0);
  rect.bottom = std::min(rect.bottom, p->height);
  rect.right = std::min(rect.right, p->width);
  if (rect_empty(rect)) return QDRect{0, 0, 0, 0};
  const bool inverted = (f->flags & kFrisketInverted) != 0;
  const int32_t count = rect.right - rect.left;
  std::vector<uint32_t> mask(static_cast<size_t>(count));
  std::vector<uint32_t> doc(static_cast<size_t>(count));
  TilePicture* plane = colour_plane_of(p);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    ReadPictureRow(t, y, rect.left, count, mask.data());
    ReadPictureRow(plane, y, rect.left, count, doc.data());
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t tb = mask[size_t(i)] >> 24;
      if (tb == 255) continue;
      uint32_t d = doc[size_t(i)] >> 24;
      if (inverted)
        d = tb == 0 ? 255 : d + (255 - tb) * (255 - d) / 255;
      else
        d = tb == 0 ? 0 : d - (255 - tb) * d / 255;
      doc[size_t(i)] = (doc[size_t(i)] & 0x00FFFFFFu) | (d << 24);
    }
    WritePictureRow(plane, y, rect.left, count, doc.data());
  }
  return rect;
}

struct RenderPass {
  picture* p;
  bool canvas_target;
  QDRect united{0, 0, 0, 0};
  bool set = false;
  int32_t last_radius = 0;

  void walk(ListLinks* list) {
    for (ListLinks* l = list->next; l != list; l = l->next) {
      const frisket* f = frisket_of(l);
      if (f->group) {
        walk(const_cast<ListLinks*>(&f->children));
        continue;
      }
      if (!(f->flags & kFrisketSelected) || (f->flags & (kFrisketInMask | kFrisketCurved)))
        continue;
      QDRect r;
      if (canvas_target && f->feather_radius > 0) {
        r = draw_feathered(p, f);
      } else {
        r = Rasteriser(p, f, colour_plane_of(p), (f->flags & kFrisketInverted) != 0).run();
        last_radius = f->feather_radius;
      }
      join(&united, &set, r);
    }
  }
};

}  // namespace

QDRect rasterise_frisket(const picture* p, const frisket* f, TilePicture* plane) {
  if (p == nullptr || f == nullptr) return QDRect{0, 0, 0, 0};
  return Rasteriser(p, f, plane, (f->flags & kFrisketInverted) != 0).run();
}

QDRect render_friskets_to_mask(picture* p, ListLinks* list) {
  if (p == nullptr || list == nullptr) return QDRect{0, 0, 0, 0};
  set_document_cursor(kBusyCursor);
  auto* document = dynamic_cast<canvas*>(p);
  RenderPass pass{p, document != nullptr};
  pass.walk(list);
  if (document == nullptr && pass.set && pass.last_radius > 0)
    pass.united = soften(colour_plane_of(p), p, pass.united, pass.last_radius);
  if (document != nullptr && document == get_current_picture()) {
    QDRect bounds = pass.united;
    bounds.top = std::max<int16_t>(bounds.top, 0);
    bounds.left = std::max<int16_t>(bounds.left, 0);
    bounds.bottom = std::min(bounds.bottom, document->height);
    bounds.right = std::min(bounds.right, document->width);
    document->marquee_rect = bounds;
    document->marquee_shown = 1;
  }
  return pass.united;
}

namespace {

// True when the group holds no frisket that is not itself an empty group;
// empty groups inside it are dropped on the way.
bool prune_group(frisket* g) {
  bool empty = true;
  for (ListLinks* l = g->children.next; l != &g->children;) {
    ListLinks* next = l->next;
    frisket* f = frisket_of(l);
    if (f->group && prune_group(f)) {
      list_remove(l);
      free_frisket(f);
    } else {
      empty = false;
    }
    l = next;
  }
  return empty;
}

}  // namespace

void prune_frisket_list(picture* p) {
  if (p == nullptr) return;
  for (ListLinks* l = p->friskets.next; l != &p->friskets;) {
    ListLinks* next = l->next;
    frisket* f = frisket_of(l);
    if (f->group && prune_group(f)) {
      list_remove(l);
      free_frisket(f);
    }
    l = next;
  }
}

void mark_friskets(picture* p) {
  if (p == nullptr) return;
  for (ListLinks* l = p->friskets.next; l != &p->friskets; l = l->next)
    frisket_of(l)->flags |= kFrisketSelected;
}

void update_frisket_area(picture* p) {
  if (p == nullptr) return;
  bool any = false;
  int64_t b[4] = {0, 0, 0, 0};
  for (ListLinks* l = p->friskets.next; l != &p->friskets; l = l->next) {
    frisket* f = frisket_of(l);
    compute_frisket_bounds(f);
    if (!any) {
      for (int i = 0; i < 4; ++i) b[i] = f->bounds[i];
      any = true;
      continue;
    }
    b[0] = std::min<int64_t>(b[0], f->bounds[0]);
    b[1] = std::min<int64_t>(b[1], f->bounds[1]);
    b[2] = std::max<int64_t>(b[2], f->bounds[2]);
    b[3] = std::max<int64_t>(b[3], f->bounds[3]);
  }
  if (!any) {
    p->frisket_rect = QDRect{0, 0, 0, 0};
    return;
  }
  // Whole pixels holding the bounds, within the planes.
  auto floor_px = [](int64_t v) { return v >> 16; };
  auto ceil_px = [](int64_t v) { return (v + 0xFFFF) >> 16; };
  p->frisket_rect = QDRect{int16_t(std::clamp<int64_t>(floor_px(b[1]), 0, p->height)),
                           int16_t(std::clamp<int64_t>(floor_px(b[0]), 0, p->width)),
                           int16_t(std::clamp<int64_t>(ceil_px(b[3]), 0, p->height)),
                           int16_t(std::clamp<int64_t>(ceil_px(b[2]), 0, p->width))};
}

void render_friskets_to_mask(cruiser* floater) {
  if (auto* p = dynamic_cast<picture*>(floater)) render_friskets_to_mask(p, &p->friskets);
}

void restore_friskets_into_selection(cruiser* floater) {
  if (auto* p = dynamic_cast<picture*>(floater)) restore_friskets_into_selection(p);
}

QDRect restore_friskets_into_selection(picture* p) {
  if (p == nullptr) return QDRect{0, 0, 0, 0};
  prune_frisket_list(p);
  mark_friskets(p);
  p->frisket_editing = 0;
  update_frisket_area(p);
  return render_friskets_to_mask(p, &p->friskets);
}

void set_frisket_antialias_for_tests(int antialias) {
  g_test.antialias = antialias;
}

void set_frisket_interior_shortcut_for_tests(bool on) {
  g_test.interior_shortcut = on;
}

void reset_frisket_raster_for_tests() {
  g_test = RasterTestState{};
}
