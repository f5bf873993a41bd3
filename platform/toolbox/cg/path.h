// A shape kept for hit testing and drawing: rectangles and ellipses in one
// path, tested with the even-odd rule as cairo fills them, so the shape a
// window draws and the one its clicks are tested against are the same.
// Coordinates are the owner's (window-local pixels). Any thread; no shared
// state.
#pragma once

#include <vector>

#include "platform/toolbox/cg/geometry.h"

namespace bw::platform::cg {

class Path {
 public:
  void AddRect(const CGRect& rect);
  // The ellipse inscribed in the rectangle.
  void AddEllipseInRect(const CGRect& rect);
  bool IsEmpty() const { return shapes_.empty(); }
  // Even-odd: a point covered by two shapes is outside. An empty path
  // holds no point.
  bool ContainsPoint(double x, double y) const;
  // The smallest rectangle holding every shape; empty for an empty path.
  CGRect BoundingBox() const;

  struct Shape {
    enum Kind { kRect, kEllipse } kind;
    CGRect rect;
  };
  const std::vector<Shape>& Shapes() const { return shapes_; }

 private:
  std::vector<Shape> shapes_;
};

}  // namespace bw::platform::cg
