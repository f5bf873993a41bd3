// Integer points and rectangles of signed 32-bit coordinates.
//
// A rectangle is {left, top, right, bottom} and half-open: a point lies inside
// when left <= x < right and top <= y < bottom. It is empty unless top < bottom
// and left < right. Coordinate arithmetic wraps modulo 2^32 without checks.
#pragma once

#include <cstdint>

struct TVXPoint {
  int32_t x = 0;
  int32_t y = 0;

  constexpr TVXPoint() = default;
  constexpr TVXPoint(int32_t px, int32_t py) : x(px), y(py) {}
  constexpr bool operator==(const TVXPoint&) const = default;
};

struct TVXRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  // The empty rectangle that extending by a point or rectangle turns into
  // exactly that point or rectangle.
  static constexpr int32_t kBoundsSeedLow = 2147483647;
  static constexpr int32_t kBoundsSeedHigh = -2147483647;

  constexpr TVXRect() = default;
  constexpr TVXRect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  // From corners as given (not reordered).
  constexpr TVXRect(const TVXPoint& p, const TVXPoint& q)
      : left(p.x), top(p.y), right(q.x), bottom(q.y) {}

  void SetFromPoints(const TVXPoint& p, const TVXPoint& q);
  void Clear();
  void ResetBounds();

  int32_t Width() const;
  int32_t Height() const;
  bool IsEmpty() const;
  bool operator==(const TVXRect& o) const;
  bool SameSize(const TVXRect& o) const;
  // Height x width, formed in 64 bits so that large rectangles do not wrap.
  int64_t Area() const;

  bool Contains(const TVXPoint& p) const;
  bool Contains(const TVXRect& o) const;
  bool Overlaps(const TVXRect& o) const;
  bool Intersects(const TVXRect& o) const { return Overlaps(o); }
  // Clamps p into the rectangle; the result goes to *result.
  void Pin(const TVXPoint& p, TVXPoint* result) const;

  void Inset(int32_t dx, int32_t dy);
  void Offset(int32_t dx, int32_t dy);
  TVXRect& operator+=(const TVXPoint& p);
  TVXRect& operator-=(const TVXPoint& p);

  // Intersects with o; an empty result becomes all zeros (zeroWhenEmpty) or
  // the bounds seed. True when the result is not empty.
  bool Intersect(const TVXRect& o, bool zeroWhenEmpty);
  void Extend(const TVXRect& o);
  void Union(const TVXRect& o);
  void Include(const TVXPoint& p);

  TVXPoint Center() const;     // rounds toward minus infinity
  TVXPoint TopCenter() const;  // the edge midpoints round toward zero
  TVXPoint LeftCenter() const;
  TVXPoint RightCenter() const;
  TVXPoint BottomCenter() const;

  // Moves the rectangle, keeping its size, to o's centre.
  void CenterOn(const TVXRect& o);
  // Replaces the rectangle by o's shape scaled to this one's size, in a frame
  // of this size whose corner is at the origin. A degenerate o (no width and
  // no height) gives the empty rectangle at the frame's centre.
  void ScaleToFit(const TVXRect& o);
  // Each coordinate v becomes floor(v * f + 0.5).
  void Scale(float f);
};
