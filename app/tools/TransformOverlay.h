// The transform tool's marks over the document view: the quad's edges as
// two-tone dashes that stop short of the corners and leave the midpoint
// free, a square handle at each edge's midpoint, a round one at each
// corner, and the reference point as a round handle with a cross. They are
// drawn into an offscreen image the size of the view's visible content,
// which the display back end lays over the window without taking its
// clicks; the document's pixels are never touched.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/toolbox/cg/context.h"

// Corners in view coordinates {v, h}; the reference point as x, y.
struct TransformOverlayGeometry {
  int16_t corners[4][2] = {};
  float reference[2] = {0, 0};
};

// The colours of the marks (unpremultiplied red, green, blue, alpha).
inline constexpr bw::platform::cg::ColorComponents kOverlayDark{25 / 255.0, 25 / 255.0, 25 / 255.0,
                                                                230 / 255.0};
inline constexpr bw::platform::cg::ColorComponents kOverlayLight{230 / 255.0, 230 / 255.0,
                                                                 230 / 255.0, 230 / 255.0};
inline constexpr bw::platform::cg::ColorComponents kOverlayFill{64 / 255.0, 64 / 255.0, 64 / 255.0,
                                                                64 / 255.0};
inline constexpr bw::platform::cg::ColorComponents kOverlayBlack{0, 0, 0, 1};
inline constexpr double kOverlayHandleHalfSize = 4;

// Clears the image and draws the marks of `g` into it.
void draw_transform_overlay(bw::platform::cg::Context& c, const TransformOverlayGeometry& g);
void draw_edge_with_midpoint_handle(bw::platform::cg::Context& c, double ax, double ay, double bx,
                                    double by);
void draw_overlay_handle(bw::platform::cg::Context& c, double x, double y, bool round);
void draw_reference_point(bw::platform::cg::Context& c, double x, double y);
