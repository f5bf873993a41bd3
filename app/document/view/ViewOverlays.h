// View overlays: the rectangular or dotted grid, the perspective grid and
// the composition grids, painted into a view band before it is shown. Lines
// are given in picture coordinates and drawn through the view's
// picture-to-view transform, so they follow zoom and rotation.
//
// The grid settings are application-wide; the grid tools and dialogs edit
// them, the drawing reads them. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/ViewCoordinates.h"
#include "platform/os/signals.h"

struct EditArea;

enum : int16_t {
  kGridLines = 1,       // lines both ways
  kGridVertical = 2,    // vertical lines only
  kGridHorizontal = 3,  // horizontal lines only
  kGridDots = 4,        // a point at every crossing
};

// The settings record of a rectangular grid: the display grid's and Grid
// Paper's (which paints one into the picture) have this one form.
struct GridSettings {
  uint8_t shown = 0;
  float origin_h = 0.0f;  // picture pixels
  float origin_v = 0.0f;
  float spacing_h = 12.0f;
  float spacing_v = 12.0f;
  float thickness = 1.0f;  // pixels
  // The vertical lines' (and the dots') colour, and the horizontal lines'.
  uint32_t colour = 0x008080FF;
  uint32_t horizontal_colour = 0x008080FF;
  uint32_t background = 0x00FFFFFF;
  int16_t type = kGridLines;
  // The unit codes the Grid Options dialog shows spacing x, spacing y and
  // the thickness in.
  int16_t units[3] = {1, 1, 1};
  uint8_t perspective = 0;
  // Grid Paper only: paint the lines alone, not the background.
  uint8_t transparent = 0;
};

struct PerspectiveGridSettings {
  uint8_t reset = 1;
  int16_t horizon = 0;      // yh
  int16_t vanishing_h = 0;  // xv
  int16_t ground = 0;       // yg
  int16_t wall_h = 0;       // xw
  int16_t division = 0;     // 0 stands for 10
  uint8_t floor_grid = 1;
  uint8_t wall_grid = 0;
  uint8_t horizon_shown = 1;
  uint32_t horizon_colour = 0x000000FF;
  uint32_t vanishing_colour = 0x00FF0000;
  uint32_t floor_colour = 0x0000A000;
  uint32_t wall_colour = 0x00A000A0;
};

GridSettings& grid_settings();
PerspectiveGridSettings& perspective_grid_settings();
void reset_grid_settings_for_tests();

// The drawing record of one band: the canvas and its transforms, the band
// pixels and the band rectangle in view coordinates.
struct OverlayRecord {
  EditArea* area = nullptr;
  canvas* cv = nullptr;
  uint32_t* band = nullptr;
  QDRect band_rect{0, 0, 0, 0};
};

// Paints the overlays into the band of the edit area's canvas.
void draw_view_overlays(EditArea* area, canvas* c, uint32_t* band, const QDRect& band_rect);
// A line between two 16.16 picture points, `width` 16.16; a zero-length
// line is drawn one width long so a point still shows.
void draw_view_line(OverlayRecord* record, LongPoint a, LongPoint b, uint32_t colour,
                    int32_t width);
// The same with points of two doubles.
void draw_view_line_precise(void* record, DoublePoint a, DoublePoint b, uint32_t colour,
                            int32_t width);
using PreciseLine = void (*)(void* record, DoublePoint a, DoublePoint b, uint32_t colour,
                             int32_t width);
// The composition grids are drawn by whoever shows them (the grid tools):
// each is emitted, with the band's record and the line routine to draw
// with, while the overlays of a band are drawn and that grid is on.
inline bw::signals::Signal<canvas*, void*, PreciseLine> layout_grid_drawing{"layout_grid_drawing"};
// Emitted for every band after the grids: an effect whose dialog shows its
// own guides over the document (the tessellation's triangulation) draws
// them while it listens.
inline bw::signals::Signal<canvas*, void*, PreciseLine> effect_overlay_drawing{
    "effect_overlay_drawing"};
inline bw::signals::Signal<canvas*, void*, PreciseLine> golden_grid_drawing{"golden_grid_drawing"};
using OverlayLine = void (*)(OverlayRecord* record, LongPoint a, LongPoint b, uint32_t colour,
                             int32_t width);
// The grid or perspective grid over the band's picture rectangle, then the
// composition grids (not with the simplified interface).
void draw_grids(OverlayRecord* record, const QDRect& picture_rect, OverlayLine line);
void draw_perspective_grid(OverlayRecord* record, OverlayLine line);

// Lays the current tool's overlay image (premultiplied ARGB words, rows
// `row_bytes` apart, width x height, its top-left at the area's visible
// rectangle's top-left) over the area's surface, source over. Only what the
// view drawing painted since the last lay takes it, so a mark is composed
// once over fresh pixels however the view is redrawn in parts.
void lay_view_overlay_image(EditArea* area, const uint32_t* image, int32_t row_bytes, int32_t width,
                            int32_t height);

// Draws a line of `width` pixels between two band points (floats) into a
// 32-bit pixel buffer of the given size.
void draw_band_line(uint32_t* pixels, int32_t width, int32_t height, float x1, float y1, float x2,
                    float y2, float line_width, uint32_t colour);
