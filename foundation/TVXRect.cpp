#include "foundation/TVXRect.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinate arithmetic wraps modulo 2^32.
int32_t Add32(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t Sub32(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) - uint32_t(b));
}

// A real coordinate back to 32 bits, truncated toward zero. A value that does
// not fit (or NaN) gives the smallest 32-bit value, as the processor's own
// conversion does, rather than undefined behaviour.
int32_t ToInt32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return int32_t(d);
}

}  // namespace

void TVXRect::SetFromPoints(const TVXPoint& p, const TVXPoint& q) {
  left = std::min(p.x, q.x);
  right = std::max(p.x, q.x);
  top = std::min(p.y, q.y);
  bottom = std::max(p.y, q.y);
}

void TVXRect::Clear() {
  *this = TVXRect();
}

void TVXRect::ResetBounds() {
  left = top = kBoundsSeedLow;
  right = bottom = kBoundsSeedHigh;
}

int32_t TVXRect::Width() const {
  return Sub32(right, left);
}
int32_t TVXRect::Height() const {
  return Sub32(bottom, top);
}

bool TVXRect::IsEmpty() const {
  return !(top < bottom && left < right);
}

bool TVXRect::operator==(const TVXRect& o) const {
  return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
}

bool TVXRect::SameSize(const TVXRect& o) const {
  return Width() == o.Width() && Height() == o.Height();
}

int64_t TVXRect::Area() const {
  return (int64_t(bottom) - int64_t(top)) * (int64_t(right) - int64_t(left));
}

bool TVXRect::Contains(const TVXPoint& p) const {
  return top <= p.y && left <= p.x && p.y < bottom && p.x < right;
}

bool TVXRect::Contains(const TVXRect& o) const {
  if (IsEmpty() || o.IsEmpty()) return false;
  return o.top >= top && o.left >= left && o.bottom <= bottom && o.right <= right;
}

bool TVXRect::Overlaps(const TVXRect& o) const {
  return o.left < right && left < o.right && o.top < bottom && top < o.bottom;
}

void TVXRect::Pin(const TVXPoint& p, TVXPoint* result) const {
  int32_t x = std::max(p.x, left);
  if (x >= right) x = Sub32(right, 1);
  int32_t y = std::max(p.y, top);
  if (y >= bottom) y = Sub32(bottom, 1);
  if (result != nullptr) *result = TVXPoint(x, y);
}

void TVXRect::Inset(int32_t dx, int32_t dy) {
  left = Add32(left, dx);
  top = Add32(top, dy);
  right = Sub32(right, dx);
  bottom = Sub32(bottom, dy);
}

void TVXRect::Offset(int32_t dx, int32_t dy) {
  left = Add32(left, dx);
  right = Add32(right, dx);
  top = Add32(top, dy);
  bottom = Add32(bottom, dy);
}

TVXRect& TVXRect::operator+=(const TVXPoint& p) {
  Offset(p.x, p.y);
  return *this;
}

TVXRect& TVXRect::operator-=(const TVXPoint& p) {
  Offset(Sub32(0, p.x), Sub32(0, p.y));
  return *this;
}

bool TVXRect::Intersect(const TVXRect& o, bool zeroWhenEmpty) {
  if (!IsEmpty()) {
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::min(right, o.right);
    bottom = std::min(bottom, o.bottom);
    if (!IsEmpty()) return true;
  }
  if (zeroWhenEmpty) {
    Clear();
  } else {
    ResetBounds();
  }
  return false;
}

void TVXRect::Extend(const TVXRect& o) {
  top = std::min(top, o.top);
  left = std::min(left, o.left);
  bottom = std::max(bottom, o.bottom);
  right = std::max(right, o.right);
}

void TVXRect::Union(const TVXRect& o) {
  if (IsEmpty()) {
    *this = o;
  } else if (!o.IsEmpty()) {
    Extend(o);
  }
}

void TVXRect::Include(const TVXPoint& p) {
  top = std::min(top, p.y);
  bottom = std::max(bottom, p.y);
  left = std::min(left, p.x);
  right = std::max(right, p.x);
}

TVXPoint TVXRect::Center() const {
  return TVXPoint(Add32(left, right) >> 1, Add32(top, bottom) >> 1);
}
TVXPoint TVXRect::TopCenter() const {
  return TVXPoint(Add32(left, right) / 2, top);
}
TVXPoint TVXRect::LeftCenter() const {
  return TVXPoint(left, Add32(top, bottom) / 2);
}
TVXPoint TVXRect::RightCenter() const {
  return TVXPoint(right, Add32(top, bottom) / 2);
}
TVXPoint TVXRect::BottomCenter() const {
  return TVXPoint(Add32(left, right) / 2, bottom);
}

void TVXRect::CenterOn(const TVXRect& o) {
  int32_t w = Width();
  int32_t h = Height();
  left = ToInt32(std::trunc(double(Add32(o.left, o.right)) * 0.5 - double(w) * 0.5));
  right = Add32(left, w);
  bottom = ToInt32(std::trunc(double(Add32(o.top, o.bottom)) * 0.5 + double(h) * 0.5));
  top = Sub32(bottom, h);
}

void TVXRect::ScaleToFit(const TVXRect& o) {
  double W = Width();
  double H = Height();
  double w = o.Width();
  double h = o.Height();
  double larger = w > h ? w : h;
  // A shape without extent stays a point at the frame's centre.
  double s = larger != 0.0 ? std::max(W, H) / larger : 0.0;
  double nw = s * w;
  double nh = s * h;
  top = ToInt32(std::trunc((H - nh) * 0.5));
  left = ToInt32(std::trunc((W - nw) * 0.5));
  bottom = ToInt32(std::trunc(nh + top));
  right = ToInt32(std::trunc(nw + left));
}

void TVXRect::Scale(float f) {
  auto scaled = [f](int32_t v) {
    float product = float(v) * f;
    return ToInt32(std::floor(double(product) + 0.5));
  };
  top = scaled(top);
  left = scaled(left);
  bottom = scaled(bottom);
  right = scaled(right);
}
