// A diagnostic view of the deformable media, seen from above: the bristle
// spines, the footprint, the handle axis and the control spines of one
// media at a stroke point, as drawing primitives handed to a sink. The sink
// decides where they go: nowhere (the default), a list for tests, or an
// offscreen surface written out frame by frame.
//
// Only a media whose debug flag is set is drawn; the brush bases build every
// media with the flag clear, so in normal use nothing is drawn. Runs on the
// thread that paints the stroke, after the media's parallel passes.
#pragma once

#include <cstdint>
#include <vector>

class CDeformableMedia;

struct SpineDebugColour {
  float r, g, b, a;
};
// The five colours of the view.
inline constexpr SpineDebugColour kSpineRed{200.0f / 255, 0.0f, 0.0f, 1.0f};
inline constexpr SpineDebugColour kSpineDarkBrown{120.0f / 255, 100.0f / 255, 90.0f / 255, 1.0f};
inline constexpr SpineDebugColour kSpineLightTan{240.0f / 255, 220.0f / 255, 170.0f / 255, 1.0f};
inline constexpr SpineDebugColour kSpineLightGrey{210.0f / 255, 210.0f / 255, 200.0f / 255, 1.0f};
inline constexpr SpineDebugColour kSpineGrey{160.0f / 255, 160.0f / 255, 150.0f / 255, 1.0f};

struct SpineDebugPoint {
  double x, y;
};

// Receives the primitives of one frame, in drawing order, in view pixels
// relative to the brush's screen position (y down).
class SpineDebugSink {
 public:
  virtual ~SpineDebugSink() = default;
  // Opens the view at s x s pixels (once per media build).
  virtual void Open(int32_t size) { (void)size; }
  virtual void BeginFrame() {}
  virtual void Polyline(const std::vector<SpineDebugPoint>& points, const SpineDebugColour& colour,
                        double width) {
    (void)points, (void)colour, (void)width;
  }
  // A filled ellipse of the given width and height about the centre, turned
  // by `angle` radians.
  virtual void Ellipse(SpineDebugPoint centre, double width, double height, double angle,
                       const SpineDebugColour& colour) {
    (void)centre, (void)width, (void)height, (void)angle, (void)colour;
  }
  // Ends the frame with the view's top-left at (x, y) on the screen.
  virtual void EndFrame(int32_t x, int32_t y) { (void)x, (void)y; }
};

// The one sink of the program; null (the default) draws nothing.
SpineDebugSink* spine_debug_sink();
void set_spine_debug_sink(SpineDebugSink* sink);

// The view's size for a media: trunc(2 L + a), L the bristle length and a
// the spread radius.
int32_t spine_debug_view_size(const CDeformableMedia& media);
// One frame of a flagged media at a stroke point: begin, the drawing (when
// `drawn`), and the end with the view placed over the brush. Nothing
// without a sink or for a media whose debug flag is clear.
void draw_spine_debug_frame(const CDeformableMedia& media, double screen_x, double screen_y,
                            double zoom, bool drawn);
// The drawing itself, into any sink.
void draw_spine_debug(const CDeformableMedia& media, double screen_x, double screen_y, double zoom,
                      SpineDebugSink* sink);

void reset_spine_debug_for_tests();
