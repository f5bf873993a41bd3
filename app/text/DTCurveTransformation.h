// The baseline curve of text set along a path: a chain of cubic segments the
// user edits on the canvas with handles, and the mapping that bends the
// points of the text's outlines (x along the baseline, y across it) onto it.
//
// The curve keeps two copies of its geometry. The base copy is unrotated,
// around an origin; the current copy is the base copy rotated by the curve's
// rotation around the origin and then moved so that it begins at the start
// point (the text's origin). Edits are made on the current copy and written
// back into the base copy; rotating rebuilds the current copy from the base
// copy. A polyline of the current copy with arc lengths and tangents is
// rebuilt after every change and drives the mapping.
//
// Nodes are 0 (the start) to n (the end of segment n - 1). Handle key k is
// node k; while a node is selected its incoming control handle has key n + 1
// and its outgoing one key n + 2. Point indices: 0 the start, 3k + 1, 3k + 2
// and 3k + 3 the c1, c2 and end of segment k.
//
// Stored form, big-endian, 12 + 28 n bytes: segment count (int32), rotation
// and alignment (float32), then per base segment c1, c2 and end minus the
// origin (six float32) and the node flag sign-extended (int32).
//
// Main thread only: the arrays grow through the foundation's allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/text/DTEditHandle.h"
#include "platform/toolbox/overlay.h"
#include "rip/DTArray.h"
#include "rip/DTCurvePolyline.h"
#include "rip/DTGeometry.h"
#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"

// The curve styles: how MapPoint carries a point onto the curve.
enum : uint8_t {
  kCurveModeNone = 0,   // not on a curve: points only move with the start
  kCurveModeSkew = 1,   // along the curve, standing at the direction angle
  kCurveModeRigid = 2,  // each glyph turns with the curve as one piece
  kCurveModeBend = 3,   // every outline point is bent along the curve
};

// Node flags of a segment's end node.
enum : uint8_t {
  kCurveNodeDefault = 0,  // only on the default curve
  kCurveNodeSmooth = 1,   // the two control handles stay on one line
  kCurveNodeCorner = 2,
};

inline constexpr size_t kCurveStoredHeaderBytes = 12;
inline constexpr size_t kCurveStoredSegmentBytes = 28;

// Guides and handles are drawn in pure blue.
inline constexpr uint32_t kCurveGuideColour = 0x000000FFu;

// What Draw puts into a pixel buffer, in buffer pixels and in drawing order:
// every line (opacity in 16.16 units, 65536.0 full), then every square as
// the four mapped corners of a quad (opacity 1.0 full). The owner paints the
// lines as anti-aliased guide lines and the squares as filled quads.
struct DTCurveLine {
  DTPoint from;
  DTPoint to;
  float opacity;
  uint32_t colour;
};
struct DTCurveSquare {
  DTPoint corners[4];  // top-left, top-right, bottom-right, bottom-left before mapping
  float opacity;
  uint32_t colour;
};
struct DTCurveDrawing {
  DTArray<DTCurveLine> lines;
  DTArray<DTCurveSquare> squares;
};

class DTCurveTransformation : public DTEditHandle {
 public:
  // The default curve, not selected, mode 0, direction (0, 1).
  DTCurveTransformation();
  ~DTCurveTransformation() override;

  // Origin (0, 0) and one segment (70, -70) (130, -70) (200, 0), rotation 0.
  void SetDefaultCurve();
  // The current copy from the base copy; the start becomes the origin.
  void RebuildCurrent();
  void RebuildPolyline();
  void RebuildHandles();

  // False when k > n or the selection does not change; k < 0 deselects.
  bool SelectNode(int32_t k);
  int32_t SelectedNode() const { return selected_; }

  DTPoint StartPoint() const { return start_; }
  DTPoint Origin() const { return origin_; }
  float Rotation() const { return rotation_; }
  uint8_t Mode() const { return mode_; }
  uint8_t DisplayFlag() const { return display_flag_; }
  int32_t OwnerValue() const { return owner_value_; }
  void SetOwnerValue(int32_t v) { owner_value_ = v; }
  float Alignment() const { return alignment_; }
  DTPoint Direction() const { return direction_; }
  uint32_t SegmentCount() const { return segments_.count(); }
  const DTArray<DTCurveSegment>& Segments() const { return segments_; }
  const DTArray<DTCurveSegment>& BaseSegments() const { return base_; }
  const DTCurvePolyline& Polyline() const { return polyline_; }

  // P is a point of the text (x along the baseline, y across it); R is the
  // reference point of its glyph, used in the rigid style.
  DTPoint MapPoint(DTPoint p, DTPoint reference) const;
  // Moves the current copy so that it begins at p; the base copy stays.
  void Translate(DTPoint p);
  // False when the other's segments cannot be held.
  bool CopyFrom(const DTCurveTransformation& other);

  bool SetMode(uint8_t m);
  bool SetDisplayFlag(uint8_t b);
  bool SetAlignmentValue(float f);
  // 0 start, 1 centre, anything else end.
  void SetAlignment(int32_t k);
  // Degrees. The conversion uses 6.283 for 2 pi, as stored layouts did.
  void SetDirectionAngle(float degrees);
  // Radians; the rotation is kept in [0, 2 pi).
  bool RotateBy(double delta);
  bool ResetRotation();

  // The new node's number, or -1 when the point hits a handle or the curve
  // cannot grow. Near the curve (4 units) the segment there is split;
  // elsewhere a segment is appended.
  int32_t AddNode(QDPoint p);
  bool DeleteNode(int32_t k);
  bool IsSelectedNodeSmooth() const;
  bool SetNodeSmooth(uint8_t flag);
  bool MoveHandleTo(int32_t key, QDPoint p, bool mirror, bool toggle) override;

  // Fills `out` (emptied first) with the curve, the selected node's control
  // lines and the handle squares, mapped by the view matrix into the buffer
  // whose picture rectangle is `buffer`. Nothing in mode 0. False when the
  // lists cannot grow.
  bool Draw(DTCurveDrawing* out, const IntRect& buffer, const DTMatrix& view) const;
  // The same painted into `pixels` (32-bit, showing the picture rectangle
  // `buffer`): the drawing's lines and squares, within the whole of pixels.
  // False when the drawing cannot be made or a square cannot be filled.
  bool Draw(const RasterBitmap& pixels, const IntRect& buffer, const DTMatrix& view) const;
  // `scale` is the view's scale factor: the squares are 2 and 1 screen pixels.
  DTRect DisplayBounds(float scale) const;
  DTRect ControlBounds() const;

  size_t StoredSize() const;
  // Writes StoredSize() bytes at the cursor and advances it.
  void Write(uint8_t** cursor) const;
  // Reads the stored form at the cursor, taking at most *remaining bytes;
  // `host_floats` marks records whose floats are already in host order (the
  // counts and flags are big-endian either way). A record shorter than its
  // segment count asks for is refused, leaving the curve, the cursor and
  // *remaining as they were; so is one whose segments cannot be held, and
  // one holding a float that is not a number or beyond kMostStoredCoordinate
  // (no baseline in a picture reaches that far).
  bool Read(const uint8_t** cursor, size_t* remaining, bool host_floats);
  static constexpr float kMostStoredCoordinate = 65536.0f;

 private:
  DTPoint& CurrentPoint(int32_t index);
  void SyncBasePoint(int32_t index);
  bool AppendSegment(DTPoint p);
  bool SplitSegment(float s, uint32_t step, uint32_t* split);

  DTPoint start_{0.0f, 0.0f};
  DTArray<DTCurveSegment> segments_;
  DTPoint origin_{0.0f, 0.0f};
  DTArray<DTCurveSegment> base_;
  float rotation_ = 0.0f;
  // Held by value rather than through a pointer: it is emptied and refilled
  // at every change, which needs no allocation of its own.
  DTCurvePolyline polyline_;
  int32_t selected_ = -1;
  uint8_t mode_ = kCurveModeNone;
  uint8_t display_flag_ = 0;
  int32_t owner_value_ = 0;
  float alignment_ = 0.0f;
  DTPoint direction_{0.0f, 1.0f};
};

// Paints a drawing into a 32-bit buffer within `clip` (buffer pixels): the
// lines as anti-aliased guide lines, the squares as filled quads, in order,
// every pixel keeping its top byte. False when the shared scan converter
// cannot be had or cannot take a square.
bool paint_curve_drawing(const DTCurveDrawing& drawing, const RasterBitmap& pixels,
                         const IntRect& clip);

// Shows the curve of a drawing (its first run of joined lines, in window
// pixels) as the window's outline overlay, clipped to `clip`. The overlay
// holds one outline, so the handle squares and control lines are left to the
// pixel drawing. False when no overlay is installed or there is no curve.
bool show_curve_overlay(void* window, const bw::platform::OverlayRect& clip,
                        const DTCurveDrawing& drawing);
