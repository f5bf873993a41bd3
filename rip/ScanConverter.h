// The antialiasing scan converter shared by the text engine and the vector
// shapes: a polygon given as unordered straight edges in 16.16 pixels
// (x right, y down; row r covers y from r to r + 1) becomes, row by row, the
// exact area of each pixel inside it under the nonzero or the even-odd rule,
// as 16.16 coverage (0x10000 = the pixel fully covered).
//
// Call order: begin, add_edge (any order, any number, closing edges of
// every contour included), render. Rendering consumes the polygon; the next
// one begins again.
//
// How it works. Each edge adds, to the cells (pixels) it passes through, the
// height it spans there (its cover, signed by its direction) and that height
// times the edge's mean position in the cell (its area). Summing covers from
// the left along a row gives the winding number's integral over every pixel
// exactly, whatever the edges' order or orientation; the fill rule then maps
// that integral: nonzero takes its magnitude up to one pixel, even-odd folds
// it with period two. That is the exact area wherever a pixel holds at most
// one boundary between different windings, and close to it elsewhere.
// Coordinates are 16.16 throughout and products are 64-bit (128-bit where
// an edge is cut to the rows), so the only
// rounding is the floor of an edge's x at each row boundary and of its y at
// each column boundary (1/65536 pixel); an edge's x at a row boundary is the
// same for both rows, so no coverage leaks between them.
//
// Clipping: the part of an edge above row 0 or below the last row is cut
// off; x left of 0 counts as x = 0 and x at or beyond the width as the
// width, which gives the same coverage inside the columns.
//
// A row costs its touched cells plus a fill of the columns between them,
// which take the cover summed so far without their cells being read.
//
// Memory: every array stays allocated between polygons, so converting
// polygons no larger than earlier ones allocates nothing. A failed growth
// makes begin or add_edge answer false and leaves the polygon as it was; a
// row whose list of touched cells cannot grow is swept column by column
// instead, with the same result.
//
// Threads: an instance keeps its polygon in itself and is not reentrant. The
// shared instance (shared_scan_converter) is main-thread only; no converter
// may run inside an OpenMP region (its arrays grow through the foundation's
// allocator), and begin asserts that.
#pragma once

#include <cstdint>

#include "rip/DTArray.h"

// Called once per row that edges touch inside the columns: `count` 16.16
// values for columns x .. x + count - 1 (where edges cancel, some are 0).
using ScanSpanProc = void (*)(void* context, int32_t row, int32_t x, int32_t count,
                              const int32_t* coverage);

inline constexpr uint8_t kScanFillEvenOdd = 0;
inline constexpr uint8_t kScanFillNonZero = 1;
// Rows and columns are 16-bit counts.
inline constexpr int32_t kScanMaxExtent = 32767;

class CScanConverterBase {
 public:
  virtual ~CScanConverterBase() = default;
  // rule: non-zero for nonzero winding, 0 for even-odd. False when width or
  // height lies outside 0 .. kScanMaxExtent or memory runs out.
  virtual bool begin(uint8_t rule, int32_t width, int32_t height) = 0;
  // 16.16 pixels. False when the edge lies wholly above row 0 or at or below
  // the last row (it is dropped: it cannot touch a row), or when the edge
  // array cannot grow.
  virtual bool add_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
  // The same in pixels, each value converted with truncating_float_to_fixed.
  virtual bool add_edge_float(float x0, float y0, float x1, float y1) = 0;
  // False, drawing nothing, with fewer than two edges (or no room for the
  // list of active edges); otherwise hands every row's touched run to proc
  // and answers true.
  virtual bool render(void* context, ScanSpanProc proc) = 0;
};

struct CScanEdge {
  int32_t next;  // the next edge of the same first row, plus one; 0 = none
  int32_t first_row;
  int32_t last_row;
  int32_t sign;  // +1 given downwards, -1 upwards
  // The ends cut to the rows, top first, 16.16.
  int64_t x_top;
  int64_t y_top;
  int64_t x_bottom;
  int64_t y_bottom;
  int64_t x_row;  // x where the edge enters the current row
};

struct CScanCell {
  int64_t cover;  // signed height spanned, 16.16
  int64_t area;   // signed height x (entry + exit x within the cell), 2^32 per pixel squared
};

class CScanConverter final : public CScanConverterBase {
 public:
  bool begin(uint8_t rule, int32_t width, int32_t height) override;
  bool add_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  bool add_edge_float(float x0, float y0, float x1, float y1) override;
  bool render(void* context, ScanSpanProc proc) override;

  // Edges taken for the polygon begun, horizontal ones included.
  int32_t edge_count() const { return edges_taken_; }

 private:
  void ClearRowHeads();
  void AddSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign);
  void AddClippedRight(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign);
  void AddClamped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign);
  void AddCells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t sign);
  void AddCell(int32_t column, int64_t dy, int64_t fx_sum, int32_t sign);
  void FinishRow(int32_t row, void* context, ScanSpanProc proc);
  int32_t CoverageOf(int64_t twice) const;

  DTArray<CScanEdge> edges_;
  DTArray<int32_t> row_heads_;  // first edge of each row, plus one; 0 = none
  DTArray<int32_t> active_;     // indices of the edges crossing the current row
  DTArray<CScanCell> cells_;    // width + 1: the last one gathers x >= width
  DTArray<int32_t> coverage_;   // width
  DTArray<int32_t> touched_;    // the cells touched in the current row
  int32_t first_row_ = INT32_MAX;
  int32_t end_row_ = INT32_MIN;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t edges_taken_ = 0;
  int32_t dirty_first_ = 0;
  int32_t dirty_last_ = -1;  // inclusive, may be the gathering cell
  uint8_t rule_ = kScanFillNonZero;
  bool touched_overflow_ = false;
};

// The free forms of the converter's operations.
bool scan_converter_begin(CScanConverterBase* c, uint8_t rule, int32_t width, int32_t height);
bool scan_converter_add_edge(CScanConverterBase* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
bool scan_converter_add_edge_float(CScanConverterBase* c, float x0, float y0, float x1, float y1);
bool scan_converter_render(CScanConverterBase* c, void* context, ScanSpanProc proc);

// The shared instance, made on first use; null when memory runs out.
CScanConverter* shared_scan_converter();
void release_shared_scan_converter();
