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
#include <utility>
#include <vector>

#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/cg/path.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace bw::platform::cg {

// Appends the path's shapes to the cairo context's current path.
void append_path(cairo_t* cr, const Path& path);
// The image as cairo draws it: a new surface of its pixels premultiplied
// (each channel c * alpha / 255, rounded), which the caller destroys; null
// when cairo cannot make it.
cairo_surface_t* premultiplied_surface(const ArgbImage& image);

struct ColorComponents {
  double red = 0, green = 0, blue = 0, alpha = 0;
};

enum class LineCap { kButt, kRound, kSquare };
enum class LineJoin { kMiter, kRound, kBevel };

// One drawing operation as the recorder keeps it: the rectangle's device
// space bounds (y down), the colour and the line width (strokes). A line
// segment runs from (x, y) to (x2, y2) and keeps the cap it was drawn with;
// an ellipse gives the bounds of its rectangle. An image gives the
// rectangle it fills and, in x2 and y2, its own width and height.
struct RecordedOperation {
  enum Kind { kFillRect, kStrokeRect, kStrokeSegment, kFillEllipse, kDrawImage } kind;
  double x = 0, y = 0, width = 0, height = 0;
  ColorComponents color;
  double line_width = 0;
  double x2 = 0, y2 = 0;
  LineCap line_cap = LineCap::kButt;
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
  // A context that draws straight into a caller's opaque pixels: 32-bit
  // words 0x..RRGGBB (blue in the low byte, the top byte ignored, as a
  // window surface keeps them), rows `row_bytes` apart, which must outlive
  // the context. Drawing over them blends as over any opaque picture;
  // PixelAt and CopyImage answer them opaque. A null block, an empty size
  // or rows too short leave the context unusable.
  Context(uint32_t* opaque_pixels, int32_t width, int32_t height, int32_t row_bytes);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool IsValid() const;
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // 0 outside the image.
  uint32_t PixelAt(int32_t x, int32_t y) const;
  // The image's premultiplied ARGB words (alpha in bits 24-31; undefined
  // in an opaque context), rows `*row_bytes` apart; null for a context
  // that is not valid.
  const uint32_t* Pixels(int32_t* row_bytes) const;
  // The same words to write into: a caller that composes pixels itself
  // writes premultiplied words (no channel above its alpha) and calls
  // MarkPixelsChanged when it is done, before drawing on.
  uint32_t* PixelsToWrite(int32_t* row_bytes);
  bool IsOpaque() const { return opaque_; }
  // The pixels were changed behind the context's back (an opaque
  // context's owner wrote into them): later drawing starts from them.
  void MarkPixelsChanged();

  // The state saved and restored holds the transform, the clip and the
  // fill and stroke colours.
  void SaveState();
  void RestoreState();
  void SetRGBFillColor(double red, double green, double blue, double alpha);
  void SetRGBStrokeColor(double red, double green, double blue, double alpha);
  ColorComponents FillColor() const { return fill_; }
  ColorComponents StrokeColor() const { return stroke_; }
  void FillRect(double x, double y, double width, double height);
  void StrokeRect(double x, double y, double width, double height, double line_width);
  // From now on FillRect and StrokeRect also append to Operations(), so
  // tests can check geometry and colours without comparing pixels.
  void RecordOperations(bool on) { recording_ = on; }
  const std::vector<RecordedOperation>& Operations() const { return operations_; }
  void Translate(double x, double y);
  void Scale(double x, double y);
  // Turns user space by `radians` (from the x axis towards the y axis).
  void Rotate(double radians);
  void ClipToRect(double x, double y, double width, double height);
  // Clips to the ellipse inscribed in the rectangle; the path is emptied.
  void ClipToEllipseInRect(double x, double y, double width, double height);
  // Clips to the current path (non-zero winding), which is then empty; an
  // empty path clips everything away.
  void ClipToPath();

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // A cubic Bezier curve from the current point to (x, y).
  void CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void AddRect(double x, double y, double width, double height);
  // An arc of `radius` tangent to the line from the current point to
  // (x1, y1) and to the line from there to (x2, y2), joined to the current
  // point by a line; collinear points give a line to (x1, y1).
  void AddArcToPoint(double x1, double y1, double x2, double y2, double radius);
  void ClosePath();
  // The current path, flattened to nothing: curves stay curves.
  std::vector<PathElement> CopyPath() const;
  void FillPath(const ColorComponents& color);
  // Every pixel transparent again; the path is emptied.
  void Clear();
  // The ellipse inscribed in the rectangle, as a closed sub-path.
  void AddEllipseInRect(double x, double y, double width, double height);
  // Strokes the current path, which is then empty; with `keep` it stays for
  // a fill or another stroke.
  void StrokePath(const ColorComponents& color, double line_width, bool keep = false);
  void FillPathKeeping(const ColorComponents& color);
  // The line state of the segment strokes below (saved with the state):
  // width 1, butt caps and miter joins at first. StrokeRect and StrokePath
  // leave the width they were given.
  void SetLineWidth(double width);
  double LineWidth() const;
  void SetLineCap(LineCap cap);
  void SetLineJoin(LineJoin join);
  // Strokes separate segments, points[0]-points[1], points[2]-points[3] ...
  // (x, y pairs), in the stroke colour with the line state; an odd last
  // point is ignored. The current path is left as it was before.
  void StrokeLineSegments(const std::vector<double>& points);
  // Fills the ellipse inscribed in the rectangle in the fill colour; an
  // empty rectangle draws nothing (but is recorded).
  void FillEllipseInRect(double x, double y, double width, double height);

  // Strokes dash along their lengths from `phase` on, alternately drawn and
  // left out; no lengths: solid again.
  void SetLineDash(double phase, const std::vector<double>& lengths);

  // Fills the clip area with the gradient from `from` at (x0, y0) to `to`
  // at (x1, y1); nothing beyond either end.
  void DrawLinearGradient(const ColorComponents& from, const ColorComponents& to, double x0,
                          double y0, double x1, double y1);
  // Fills the clip area with the radial blend from `from` on the circle
  // (x0, y0, r0) to `to` on the circle (x1, y1, r1); nothing beyond either
  // circle (the shading is not extended).
  void DrawRadialGradient(const ColorComponents& from, const ColorComponents& to, double x0,
                          double y0, double r0, double x1, double y1, double r1);
  // Every pixel becomes `source`'s, as it is (no blending, no clip): a
  // kept picture restored at the cost of a copy. False, changing nothing,
  // unless both are valid, apart, of one size and of one kind.
  bool CopyPixelsFrom(const Context& source);
  // Draws the part of `source` at (sx, sy, width, height) into the same
  // size at (dx, dy).
  void DrawContextRect(const Context& source, double sx, double sy, double dx, double dy,
                       double width, double height);
  // A circular arc around (cx, cy) from angle `from` to `to` (radians, in
  // user space), joined to the current point by a line; `negative` runs it
  // the other way round.
  void AddArc(double cx, double cy, double radius, double from, double to, bool negative = false);
  // Draws a caller's block of `width` x `height` pixels, 4 bytes each in the
  // order alpha, red, green, blue, colour premultiplied, rows top first and
  // `width` pixels long, scaled into (x, y, dw, dh). Nothing happens for a
  // null block or an empty size.
  void DrawPremultipliedArgbBytes(const uint8_t* bytes, int32_t width, int32_t height, double x,
                                  double y, double dw, double dh);

  // Draws `image` scaled into (x, y, width, height), bilinear, as the
  // toolbox's image drawing does: its first row along the rectangle's
  // largest y, so that it stands upright in a user space flipped to y up
  // (and upside down in device space). Nothing for an empty image or
  // rectangle.
  void DrawImage(const ArgbImage& image, double x, double y, double width, double height);
  // What the context holds, unpremultiplied, as a picture keeps it (empty
  // for a context that is not valid): bitmaps drawn here become pictures.
  ArgbImage CopyImage() const;

  // The path's shapes appended to the current path.
  void AddPath(const Path& path);
  // Fills the current path in `fill` over a soft shadow of it: the shape
  // as a mask moved by (dx, dy) in device pixels, blurred over about `blur`
  // pixels (three box passes), in `shadow`. The path is emptied.
  void FillPathWithShadow(const ColorComponents& fill, double dx, double dy, double blur,
                          const ColorComponents& shadow);
  // Draws all of `source` scaled into (x, y, width, height) at `alpha`
  // (0..1), bilinear; nothing for an empty rectangle.
  void DrawContextInRect(const Context& source, double x, double y, double width, double height,
                         double alpha);

 private:
  int32_t width_;
  int32_t height_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  ColorComponents fill_{0, 0, 0, 1};
  ColorComponents stroke_{0, 0, 0, 1};
  std::vector<std::pair<ColorComponents, ColorComponents>> saved_colours_;
  bool recording_ = false;
  bool opaque_ = false;
  std::vector<RecordedOperation> operations_;

  void Record(RecordedOperation::Kind kind, double x, double y, double width, double height,
              const ColorComponents& color, double line_width);
};

}  // namespace bw::platform::cg
