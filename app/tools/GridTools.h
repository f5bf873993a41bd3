// The composition grids as the tools see them: the golden-ratio grid (a
// golden rectangle fitted to the picture, its square subdivisions, a spiral
// of quarter circles and three axis lines) and the layout grid (a rectangle
// divided by evenly spaced lines), their settings records in the packed
// form their presets store, the segments they draw over a view, and the two
// tools that drag them.
//
// The records live in the canvas (GoldenGridSettings and LayoutGrid of the
// document model); golden_grid_param / set_golden_grid_param and the layout
// pair read and write them in the packed form. The drawing goes to a
// segment sink as picture points, each rounded to 16.16 as the view lines
// take them; the overlay colour carries the grid's opacity in its top byte.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/tools/Tool.h"
#include "rip/GeometryTypes.h"

class canvas;

#pragma pack(push, 2)
struct GoldenGridParam {
  int8_t orientation;  // 0..7; even landscape, odd portrait
  double size;         // percent of the fitted golden rectangle
  double angle;        // radians, 0..2π
  bool gridOn;
  uint32_t gridColor;
  bool spiralOn;
  uint32_t spiralColor;
  bool axisOn;
  uint32_t axisColor;
  double offsetX;   // picture widths from the centre
  double offsetY;   // picture heights
  int16_t opacity;  // percent
  uint16_t levels;
  bool visible;
};
struct LayoutGridParam {
  bool countSync;
  uint16_t verticalCount;
  int16_t horizontalCount;
  bool sizeSync;
  double verticalSize;    // percent of the picture height
  double horizontalSize;  // percent of the picture width
  double offsetX;
  double offsetY;
  double angle;
  bool verticalOn;
  uint32_t verticalColor;
  bool horizontalOn;
  uint32_t horizontalColor;
  int16_t opacity;
  bool visible;
};
#pragma pack(pop)
static_assert(sizeof(GoldenGridParam) == 58);
static_assert(sizeof(LayoutGridParam) == 64);

namespace Quarn::Brushwerk::Tools {

// A preset stores everything but `visible`.
inline constexpr size_t kGoldenPresetBytes = 56;
inline constexpr size_t kLayoutPresetBytes = 62;
inline constexpr int16_t kGridToolCursor = 205;

GoldenGridParam golden_grid_defaults();
LayoutGridParam layout_grid_defaults();

GoldenGridParam golden_grid_param(const canvas* c);
void set_golden_grid_param(canvas* c, const GoldenGridParam& p);
LayoutGridParam layout_grid_param(const canvas* c);
void set_layout_grid_param(canvas* c, const LayoutGridParam& p);

// A segment between two picture points in a colour (0x00RRGGBB).
using GridSegmentSink = std::function<void(DoublePoint a, DoublePoint b, uint32_t colour)>;
// The segments of each grid over a picture of that size, in drawing order.
void golden_grid_segments(const GoldenGridParam& p, int16_t width, int16_t height,
                          const GridSegmentSink& sink);
void layout_grid_segments(const LayoutGridParam& p, int16_t width, int16_t height,
                          const GridSegmentSink& sink);

// The view drawing's handlers of the two grid signals.
void draw_golden_grid(canvas* c, void* record,
                      void (*line)(void*, DoublePoint, DoublePoint, uint32_t, int32_t));
void draw_layout_grid(canvas* c, void* record,
                      void (*line)(void*, DoublePoint, DoublePoint, uint32_t, int32_t));

}  // namespace Quarn::Brushwerk::Tools

// Drags its grid while the grid is shown; Reset gives the document's grid
// its defaults (hidden).
class CCompositionGridTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void MouseDrag(const DocEventContext& event) override;
  void MouseUp(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;

 protected:
  virtual bool GridVisible(const canvas* c) const = 0;
  // Moves the grid's centre by these fractions of the picture's sides.
  virtual void MoveGrid(canvas* c, double dx, double dy) = 0;

 private:
  bool handled_ = false;
  int32_t last_h_ = 0;
  int32_t last_v_ = 0;
};

class CGoldenTool : public CCompositionGridTool {
 public:
  void Reset() override;

 protected:
  bool GridVisible(const canvas* c) const override;
  void MoveGrid(canvas* c, double dx, double dy) override;
};

class CProportionalGridTool : public CCompositionGridTool {
 public:
  void Reset() override;

 protected:
  bool GridVisible(const canvas* c) const override;
  void MoveGrid(canvas* c, double dx, double dy) override;
};
