#include "platform/toolbox/region.h"

#include <pixman.h>

#include <new>

namespace bw::platform {

struct Region::Impl {
  pixman_region32_t r;
  Impl() { pixman_region32_init(&r); }
  ~Impl() { pixman_region32_fini(&r); }
};

namespace {

// pixman reports allocation failure through a false result; a region that
// cannot hold its rectangles is as out of memory as a failed new.
void check(pixman_bool_t ok) {
  if (!ok) throw std::bad_alloc();
}

bool is_empty_rect(const RegionRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

Region::Region() : impl_(std::make_unique<Impl>()) {}

Region::Region(const RegionRect& rect) : Region() {
  set_rect(rect);
}

Region::Region(const Region& other) : Region() {
  check(pixman_region32_copy(&impl_->r, &other.impl_->r));
}

Region& Region::operator=(const Region& other) {
  if (this != &other) check(pixman_region32_copy(&impl_->r, &other.impl_->r));
  return *this;
}

Region::~Region() = default;

void Region::set_empty() {
  pixman_region32_clear(&impl_->r);
}

void Region::set_rect(const RegionRect& rect) {
  pixman_region32_clear(&impl_->r);
  union_with(rect);
}

void Region::union_with(const Region& other) {
  check(pixman_region32_union(&impl_->r, &impl_->r, &other.impl_->r));
}

void Region::union_with(const RegionRect& rect) {
  if (is_empty_rect(rect)) return;
  check(pixman_region32_union_rect(&impl_->r, &impl_->r, rect.left, rect.top,
                                   uint32_t(rect.right - rect.left),
                                   uint32_t(rect.bottom - rect.top)));
}

void Region::subtract(const Region& other) {
  check(pixman_region32_subtract(&impl_->r, &impl_->r, &other.impl_->r));
}

void Region::intersect(const Region& other) {
  check(pixman_region32_intersect(&impl_->r, &impl_->r, &other.impl_->r));
}

void Region::offset(int32_t dh, int32_t dv) {
  pixman_region32_translate(&impl_->r, dh, dv);
}

bool Region::empty() const {
  return !pixman_region32_not_empty(&impl_->r);
}

bool Region::contains(int32_t h, int32_t v) const {
  return pixman_region32_contains_point(&impl_->r, h, v, nullptr);
}

bool Region::meets(const RegionRect& rect) const {
  if (is_empty_rect(rect)) return false;
  pixman_box32_t box{rect.left, rect.top, rect.right, rect.bottom};
  return pixman_region32_contains_rectangle(&impl_->r, &box) != PIXMAN_REGION_OUT;
}

RegionRect Region::bounds() const {
  if (empty()) return {};
  const pixman_box32_t* b = pixman_region32_extents(&impl_->r);
  return {b->x1, b->y1, b->x2, b->y2};
}

std::vector<RegionRect> Region::rects() const {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&impl_->r, &n);
  std::vector<RegionRect> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return out;
}

bool Region::operator==(const Region& other) const {
  return pixman_region32_equal(&impl_->r, &other.impl_->r);
}

}  // namespace bw::platform
