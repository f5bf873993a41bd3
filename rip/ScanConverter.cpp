#include "rip/ScanConverter.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

#include "foundation/FixedPoint.h"  // truncating_float_to_fixed
#include "rip/FixedMath.h"          // floor_div
#include "rip/MemoryBlocks.h"

namespace {

constexpr int64_t kOne = 65536;  // one pixel in 16.16

CScanConverter* g_shared = nullptr;

// x on the line through (xa, ya) and (xb, yb) at height y, ya < yb, floored.
// For an edge cut to the rows y - ya stays below 2^31 and xb - xa below 2^32.
int64_t XAt(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t y) {
  if (y == yb) return xb;
  return xa + floor_div((y - ya) * (xb - xa), yb - ya);
}

// The same for an edge not yet cut to the rows, whose height may reach 2^32
// and whose product with its width then needs more than 64 bits.
int64_t XAtUncut(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t y) {
  if (y == yb) return xb;
  __extension__ using Wide = __int128;
  const Wide num = Wide(y - ya) * Wide(xb - xa);
  const Wide den = yb - ya;
  Wide q = num / den;
  if (num % den != 0 && num < 0) --q;
  return xa + int64_t(q);
}

// y on the line at x, xa != xb, floored.
int64_t YAt(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t x) {
  if (x == xb) return yb;
  return ya + floor_div((x - xa) * (yb - ya), xb - xa);
}

}  // namespace

void CScanConverter::ClearRowHeads() {
  for (int32_t r = first_row_; r < end_row_; ++r) row_heads_[uint32_t(r)] = 0;
  first_row_ = INT32_MAX;
  end_row_ = INT32_MIN;
}

bool CScanConverter::begin(uint8_t rule, int32_t width, int32_t height) {
  assert(!omp_in_parallel());
  if (width < 0 || height < 0 || width > kScanMaxExtent || height > kScanMaxExtent) return false;
  ClearRowHeads();
  edges_.set_count(0);
  active_.set_count(0);
  edges_taken_ = 0;
  width_ = 0;
  height_ = 0;
  rule_ = rule;
  // Zero-fill clears every slot that comes into existence; slots kept from a
  // larger polygon are clean already (heads and cells are cleared as used).
  if (!row_heads_.set_count(uint32_t(height)) || !cells_.set_count(uint32_t(width) + 1) ||
      !coverage_.set_count(uint32_t(width)))
    return false;
  width_ = width;
  height_ = height;
  return true;
}

bool CScanConverter::add_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int64_t xt = x0, yt = y0, xb = x1, yb = y1;
  int32_t sign = 1;
  if (yb < yt) {
    std::swap(xt, xb);
    std::swap(yt, yb);
    sign = -1;
  }
  const int64_t bottom = int64_t(height_) * kOne;
  if (yb < 0 || yt >= bottom) return false;
  ++edges_taken_;
  // A level edge spans no height: it changes no winding anywhere.
  if (yt == yb) return true;
  const int64_t cut_top = yt < 0 ? 0 : yt;
  const int64_t cut_bottom = yb > bottom ? bottom : yb;
  if (cut_top >= cut_bottom) return true;
  const int64_t x_top = XAtUncut(xt, yt, xb, yb, cut_top);
  const int64_t x_bottom = XAtUncut(xt, yt, xb, yb, cut_bottom);
  const int32_t first = int32_t(cut_top >> 16);
  const int32_t last = int32_t((cut_bottom - 1) >> 16);
  CScanEdge e{
      row_heads_[uint32_t(first)], first, last, sign, x_top, cut_top, x_bottom, cut_bottom, x_top};
  if (!edges_.append(e)) {
    --edges_taken_;
    return false;
  }
  row_heads_[uint32_t(first)] = int32_t(edges_.count());
  if (first < first_row_) first_row_ = first;
  if (last + 1 > end_row_) end_row_ = last + 1;
  return true;
}

bool CScanConverter::add_edge_float(float x0, float y0, float x1, float y1) {
  return add_edge(truncating_float_to_fixed(x0), truncating_float_to_fixed(y0),
                  truncating_float_to_fixed(x1), truncating_float_to_fixed(y1));
}

void CScanConverter::AddCell(int32_t column, int64_t dy, int64_t fx_sum, int32_t sign) {
  if (dy == 0) return;
  CScanCell& cell = cells_[uint32_t(column)];
  // A cell that cancels back to zero may be listed twice; the row's sort
  // drops the repeat. A list that cannot grow makes the row sweep every
  // column of its dirty range instead.
  if (cell.cover == 0 && cell.area == 0 && !touched_overflow_ && !touched_.append(column))
    touched_overflow_ = true;
  cell.cover += sign * dy;
  cell.area += sign * dy * fx_sum;
  if (column < dirty_first_ || dirty_last_ < dirty_first_) dirty_first_ = column;
  if (column > dirty_last_) dirty_last_ = column;
}

// One piece of an edge within a row, y relative to the row top (0 .. kOne,
// y0 < y1), x already within 0 .. width.
void CScanConverter::AddCells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign) {
  const int32_t c0 = int32_t(x0 >> 16);
  const int32_t c1 = int32_t(x1 >> 16);
  if (c0 == c1) {
    const int64_t base = int64_t(c0) * kOne;
    AddCell(c0, y1 - y0, (x0 - base) + (x1 - base), sign);
    return;
  }
  int64_t xs = x0, ys = y0;
  if (x1 > x0) {
    for (int32_t c = c0; c < c1; ++c) {
      const int64_t base = int64_t(c) * kOne;
      const int64_t bx = base + kOne;
      const int64_t by = YAt(x0, y0, x1, y1, bx);
      AddCell(c, by - ys, (xs - base) + kOne, sign);
      xs = bx;
      ys = by;
    }
  } else {
    for (int32_t c = c0; c > c1; --c) {
      const int64_t base = int64_t(c) * kOne;
      const int64_t by = YAt(x0, y0, x1, y1, base);
      AddCell(c, by - ys, xs - base, sign);
      xs = base;
      ys = by;
    }
  }
  const int64_t base = int64_t(c1) * kOne;
  AddCell(c1, y1 - ys, (xs - base) + (x1 - base), sign);
}

// Cuts a piece where it crosses x = 0 and x = width; the parts outside are
// laid along those lines, which keeps the winding of every column inside.
// Only strict crossings are cut, so no cut repeats at its own end.
void CScanConverter::AddSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign) {
  if (y0 == y1) return;
  if ((x0 < 0 && x1 > 0) || (x0 > 0 && x1 < 0)) {
    const int64_t ym = YAt(x0, y0, x1, y1, 0);
    AddClippedRight(x0, y0, 0, ym, sign);
    AddClippedRight(0, ym, x1, y1, sign);
    return;
  }
  AddClippedRight(x0, y0, x1, y1, sign);
}

void CScanConverter::AddClippedRight(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign) {
  const int64_t right = int64_t(width_) * kOne;
  if ((x0 < right && x1 > right) || (x0 > right && x1 < right)) {
    const int64_t ym = YAt(x0, y0, x1, y1, right);
    AddClamped(x0, y0, right, ym, sign);
    AddClamped(right, ym, x1, y1, sign);
    return;
  }
  AddClamped(x0, y0, x1, y1, sign);
}

void CScanConverter::AddClamped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign) {
  if (y0 == y1) return;
  const int64_t right = int64_t(width_) * kOne;
  x0 = x0 < 0 ? 0 : (x0 > right ? right : x0);
  x1 = x1 < 0 ? 0 : (x1 > right ? right : x1);
  AddCells(x0, y0, x1, y1, sign);
}

int32_t CScanConverter::CoverageOf(int64_t twice) const {
  constexpr int64_t kFull = int64_t(1) << 33;  // one pixel at winding 1, doubled
  if (twice < 0) twice = -twice;
  if (rule_ == kScanFillEvenOdd) {
    twice &= 2 * kFull - 1;
    if (twice > kFull) twice = 2 * kFull - twice;
  } else if (twice > kFull) {
    twice = kFull;
  }
  return int32_t(twice >> 17);
}

void CScanConverter::FinishRow(int32_t row, void* context, ScanSpanProc proc) {
  if (dirty_last_ < dirty_first_) return;
  // Cover gathered at the width reaches every column after the last one
  // touched inside: the row's run then goes on to the width.
  const int32_t first = dirty_first_;
  const int32_t end = dirty_last_ >= width_ ? width_ : dirty_last_ + 1;
  int64_t before = 0;
  if (touched_overflow_) {
    for (int32_t c = first; c < end; ++c) {
      CScanCell& cell = cells_[uint32_t(c)];
      coverage_[uint32_t(c)] = CoverageOf(2 * kOne * (before + cell.cover) - cell.area);
      before += cell.cover;
      cell = {0, 0};
    }
  } else {
    // Between the cells the edges touched the coverage is that of the cover
    // summed so far: those columns are filled without reading their cells.
    int32_t* touched = touched_.data();
    const uint32_t n = touched_.count();
    std::sort(touched, touched + n);
    int32_t next = first;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t c = touched[i];
      if (c < next || c >= width_) continue;  // a repeat, or the gathering cell
      if (c > next)
        std::fill(&coverage_[uint32_t(next)], &coverage_[uint32_t(c)],
                  CoverageOf(2 * kOne * before));
      CScanCell& cell = cells_[uint32_t(c)];
      coverage_[uint32_t(c)] = CoverageOf(2 * kOne * (before + cell.cover) - cell.area);
      before += cell.cover;
      cell = {0, 0};
      next = c + 1;
    }
    if (end > next)
      std::fill(&coverage_[uint32_t(next)], &coverage_[uint32_t(end)],
                CoverageOf(2 * kOne * before));
  }
  if (dirty_last_ >= width_) cells_[uint32_t(width_)] = {0, 0};
  touched_.set_count(0);
  touched_overflow_ = false;
  dirty_first_ = 0;
  dirty_last_ = -1;
  if (end > first && proc != nullptr)
    proc(context, row, first, end - first, &coverage_[uint32_t(first)]);
}

bool CScanConverter::render(void* context, ScanSpanProc proc) {
  assert(!omp_in_parallel());
  // The active list holds at most every edge; taking that room first keeps
  // the rows from losing an edge half-way down.
  if (edges_taken_ < 2 ||
      (active_.capacity() < edges_.count() && !active_.set_capacity(edges_.count()))) {
    ClearRowHeads();
    edges_.set_count(0);
    edges_taken_ = 0;
    return false;
  }
  active_.set_count(0);
  for (int32_t r = first_row_; r < end_row_; ++r) {
    for (int32_t link = row_heads_[uint32_t(r)]; link != 0;
         link = edges_[uint32_t(link - 1)].next) {
      active_.append(link - 1);
    }
    row_heads_[uint32_t(r)] = 0;
    const int64_t row_top = int64_t(r) * kOne;
    const int64_t row_bottom = row_top + kOne;
    uint32_t i = 0;
    while (i < active_.count()) {
      CScanEdge& e = edges_[uint32_t(active_[i])];
      const int64_t ya = e.y_top > row_top ? e.y_top : row_top;
      const int64_t yb = e.y_bottom < row_bottom ? e.y_bottom : row_bottom;
      const int64_t xb = XAt(e.x_top, e.y_top, e.x_bottom, e.y_bottom, yb);
      AddSegment(e.x_row, ya - row_top, xb, yb - row_top, e.sign);
      e.x_row = xb;
      if (e.last_row == r) {
        active_[i] = active_.last();
        active_.set_count(active_.count() - 1);
      } else {
        ++i;
      }
    }
    FinishRow(r, context, proc);
  }
  first_row_ = INT32_MAX;
  end_row_ = INT32_MIN;
  edges_.set_count(0);
  active_.set_count(0);
  edges_taken_ = 0;
  return true;
}

bool scan_converter_begin(CScanConverterBase* c, uint8_t rule, int32_t width, int32_t height) {
  return c->begin(rule, width, height);
}

bool scan_converter_add_edge(CScanConverterBase* c, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1) {
  return c->add_edge(x0, y0, x1, y1);
}

bool scan_converter_add_edge_float(CScanConverterBase* c, float x0, float y0, float x1, float y1) {
  return c->add_edge_float(x0, y0, x1, y1);
}

bool scan_converter_render(CScanConverterBase* c, void* context, ScanSpanProc proc) {
  return c->render(context, proc);
}

CScanConverter* shared_scan_converter() {
  if (g_shared != nullptr) return g_shared;
  g_shared = new (std::nothrow) CScanConverter;
  if (g_shared == nullptr && release_spare_memory()) g_shared = new (std::nothrow) CScanConverter;
  return g_shared;
}

void release_shared_scan_converter() {
  delete g_shared;
  g_shared = nullptr;
}
