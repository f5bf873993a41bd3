// A small two-dimensional drawing layer over cairo: a drawing context on an
// image of 32-bit pixels, paths (rectangles, lines, arcs to a point), linear
// two-colour gradients and drawing one context's pixels into another.
//
// Pixels are stored premultiplied, as cairo draws them; PixelAt answers
// them unpremultiplied (0xAARRGGBB), the form the framework's pictures
// keep. Colours are unpremultiplied red, green, blue, alpha in 0..1. User
// space starts as device space (y grows downward). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace bw::platform::cg {

struct ColorComponents {
  double red = 0, green = 0, blue = 0, alpha = 0;
};

struct PathElement {
  enum Kind { kMoveTo, kLineTo, kCurveTo, kClose } kind;
  std::vector<double> points;  // x, y pairs in device space
};

class Context {
 public:
  // A transparent image of `width` x `height` pixels; an image that cannot
  // be made leaves the context unusable (IsValid false, drawing ignored).
  Context(int32_t width, int32_t height);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool IsValid() const;
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // 0 outside the image.
  uint32_t PixelAt(int32_t x, int32_t y) const;

  void SaveState();
  void RestoreState();
  void Translate(double x, double y);
  void Scale(double x, double y);
  void ClipToRect(double x, double y, double width, double height);

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void AddRect(double x, double y, double width, double height);
  // An arc of `radius` tangent to the line from the current point to
  // (x1, y1) and to the line from there to (x2, y2), joined to the current
  // point by a line; collinear points give a line to (x1, y1).
  void AddArcToPoint(double x1, double y1, double x2, double y2, double radius);
  void ClosePath();
  // The current path, flattened to nothing: curves stay curves.
  std::vector<PathElement> CopyPath() const;
  void FillPath(const ColorComponents& color);

  // Fills the clip area with the gradient from `from` at (x0, y0) to `to`
  // at (x1, y1); nothing beyond either end.
  void DrawLinearGradient(const ColorComponents& from, const ColorComponents& to, double x0,
                          double y0, double x1, double y1);
  // Draws the part of `source` at (sx, sy, width, height) into the same
  // size at (dx, dy).
  void DrawContextRect(const Context& source, double sx, double sy, double dx, double dy,
                       double width, double height);

 private:
  int32_t width_;
  int32_t height_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace bw::platform::cg
