// View-row routines: one tile's part of a view band is filled by resampling
// the tile (colour, layer, depth or 8-bit mask) through the view-to-picture
// transform, nearest sample, in one of the drawing modes below. When the view
// is zoomed out and high-quality display is on, the source is first reduced
// by a box prefilter so that a view pixel shows an average.
//
// A call fills the band pixels of its span rectangle (view coordinates)
// whose source position lies inside the source clip rectangle (tile
// relative); every other band pixel is left alone, so tiles that split a band
// never write the same pixel. Rows of the band are addressed with the band
// rectangle's width as row length. In a straight view (no rotation) the
// columns are clipped once per call, and the source row a few band rows on
// is asked for from memory while a row is drawn.
//
// Safe on worker threads: a call writes only the band rows of its span and
// uses only the scratch it is given and the calling thread's scratch tiles.
// The composite kernel (modes 3, 4, 7, 8) is the call's pass when it has one
// (drawn with no process-wide state); otherwise the one selected last on the
// main thread. The same holds for the depth combination method of mode 12.
#pragma once

#include <cstdint>

#include "app/document/model/ViewCoordinates.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"

struct CompositePass;
struct Tile;

// Drawing modes.
enum : int16_t {
  kViewCopy = 0,              // the source pixel
  kViewChecker = 1,           // 8 x 8 checkerboard of 0xffffff / 0xcccccc, no source
  kViewPreview = 2,           // through the colour-preview tables, top byte kept
  kViewComposite = 3,         // gathered, masked, composited with the current kernel
  kViewPreviewComposite = 4,  // as 3 through the preview tables
  kMaskGrey = 5,              // mask byte m as opaque grey (m, m, m)
  kMaskPreviewGrey = 6,       // as 5 through the grey preview table
  kMaskOverLayer = 7,         // grey m with transparency m, composited
  kMaskPreviewOverLayer = 8,  // grey of the table value, opaque, composited
  kMaskTint = 9,              // where m != 255: toward the colour by (255 - m) x opacity
  kMaskTintInverse = 10,      // where m != 0: toward the colour by m x opacity
  kViewDepthAdd = 11,         // canvas depth added into the depth band
  kViewDepthCombine = 12,     // layer depth combined into the depth band
  kViewImpasto = 13,          // impasto shading of the band from a depth source
};

constexpr uint32_t kCheckerLight = 0x00FFFFFF;
constexpr uint32_t kCheckerDark = 0x00CCCCCC;

// What mode 13 reads from the document's impasto map: three light values, a
// depth amount and a depth scale, and the rendering layer's shading of one
// pixel from its normal (each component in -2047..2047), the light values and
// its colour widened to 12 bits a channel ({r, g, b}). The same inputs must
// give the same pixel. The optional run shading shades n band pixels in
// place that share one normal, each exactly as `shade` would with its
// colour widened (channel byte x 16); a straight view hands it each run of
// pixels with an equal normal.
struct ImpastoShading {
  uint16_t light[3] = {0, 0, 0};
  int16_t depth_amount = 0;
  float depth_scale = 0.0f;
  const void* map = nullptr;
  uint32_t (*shade)(const void* map, int32_t normal_x, int32_t normal_y, const uint16_t light[3],
                    const int32_t colour12[3]) = nullptr;
  void (*shade_run)(const void* map, int32_t normal_x, int32_t normal_y, const uint16_t light[3],
                    uint32_t* pixels, int32_t n) = nullptr;
};

// One call of draw_view_rows.
struct ViewRowsCall {
  int16_t mode = kViewCopy;
  fixed_xform to_picture{};  // the view's view-to-picture transform
  QDRect span{0, 0, 0, 0};   // band pixels to fill, view coordinates
  LongPoint position{0, 0};  // 16.16 picture position of the span's top-left
  const uint32_t* source = nullptr;
  // Modes 0 to 4: the tile the source was drawn from, pinned once by the
  // caller. Where `source` is that tile's own pixels, whole, and there is no
  // mask, its reduced copy is kept between redraws
  // (app/document/render/ReducedTiles.h); otherwise, and with no tile, the
  // source is reduced for this call only.
  Tile* source_tile = nullptr;
  QDPoint origin{0, 0};              // the source tile's origin in picture pixels
  const uint32_t* second = nullptr;  // mode 12: the colour source, or null
  int32_t row_length = 240;          // source row length in pixels
  int32_t source_rows = 240;         // source rows (the prefilter reads no further)
  QDRect clip{0, 0, 0, 0};           // source clip, tile relative
  uint32_t* band = nullptr;
  QDRect band_rect{0, 0, 0, 0};
  uint32_t* scratch = nullptr;  // modes 3, 4, 11, 12
  int32_t scratch_pixels = 0;
  const ImpastoShading* shading = nullptr;  // mode 13
  const uint8_t* mask = nullptr;            // modes 3, 4: one byte per source pixel
  int32_t mask_row_length = 960;
  int32_t view_scale = 0x10000;
  // Modes 3, 4: the layer's kernel; null: the raster globals record's.
  const CompositePass* composite = nullptr;
  // Mode 12: the depth combination method; below 0: the one selected last.
  int16_t depth_method = -1;
  // Mode 13: every pixel through the general per-pixel walk, never the
  // straight view's row path (the row path's reference in tests).
  bool general_walk = false;
};

// One call of draw_mask_rows (modes 5 to 10).
struct MaskRowsCall {
  int16_t mode = kMaskGrey;
  fixed_xform to_picture{};
  QDRect span{0, 0, 0, 0};
  LongPoint position{0, 0};
  const uint8_t* mask = nullptr;
  QDPoint origin{0, 0};
  int32_t row_length = 960;  // bytes
  QDRect clip{0, 0, 0, 0};
  uint32_t* band = nullptr;
  QDRect band_rect{0, 0, 0, 0};
  uint32_t* scratch = nullptr;  // modes 7, 8
  int32_t scratch_pixels = 0;
  uint32_t colour = 0;
  uint16_t opacity = 0;
  // Modes 7, 8: the layer's kernel; null: the raster globals record's.
  const CompositePass* composite = nullptr;
};

// False when nothing could be drawn: a mode that needs scratch got none, or
// a source the mode reads is null. A scratch shorter than a row span is
// used in pieces.
bool draw_view_rows(const ViewRowsCall& call);
bool draw_mask_rows(const MaskRowsCall& call);

// The clipped part of a band row: the first drawn band pixel, the count, and
// the case (1: the source row is fixed, dy = 0; 2: the source column is
// fixed, dx = 0; 0: both step).
struct ViewSpanClip {
  int32_t first = 0;
  int32_t count = 0;
  int16_t kase = 0;
};
// Band pixels start .. end - 1; source position (x, y) of `start` and the
// steps per band pixel, all 16.16; source bounds [left, right) x [top,
// bottom) in 16.16. Pixels before the first whose source lies inside on
// both axes are skipped; the count stops where either coordinate leaves.
ViewSpanClip clip_view_span(int32_t start, int32_t end, int32_t x, int32_t y, int32_t dx,
                            int32_t dy, const IntRect& bounds);

// The prefilter's reduction for a view scale: source pixels `num` become
// `den` per axis (5:4, 3:2, n:1), or num = den = 1 for none.
struct ViewReduction {
  int16_t num = 1;
  int16_t den = 1;
  bool box() const { return den == 1 && num > 1; }
  bool none() const { return num == den; }
};
ViewReduction view_reduction_for_scale(int32_t view_scale);

// Reduces the source rectangle of reduced pixels [rx0, rx1) x [ry0, ry1)
// into `out` (row length rx1 - rx0): each output the transparency-weighted
// mean of its block (2 x 2 overlapping blocks for 5:4 and 3:2, n x n boxes
// otherwise), 0xffffffff where every input is fully transparent; with
// `ignore_transparency` every weight is 255. Source reads are clamped to
// the source's rows and row length. The optional byte plane is reduced the
// same way with plain means into `mask_out`.
void prefilter_source(const uint32_t* source, int32_t row_length, int32_t rows,
                      const ViewReduction& r, int32_t rx0, int32_t ry0, int32_t rx1, int32_t ry1,
                      bool ignore_transparency, uint32_t* out, const uint8_t* mask,
                      int32_t mask_row_length, uint8_t* mask_out);
// The same, pixel by pixel: the reference the row form is held to in tests.
void prefilter_source_reference(const uint32_t* source, int32_t row_length, int32_t rows,
                                const ViewReduction& r, int32_t rx0, int32_t ry0, int32_t rx1,
                                int32_t ry1, bool ignore_transparency, uint32_t* out,
                                const uint8_t* mask, int32_t mask_row_length, uint8_t* mask_out);

// Display settings the row routines read. The preview tables belong to the
// colour-correction preview (identity when none runs); the high-quality
// switch to the application's display settings; the playback flag to the
// auto-painting behaviour (null: no playback).
struct ViewRowSettings {
  bool high_quality_display = true;
  // Whether zoomed-out views keep their tiles' reduced copies (off: every
  // redraw reduces every tile it draws, as the tests' reference does).
  bool keep_reduced_tiles = true;
  bool (*playback_active)() = nullptr;
  uint8_t preview_red[256];
  uint8_t preview_green[256];
  uint8_t preview_blue[256];
  uint8_t preview_grey[256];
  ViewRowSettings();
};
ViewRowSettings& view_row_settings();
void reset_view_row_settings_for_tests();
